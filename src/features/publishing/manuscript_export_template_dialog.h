#pragma once

#include "data/exchange/manuscript_document.h"
#include "data/exchange/manuscript_export_service.h"

#include <QDialog>
#include <optional>

class QAbstractButton;
class QButtonGroup;

namespace zembra {

// The choice of page template before a DOCX, EPUB or PDF export: three
// segments and Export. Every export starts from its format's default.
class ManuscriptExportTemplateDialog : public QDialog
{
    Q_OBJECT

public:
    static constexpr int contentWidth = 520;

    explicit ManuscriptExportTemplateDialog(ManuscriptExportFormat format, QWidget *parent = nullptr);

    static ManuscriptTemplate defaultFor(ManuscriptExportFormat format);
    ManuscriptTemplate selected() const { return _selected; }
    void select(ManuscriptTemplate manuscriptTemplate);

private:
    ManuscriptTemplate _selected;
    QButtonGroup *_segments;
};

// Shows the dialog modally; the chosen template, or none when cancelled.
std::optional<ManuscriptTemplate> showManuscriptExportTemplateDialog(QWidget *parent, ManuscriptExportFormat format);

} // namespace zembra
