#pragma once

#include "features/workspace/workspace_dialogs.h"

#include <QDialog>
#include <optional>

namespace zembra {

// Where an imported manuscript goes: a new project, or a branch of the open
// one (not offered without an open project).
class ManuscriptImportTargetDialog : public QDialog
{
    Q_OBJECT

public:
    static constexpr int dialogWidth = 440;

    explicit ManuscriptImportTargetDialog(bool projectOpen, QWidget *parent = nullptr);
    std::optional<ManuscriptImportTarget> chosen() const { return _chosen; }

private:
    std::optional<ManuscriptImportTarget> _chosen;
};

} // namespace zembra
