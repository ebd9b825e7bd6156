/*
 * Builds the dialog that sums up an analysed import and asks how to bring it in. The constructor
 * turns the analysis into lines of text, then adds one radio button per import mode and a row with
 * cancel and import. A radio button's id in the group is the number of its mode, so mode() needs
 * only the checked id to answer. The analysis is read during construction alone and is not kept.
 */
#include "features/idea_map/idea_map_import_dialog.h"

#include "features/idea_map/idea_map_dialog_parts.h"
#include "l10n/app_localizations.h"
#include "l10n/localized_button.h"
#include "l10n/localized_text.h"
#include "theme/app_theme.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QLabel>
#include <QRadioButton>

namespace zembra {

namespace {

// Makes a wrapping label without a parent, so the caller must add it to a layout to give it an
// owner. The plain text format matters for the title, which comes from the analysis: markup in it
// shows as typed instead of being rendered.
QLabel *line(const UiText &text, const char *objectName)
{
    auto *label = new LocalizedText(text);
    label->setObjectName(QString::fromLatin1(objectName));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    applyTextStyle(label, AppTextStyle::bodyMedium);
    return label;
}

} // namespace

IdeaMapImportDialog::IdeaMapImportDialog(const IdeaMapImportAnalysis &analysis, QWidget *parent) : QDialog(parent)
{
    QBoxLayout *layout = idea_map_dialog::frame(*this, "ideaMapImportDialog", UiText(uiKey("Import idea map")));
    setFixedWidth(kWidth);
    QLabel *title = line(UiText::verbatim(analysis.title), "ideaMapImportTitle");
    // Copied after line() has styled the label, so that only the weight changes.
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    layout->addWidget(title);
    const QString comma = QStringLiteral(", ");
    layout->addWidget(line(UiText::counted(analysis.cards, QStringLiteral("{count} card"), QStringLiteral("{count} cards"))
                               + comma
                               + UiText::counted(analysis.groups, QStringLiteral("{count} group"),
                                                 QStringLiteral("{count} groups"))
                               + comma
                               + UiText::counted(analysis.connections, QStringLiteral("{count} connection"),
                                                 QStringLiteral("{count} connections")),
                           "ideaMapImportCounts"));
    layout->addWidget(line(UiText::counted(analysis.images, QStringLiteral("{count} image"), QStringLiteral("{count} images"))
                               + UiText::counted(analysis.resolved, QStringLiteral(", {count} reference resolved"),
                                                 QStringLiteral(", {count} references resolved")),
                           "ideaMapImportReferences"));
    if (analysis.unresolved >= 1) {
        QLabel *unresolved = line(UiText::counted(analysis.unresolved,
                                                  QStringLiteral("{count} unresolved reference will become a note"),
                                                  QStringLiteral("{count} unresolved references will become notes")),
                                  "ideaMapImportUnresolved");
        setThemeForeground(unresolved, ColorRole::error);
        layout->addWidget(unresolved);
    }

    m_modes = new QButtonGroup(this);
    const struct
    {
        IdeaMapImportMode mode;
        const char *english;
        const char *name;
    } choices[] = {{IdeaMapImportMode::newBoard, uiKey("Import as a new board"), "ideaMapImportNewBoard"},
                   {IdeaMapImportMode::merge, uiKey("Merge with current board"), "ideaMapImportMerge"},
                   {IdeaMapImportMode::replace, uiKey("Replace current board"), "ideaMapImportReplace"}};
    for (const auto &choice : choices) {
        auto *radio = new QRadioButton;
        // The capture copies the pointer to the English text, because the choices array is gone
        // once the constructor returns while the text is still needed when the language changes.
        followLanguage(radio, [radio, english = choice.english]() { radio->setText(uiText(QString::fromUtf8(english))); });
        radio->setObjectName(QString::fromLatin1(choice.name));
        applyTextStyle(radio, AppTextStyle::bodyMedium);
        // mode() casts this id back, so it must be the enum's own value.
        m_modes->addButton(radio, int(choice.mode));
        layout->addWidget(radio);
    }
    // Checked from the start, so the exclusive group has an answer whenever mode() is asked.
    // button() finds it only because newBoard is among the choices above.
    m_modes->button(int(IdeaMapImportMode::newBoard))->setChecked(true);

    QHBoxLayout *actions = idea_map_dialog::actionRow();
    actions->addWidget(idea_map_dialog::cancelButton(*this, "ideaMapImportCancel"));
    auto *import = new LocalizedButton(UiText(uiKey("Import")), ButtonKind::filled);
    import->setObjectName(QStringLiteral("ideaMapImportAccept"));
    import->setIconName(QStringLiteral("file_download"));
    connect(import, &QPushButton::clicked, this, &QDialog::accept);
    actions->addWidget(import);
    layout->addLayout(actions);
    import->setDefault(true);
}

// Reads the group as it stands, whether or not the dialog was accepted, so the caller has to look
// at the dialog's result first.
IdeaMapImportMode IdeaMapImportDialog::mode() const
{
    return IdeaMapImportMode(m_modes->checkedId());
}

} // namespace zembra
