#pragma once

#include "features/idea_map/idea_map_exchange_service.h"

#include <QDialog>

class QButtonGroup;

namespace zembra {

// "Import idea map": what the chosen file holds and how to import it (as a
// new board, merged with the current board or replacing its content).
class IdeaMapImportDialog : public QDialog
{
    Q_OBJECT
public:
    static constexpr int kWidth = 520;

    explicit IdeaMapImportDialog(const IdeaMapImportAnalysis &analysis, QWidget *parent = nullptr);

    IdeaMapImportMode mode() const;

private:
    QButtonGroup *m_modes = nullptr;
};

} // namespace zembra
