/*
 * Shows the relationships of one character and lets the user add and delete them. Both changes
 * take the same path: the store is written, then _load reads the list again and _rebuild replaces
 * all rows, so the view follows the store and not a local edit. The character and the list of
 * characters are handed over at construction and serve to find names and candidates. An error from
 * the store is reported through the messages object, and the dialog stays open.
 */
#include "features/planning/character_relationships_dialog.h"

#include "data/store/repositories/project_planning_repository.h"
#include "features/planning/planning_dialog_parts.h"
#include "features/planning/planning_item_texts.h"
#include "features/planning/planning_prompts.h"
#include "features/planning/planning_widgets.h"
#include "l10n/app_localizations.h"
#include "l10n/icon_button.h"
#include "l10n/localized_button.h"
#include "l10n/localized_text.h"
#include "l10n/user_action.h"
#include "theme/app_theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace zembra {

namespace {

// The values are indexes into _pages, so they must keep the order in which the constructor adds
// the two pages.
enum Page { emptyPage, listPage };

} // namespace

CharacterRelationshipsDialog::CharacterRelationshipsDialog(ProjectPlanningRepository &store, PlanningPrompts &prompts,
                                                           PlanningItem character,
                                                           std::vector<PlanningItem> characters,
                                                           PlanningMessages messages, QWidget *parent)
    : QDialog(parent), _store(store), _prompts(prompts), _character(std::move(character)),
      _characters(std::move(characters)), _messages(std::move(messages))
{
    QVBoxLayout *column = planning_dialog::begin(*this, QStringLiteral("characterRelationshipsDialog"),
                                                 UiText::withValues(QStringLiteral("{name} · relationships"),
                                                                    {{QStringLiteral("name"), _character.name}}));
    _pages = new QStackedWidget;
    _pages->setFixedSize(contentWidth, contentHeight);
    auto *empty = new LocalizedText(QStringLiteral("No relationships yet"));
    empty->setObjectName(QStringLiteral("characterRelationshipsEmpty"));
    empty->setAlignment(Qt::AlignCenter);
    setThemeForeground(empty, ColorRole::onSurfaceVariant);
    _pages->addWidget(empty);
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("characterRelationshipsList"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *list = new QWidget;
    _rows = new QVBoxLayout(list);
    _rows->setContentsMargins(0, 0, 0, 0);
    _rows->setSpacing(0);
    // Keeps a short list at the top of the scroll area. It is the one item that _rebuild leaves in
    // place, with the rows inserted before it.
    _rows->addStretch(1);
    scroll->setWidget(list);
    _pages->addWidget(scroll);
    column->addWidget(_pages, 1);

    QHBoxLayout *buttons = planning_dialog::buttonRow(column);
    auto *close = new LocalizedButton(QStringLiteral("Close"), ButtonKind::text);
    close->setObjectName(QStringLiteral("characterRelationshipsClose"));
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter could then close
    // the dialog.
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(close);
    LocalizedButton *add = planning_dialog::confirmButton(uiKey("Add relationship"), QStringLiteral("add"),
                                                          QStringLiteral("characterRelationshipsAdd"));
    // The method is called through this because the local variable of the same name, the button,
    // hides it.
    connect(add, &QPushButton::clicked, this, [this] { runUserAction([this] { this->add(); }); });
    buttons->addWidget(add);
    _load();
}

void CharacterRelationshipsDialog::_load()
{
    try {
        _relationships = _store.listCharacterRelationships(_character.id);
    } catch (const std::exception &error) {
        // Drops the rows of the previous load, so after a failure the empty page shows instead of
        // an outdated list.
        _relationships.clear();
        reportPlanningError(_messages, uiKey("Relationships could not be loaded: "), error);
    }
    _rebuild();
}

void CharacterRelationshipsDialog::_rebuild()
{
    // Takes rows and dividers from the front until only the stretch is left.
    while (_rows->count() > 1) {
        QLayoutItem *item = _rows->takeAt(0);
        retireWidget(item->widget());
        delete item;
    }
    for (size_t i = 0; i < _relationships.size(); ++i) {
        const CharacterRelationship &relationship = _relationships[i];
        // Yields the character at the other end of the relationship, seen from this one; without a
        // name for it the row reads "Unknown character".
        const std::optional<QString> other =
            characterName(_characters, otherCharacterId(relationship, _character.id));
        QString subtitle = relationship.label;
        // A label "friend" with the details "since school" gives "friend · since school"; missing
        // or empty details leave the label alone, without the dot.
        if (relationship.details && !relationship.details->isEmpty())
            subtitle += QStringLiteral(" · ") + *relationship.details;
        auto *row = new PlanningListRow(QStringLiteral("group"),
                                        other ? UiText::verbatim(*other) : UiText("Unknown character"),
                                        UiText::verbatim(subtitle));
        row->setObjectName(QStringLiteral("characterRelationshipRow"));
        // The handler keeps its own copy of the relationship, since _load replaces the vector that
        // the loop's reference points into.
        auto *remove = new IconButton(QStringLiteral("delete"), QStringLiteral("Delete relationship"),
                                      [this, relationship] { this->remove(relationship); });
        remove->setObjectName(QStringLiteral("characterRelationshipDelete"));
        row->addTrailing(remove);
        // Rows take the even places and dividers the odd ones: three relationships give rows at 0,
        // 2 and 4, dividers at 1 and 3, and the stretch ends up at 5.
        _rows->insertWidget(int(2 * i), row);
        if (i + 1 < _relationships.size())
            _rows->insertWidget(int(2 * i + 1), planningDivider(Qt::Horizontal));
    }
    _pages->setCurrentIndex(_relationships.empty() ? emptyPage : listPage);
}

void CharacterRelationshipsDialog::add()
{
    const std::vector<PlanningItem> candidates = relationshipCandidates(_character, _characters, _relationships);
    // With nobody left to relate to, the prompt is not opened.
    if (candidates.empty())
        return;
    // The dialog may be destroyed while the prompt is open. The guarded pointer is then null, and
    // the method returns before it touches a member.
    const QPointer<CharacterRelationshipsDialog> self(this);
    const std::optional<RelationshipDraft> draft = _prompts.askRelationship(this, candidates);
    if (!draft || !self)
        return;
    try {
        _store.createCharacterRelationship(_character.id, draft->characterId, draft->label, draft->details);
    } catch (const std::exception &error) {
        reportPlanningError(_messages, uiKey("Relationship could not be saved: "), error);
    }
    // Also runs after a failed save, so the list shows what the store really holds.
    _load();
}

void CharacterRelationshipsDialog::remove(const CharacterRelationship &relationship)
{
    try {
        // The relationship is read only here, before _load replaces the list.
        _store.deleteCharacterRelationship(relationship.id);
    } catch (const std::exception &error) {
        reportPlanningError(_messages, uiKey("Relationship could not be saved: "), error);
    }
    _load();
}

} // namespace zembra
