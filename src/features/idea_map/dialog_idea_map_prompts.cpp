/*
 * Puts the idea map's questions to the user in modal dialogs and returns the answers as values.
 * Each method builds its dialog on the stack, blocks until it closes and reads the answer before
 * the dialog goes out of scope. Anything but acceptance becomes an empty optional, or false from
 * confirm, so callers can tell a cancelled question from an answer. Names, notes, connections and
 * group structures run through execKeepingInput with a callback that completes the dialog; the
 * others use a plain exec.
 */
#include "features/idea_map/dialog_idea_map_prompts.h"

#include "features/idea_map/idea_connection_dialog.h"
#include "features/idea_map/idea_map_dialog_parts.h"
#include "features/idea_map/idea_map_import_dialog.h"
#include "features/idea_map/idea_map_reference_dialog.h"
#include "features/idea_map/idea_map_structure_dialogs.h"
#include "features/idea_map/idea_map_name_dialog.h"
#include "features/idea_map/idea_note_dialog.h"
#include "l10n/app_localizations.h"
#include "l10n/localized_button.h"
#include "theme/app_theme.h"
#include "ui_kit/dialog_input_keeper.h"

#include <QBoxLayout>
#include <QLabel>

namespace zembra {

namespace {

constexpr int kMessageWidth = 420;

} // namespace

std::optional<QString> DialogIdeaMapPrompts::askName(const QString &englishTitle, const QString &initialValue)
{
    IdeaMapNameDialog dialog(englishTitle, initialValue, m_parent);
    // The callback finishes the dialog the way its own acceptance would, so value() below is read
    // in the same manner in both cases.
    if (execKeepingInput(dialog, m_saves, [&dialog]() { dialog.accept(); }) != QDialog::Accepted)
        return std::nullopt;
    return dialog.value();
}

std::optional<IdeaNoteDraft> DialogIdeaMapPrompts::noteDraft(const std::optional<IdeaMapCard> &card)
{
    IdeaNoteDialog dialog(card, m_parent);
    if (execKeepingInput(dialog, m_saves, [&dialog]() { dialog.accept(); }) != QDialog::Accepted)
        return std::nullopt;
    return dialog.draft();
}

// No connection means a new one is being made. An accepted draft can also be a request to delete,
// since the dialog's delete button accepts as well; callers have to look at that before they store
// the label.
std::optional<IdeaConnectionDraft> DialogIdeaMapPrompts::connectionDraft(const std::optional<IdeaMapConnection> &connection)
{
    IdeaConnectionDialog dialog(connection, m_parent);
    // This dialog puts its draft together just before it accepts, so the callback is save() and
    // not a bare accept(), which would skip that step.
    if (execKeepingInput(dialog, m_saves, [&dialog]() { dialog.save(); }) != QDialog::Accepted)
        return std::nullopt;
    return dialog.draft();
}

// True only when the confirm button was pressed; Escape, closing the window and cancel all give
// false. The texts come in as English and are translated here.
bool DialogIdeaMapPrompts::confirm(const QString &englishTitle, const QString &englishMessage,
                                   const QString &englishConfirm)
{
    QDialog dialog(m_parent);
    QBoxLayout *layout = idea_map_dialog::frame(dialog, "ideaMapConfirmation", UiText(englishTitle));
    auto *message = new QLabel(uiText(englishMessage));
    message->setObjectName(QStringLiteral("ideaMapConfirmationMessage"));
    message->setWordWrap(true);
    // With word wrap on, a fixed width lets the height follow from the text, so longer
    // translations grow downwards.
    message->setFixedWidth(kMessageWidth);
    applyTextStyle(message, AppTextStyle::bodyMedium);
    setThemeForeground(message, ColorRole::onSurfaceVariant);
    layout->addWidget(message);
    QHBoxLayout *actions = idea_map_dialog::actionRow();
    LocalizedButton *cancel = idea_map_dialog::cancelButton(dialog, "ideaMapConfirmationCancel");
    auto *accept = new LocalizedButton(UiText(englishConfirm), ButtonKind::filled);
    accept->setObjectName(QStringLiteral("ideaMapConfirmationConfirm"));
    // The icon is the same for each question, so this dialog suits only those about removing
    // something.
    accept->setIconName(QStringLiteral("delete"));
    // Keeps the button from becoming the default when it gets the focus: Enter still goes to
    // cancel, and confirming takes a click or the space bar.
    accept->setAutoDefault(false);
    QObject::connect(accept, &QPushButton::clicked, &dialog, &QDialog::accept);
    actions->addWidget(cancel);
    actions->addWidget(accept);
    layout->addLayout(actions);
    // Enter must not destroy anything: the safe answer has the focus.
    cancel->setDefault(true);
    cancel->setFocus();
    return dialog.exec() == QDialog::Accepted;
}

// An empty result means that the import was called off, which differs from each of the modes.
std::optional<IdeaMapImportMode> DialogIdeaMapPrompts::importMode(const IdeaMapImportAnalysis &analysis)
{
    IdeaMapImportDialog dialog(analysis, m_parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.mode();
}

std::optional<qint64> DialogIdeaMapPrompts::structureBranchRoot(const std::vector<BookNode> &nodes)
{
    IdeaMapStructureBranchDialog dialog(nodes, m_parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.chosen();
}

std::optional<StructureConversionDraft> DialogIdeaMapPrompts::structureConversion(qsizetype count,
                                                                                  const std::vector<BookNode> &nodes)
{
    IdeaMapStructureConversionDialog dialog(count, nodes, m_parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.draft();
}

std::optional<GroupStructureDraft> DialogIdeaMapPrompts::groupStructure(qsizetype count, const QString &groupTitle,
                                                                        const std::vector<BookNode> &nodes)
{
    IdeaMapGroupStructureDialog dialog(count, groupTitle, nodes, m_parent);
    // As with connections, completing goes through the dialog's own save() before the draft is
    // read.
    if (execKeepingInput(dialog, m_saves, [&dialog]() { dialog.save(); }) != QDialog::Accepted)
        return std::nullopt;
    return dialog.draft();
}

// The reference is read only after acceptance; a selection made before cancelling is dropped.
std::optional<IdeaMapReference> DialogIdeaMapPrompts::chooseReference(const std::vector<BookNode> &nodes,
                                                                      const std::vector<PlanningItem> &items,
                                                                      const IdeaMapOnMapSet &onMap)
{
    IdeaMapReferenceDialog dialog(nodes, items, onMap, m_parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.chosen();
}

} // namespace zembra
