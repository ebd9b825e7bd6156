/*
 * Asks which template an export should use, in a modal dialog that starts on a default chosen by
 * format. A click on a segment goes through the button group to select(), which keeps the stored
 * choice, the checked button and the button styles in step. The choice leaves the dialog only when
 * it is accepted; any other way of closing it yields no value.
 */
#include "features/publishing/manuscript_export_template_dialog.h"

#include "l10n/app_localizations.h"
#include "l10n/localized_button.h"
#include "theme/app_theme.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace zembra {

namespace {

constexpr int dialogPadding = 24;

struct Segment
{
    ManuscriptTemplate value;
    const char *label;
    const char *icon;
    const char *objectName;
};

constexpr Segment segments[] = {
    {ManuscriptTemplate::manuscript, "Manuscript", "description", "templateManuscript"},
    {ManuscriptTemplate::classic, "Classic", "auto_stories", "templateClassic"},
    {ManuscriptTemplate::compact, "Compact", "compress", "templateCompact"},
};

} // namespace

// EPUB starts on classic; every other format starts on manuscript.
ManuscriptTemplate ManuscriptExportTemplateDialog::defaultFor(ManuscriptExportFormat format)
{
    return format == ManuscriptExportFormat::epub ? ManuscriptTemplate::classic : ManuscriptTemplate::manuscript;
}

ManuscriptExportTemplateDialog::ManuscriptExportTemplateDialog(ManuscriptExportFormat format, QWidget *parent)
    : QDialog(parent)
    , _selected(defaultFor(format))
    , _segments(new QButtonGroup(this))
{
    setObjectName(QStringLiteral("manuscriptExportTemplateDialog"));
    setModal(true);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(dialogPadding, dialogPadding, dialogPadding, dialogPadding);
    layout->setSpacing(20);
    auto *heading = new QLabel;
    heading->setObjectName(QStringLiteral("templateDialogTitle"));
    // Window title and heading are set together from one text, so they cannot differ; for epub the
    // English text is "EPUB export".
    followLanguage(heading, [this, heading, format]() {
        const QString title =
            uiTemplate(QStringLiteral("{format} export"), {{QStringLiteral("format"), enumName(format).toUpper()}});
        setWindowTitle(title);
        heading->setText(title);
    });
    applyTextStyle(heading, AppTextStyle::headlineSmall);
    layout->addWidget(heading);

    auto *row = new QHBoxLayout;
    row->setSpacing(0);
    _segments->setExclusive(true);
    for (const Segment &segment : segments) {
        auto *button = new LocalizedButton(QString::fromUtf8(segment.label), ButtonKind::outlined);
        button->setObjectName(QString::fromLatin1(segment.objectName));
        button->setIconName(QString::fromLatin1(segment.icon));
        button->setCheckable(true);
        // Inside a dialog, a focused auto-default button would take over the Enter key; with this
        // off, Enter stays with Export.
        button->setAutoDefault(false);
        button->setMinimumWidth(contentWidth / 3);
        // The id is the template's enum value: idClicked hands it back to be cast, and select()
        // finds the button by it.
        _segments->addButton(button, int(segment.value));
        row->addWidget(button);
    }
    connect(_segments, &QButtonGroup::idClicked, this, [this](int id) { select(ManuscriptTemplate(id)); });
    layout->addLayout(row);

    auto *actions = new QHBoxLayout;
    actions->addStretch(1);
    auto *cancel = new LocalizedButton(QStringLiteral("Cancel"), ButtonKind::text);
    cancel->setObjectName(QStringLiteral("templateCancel"));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *exportButton = new LocalizedButton(QStringLiteral("Export"), ButtonKind::filled);
    exportButton->setObjectName(QStringLiteral("templateExport"));
    exportButton->setIconName(QStringLiteral("ios_share"));
    exportButton->setDefault(true);
    connect(exportButton, &QPushButton::clicked, this, &QDialog::accept);
    actions->addWidget(cancel);
    actions->addWidget(exportButton);
    layout->addLayout(actions);

    // Runs last because it looks up a button in the filled group, so the default shows as chosen
    // before any click.
    select(_selected);
}

// Serves both the initial choice and clicks. Checking a button from code does not emit idClicked,
// so this does not call itself again. The cast holds because the group contains only the
// LocalizedButton objects added in the constructor.
void ManuscriptExportTemplateDialog::select(ManuscriptTemplate manuscriptTemplate)
{
    _selected = manuscriptTemplate;
    if (QAbstractButton *button = _segments->button(int(manuscriptTemplate))) {
        button->setChecked(true);
        for (QAbstractButton *other : _segments->buttons())
            static_cast<LocalizedButton *>(other)->setKind(other == button ? ButtonKind::filledTonal
                                                                           : ButtonKind::outlined);
    }
}

std::optional<ManuscriptTemplate> showManuscriptExportTemplateDialog(QWidget *parent, ManuscriptExportFormat format)
{
    ManuscriptExportTemplateDialog dialog(format, parent);
    // Blocks in its own event loop until the dialog closes; Cancel and Escape both end as
    // rejected.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.selected();
}

} // namespace zembra
