// The board's commands that the workspace's toolbar and inspector reach:
// groups and image cards, presentation changes, arrange and auto layout,
// and what revealing a card needs.
#include "features/idea_map/idea_map_board_controller.h"

#include "data/store/repositories/project_idea_map_repository.h"
#include "features/idea_map/idea_map_auto_layout.h"
#include "features/idea_map/idea_map_prompts.h"
#include "l10n/app_localizations.h"

#include <algorithm>
#include <set>

namespace zembra {

using namespace idea_map_board;

namespace {

// Click order and duplicates are lost here, which suits the arrange functions: they order by card
// list.
std::set<qint64> idSet(const std::vector<qint64> &ids)
{
    return {ids.begin(), ids.end()};
}

} // namespace

// Replaces the card selection in the given order. The list is cleared first, so the isSelected
// test works against the ids taken so far: 5, 5, 9 with no card 9 leaves just 5. A selected group
// is dropped as well.
void IdeaMapBoardController::selectCards(const std::vector<qint64> &cardIds)
{
    m_selection.selectedCardIds.clear();
    for (qint64 id : cardIds) {
        if (m_document.card(id) && !m_selection.isSelected(id))
            m_selection.selectedCardIds.push_back(id);
    }
    m_selection.selectedGroupId.reset();
    emit changed();
}

// The middle of the viewport in canvas coordinates, held inside margins that leave room for a note
// placed with its top-left corner there. On a canvas too small for that, both limits coincide at
// the margin.
QPointF IdeaMapBoardController::visibleCenter() const
{
    const QSizeF viewport = m_view.viewportSize();
    const QPointF c = m_view.toCanvas(QPointF(viewport.width() / 2, viewport.height() / 2));
    const QSizeF canvas = m_document.scene().canvasSize();
    // Bounds written out so that a small canvas never inverts the range.
    const double maxX = std::max(kCentreMargin, canvas.width() - kNoteWidth - kCentreEndMargin);
    const double maxY = std::max(kCentreMargin, canvas.height() - kNoteHeight - kCentreEndMargin);
    return {std::clamp(c.x(), kCentreMargin, maxX), std::clamp(c.y(), kCentreMargin, maxY)};
}

void IdeaMapBoardController::createGroup()
{
    // The board is remembered before the prompt and compared after it, since the board on show may
    // have changed while the prompt was open. The group is then dropped instead of landing on
    // another board.
    const std::optional<qint64> board = m_document.boardId();
    const auto title = m_prompts.askName(QString::fromUtf8(uiKey("New group")), QString());
    if (!board || !title || title->isEmpty() || m_document.boardId() != board)
        return;
    const QPointF c = visibleCenter();
    const QSizeF canvas = m_document.scene().canvasSize();
    // Centres the group on the visible middle and keeps it inside the canvas; the inner max gives
    // a canvas narrower than the group a range of 0 to 0, so x becomes 0.
    const double x = std::clamp(c.x() - kDefaultIdeaMapGroupWidth / 2, 0.0,
                                std::max(0.0, canvas.width() - kDefaultIdeaMapGroupWidth));
    const double y = std::clamp(c.y() - kDefaultIdeaMapGroupHeight / 2, 0.0,
                                std::max(0.0, canvas.height() - kDefaultIdeaMapGroupHeight));
    qint64 id = 0;
    if (!m_document.write([&] { id = m_database.createIdeaMapGroup(*board, *title, x, y); }))
        return;
    // Reloaded before the new id is selected, so that listeners of changed find the group in the
    // content.
    m_document.reload();
    m_selection.selectedGroupId = id;
    emit changed();
}

void IdeaMapBoardController::createImageCard(const BookImageAsset &image)
{
    const std::optional<qint64> board = m_document.boardId();
    if (!board)
        return;
    const QPointF at = m_document.freePlace(visibleCenter(), {kImageCardWidth, kImageCardHeight});
    // The caption becomes the card's text; a missing or empty one gives way to the alternative
    // text, and without that the text is empty.
    const QString body = image.caption && !image.caption->isEmpty() ? *image.caption : image.altText.value_or(QString());
    qint64 id = 0;
    if (!m_document.write([&] {
            id = m_database.createIdeaMapCard(*board, IdeaMapCardKind::note, image.name, body, at.x(), at.y(),
                                              kImageCardWidth, kImageCardHeight, std::nullopt, image.id,
                                              kImageCardColor);
        }))
        return;
    m_document.reload();
    m_selection.selectOnly(id);
    emit changed();
}

void IdeaMapBoardController::updateCardPresentation(qint64 cardId, std::optional<double> width,
                                                    std::optional<double> height, std::optional<qint64> colorValue)
{
    if (!m_document.card(cardId))
        return;
    // The content in memory is adjusted first and then the same values are stored, without the
    // reload that the group and image changes use. The two steps must stay in agreement, or the
    // board shows something other than what is stored.
    m_document.adjust([&](IdeaMapSnapshot &content) {
        for (IdeaMapCard &c : content.cards) {
            // The two leading empty values stand for x and y: a presentation change leaves the
            // position alone.
            if (c.id == cardId)
                c = c.copyWith(std::nullopt, std::nullopt, width, height, colorValue);
        }
    });
    m_document.write(
        [&] { m_database.updateIdeaMapCard(cardId, {.width = width, .height = height, .colorValue = colorValue}); });
}

void IdeaMapBoardController::updateGroupPresentation(qint64 groupId, const IdeaMapGroupChanges &changes)
{
    if (!m_document.group(groupId))
        return;
    if (m_document.write([&] { m_database.updateIdeaMapGroup(groupId, changes); }))
        m_document.reload();
}

// An empty imageId removes the card's image. Asking that of a card without one returns early, so
// no write takes place.
void IdeaMapBoardController::setCardImage(qint64 cardId, std::optional<qint64> imageId)
{
    const IdeaMapCard *changed = m_document.card(cardId);
    // Removing needs an image to remove.
    if (!changed || (!imageId && !changed->imageId))
        return;
    if (m_document.write([&] { m_database.setIdeaMapCardImage(cardId, imageId); }))
        m_document.reload();
}

void IdeaMapBoardController::arrangeSelection(IdeaMapLayoutAction action)
{
    // The anchor is the selected card that comes first in the card list, not the one clicked
    // first. Too few cards for the action give an empty layout, and then neither the content nor
    // the store is touched.
    const IdeaMapLayout layout =
        IdeaMapArrange::arrange(action, IdeaMapArrange::selectedCards(m_document.cards(),
                                                                      idSet(m_selection.selectedCardIds)));
    if (layout.empty())
        return;
    m_document.adjust(
        [&layout](IdeaMapSnapshot &content) { content.cards = IdeaMapArrange::withPositions(content.cards, layout); });
    // All positions go into a single write call, with the same numbers that were just applied in
    // memory.
    m_document.write([&] {
        for (const auto &[id, position] : layout)
            m_database.updateIdeaMapCard(id, {.x = position.x, .y = position.y});
    });
}

void IdeaMapBoardController::autoLayout()
{
    std::vector<IdeaMapCard> visible;
    visible.reserve(size_t(m_document.scene().visibleCount()));
    // The scene addresses cards by their index in the document's list, hence the loop over
    // indices.
    for (size_t i = 0; i < m_document.cards().size(); ++i) {
        if (m_document.scene().isVisible(int(i)))
            visible.push_back(m_document.cards()[i]);
    }
    // The visible cards are just the fallback. Selected cards or the cards of a selected group are
    // taken from the full list, hidden ones included.
    const IdeaMapAutoLayoutPlan plan =
        IdeaMapArrange::autoLayoutPlan(m_document.cards(), visible, idSet(m_selection.selectedCardIds),
                                       m_document.groups(), m_selection.selectedGroupId);
    if (plan.cards.empty())
        return;
    const IdeaMapLayout layout =
        IdeaMapAutoLayout::arrange(plan.cards, m_document.connections(), plan.originX, plan.originY);
    m_document.adjust(
        [&layout](IdeaMapSnapshot &content) { content.cards = IdeaMapArrange::withPositions(content.cards, layout); });
    // The view is fitted once the positions are stored, because the layout may have spread the
    // cards far beyond what was in sight.
    if (m_document.write([&] {
            for (const auto &[id, position] : layout)
                m_database.updateIdeaMapCard(id, {.x = position.x, .y = position.y});
        }))
        fitCards();
}

void IdeaMapBoardController::expandGroupsContaining(qint64 cardId)
{
    const IdeaMapCard *shown = m_document.card(cardId);
    if (!shown)
        return;
    // Ids are collected before the write, so the write does not depend on the group list staying
    // unchanged. Several groups may contain the card, and each collapsed one has to open for it to
    // show.
    std::vector<qint64> expanded;
    for (const IdeaMapGroup &g : m_document.groups()) {
        if (g.collapsed && idea_map_rules::groupContains(g, *shown))
            expanded.push_back(g.id);
    }
    if (expanded.empty())
        return;
    // Opening groups to reveal a card goes through writeUnrecorded, unlike toggleGroup, which uses
    // the ordinary write.
    if (m_document.writeUnrecorded([&] {
            for (qint64 id : expanded)
                m_database.updateIdeaMapGroup(id, {.collapsed = false});
        }))
        m_document.reload();
}

// Selection, filter and search change even when the card is missing or the viewport has no size
// yet; only the move of the view is skipped then.
void IdeaMapBoardController::focusCard(qint64 cardId)
{
    m_selection.selectOnly(cardId);
    m_selection.selectedGroupId.reset();
    m_document.clearFilterAndSearch();
    const QSizeF viewport = m_view.viewportSize();
    // Looked up after the filter is cleared, so the pointer comes from the content as it stands
    // now.
    const IdeaMapCard *focused = m_document.card(cardId);
    if (!focused || !(viewport.width() > 0) || !(viewport.height() > 0))
        return;
    // The current zoom is kept if it lies within the focus range, otherwise it moves to the nearer
    // limit.
    const double scale = std::clamp(m_view.scale(), kFocusMinScale, kFocusMaxScale);
    // Puts the card's centre in the middle of the viewport. For an 800 by 600 viewport, a centre
    // at (500, 400) and scale 1, the translation is (400 - 500, 300 - 400) = (-100, -100).
    const QPointF translation =
        QPointF(viewport.width() / 2, viewport.height() / 2) - idea_map_rules::cardCentre(*focused) * scale;
    changeView([&](IdeaMapViewState &view) { view.setTransform(translation, scale); });
}

// Returns the new card's id, or nothing when no board is shown or the write fails. On success the
// new card becomes the selection.
std::optional<qint64> IdeaMapBoardController::addReferenceCard(const IdeaMapReference &reference, const QPointF &topLeft)
{
    const std::optional<qint64> board = m_document.boardId();
    if (!board)
        return std::nullopt;
    const QSizeF canvas = m_document.scene().canvasSize();
    // The wanted corner is first pulled inside the canvas, with room for a whole note, and then
    // handed to freePlace as the starting point.
    const QPointF at =
        m_document.freePlace({std::clamp(topLeft.x(), 0.0, std::max(0.0, canvas.width() - kNoteWidth)),
                   std::clamp(topLeft.y(), 0.0, std::max(0.0, canvas.height() - kNoteHeight))},
                              {kNoteWidth, kNoteHeight});
    const double x = at.x();
    const double y = at.y();
    qint64 id = 0;
    if (!m_document.write([&] {
            id = m_database.createIdeaMapCard(*board, reference.kind, reference.title, reference.body, x, y,
                                              kNoteWidth, kNoteHeight, reference.referenceId, std::nullopt,
                                              reference.colorValue);
        }))
        return std::nullopt;
    m_document.reload();
    m_selection.selectOnly(id);
    emit changed();
    return id;
}

} // namespace zembra
