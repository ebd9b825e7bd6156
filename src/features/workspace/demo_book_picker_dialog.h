#pragma once

#include "features/workspace/bundled_assets.h"

#include <QDialog>
#include <optional>
#include <vector>

namespace zembra {

// "Demo books": one entry per built-in book and Cancel.
class DemoBookPickerDialog : public QDialog
{
    Q_OBJECT

public:
    static constexpr int maxWidth = 380;

    explicit DemoBookPickerDialog(std::vector<BundledDemoEntry> entries, QWidget *parent = nullptr);
    std::optional<BundledDemo> chosen() const { return _chosen; }

private:
    std::optional<BundledDemo> _chosen;
};

} // namespace zembra
