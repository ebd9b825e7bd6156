/*
 * Runs the commands that tie an idea map to the book: drawing a branch of the structure as cards,
 * turning notes into structure nodes, and adding cards for existing items. Commands that ask the
 * user check the state, prompt, and then check again that this object and a fitting board are
 * still there before writing. Conversions and the branch write inside the document's write calls,
 * and only a successful write leads to a reload and a message. Conversions also report the
 * structure change before that reload.
 */
#include "features/idea_map/idea_map_structure_commands.h"

#include "data/store/repositories/project_idea_map_repository.h"
#include "data/store/repositories/project_structure_repository.h"
#include "data/store/repositories/project_version_repository.h"
#include "data/util/ecma_whitespace.h"
#include "features/idea_map/idea_map_board_controller.h"
#include "features/idea_map/idea_map_card_rules.h"
#include "features/idea_map/idea_map_workspace_controller.h"
#include "jobs/await_guard.h"
#include "l10n/app_localizations.h"
#include "l10n/number_text.h"
#include "l10n/plural.h"

#include <algorithm>
#include <map>
#include <set>

namespace zembra {

namespace {

// The title a note gives its structure item.
QString itemTitle(const IdeaMapCard &card)
{
    // A title of only whitespace counts as missing: "  Act 1 " gives "Act 1", while "   " gives
    // "Untitled".
    const QString title = ecma::trim(card.title);
    return title.isEmpty() ? QStringLiteral("Untitled") : title;
}

std::optional<qint64> referencedId(const IdeaMapCard &card)
{
    // The id is read from the field that belongs to the kind. None means a note, or a card whose
    // reference field is empty.
    switch (card.kind) {
    case IdeaMapCardKind::bookNode:
        return card.bookNodeId;
    case IdeaMapCardKind::planningItem:
        return card.planningItemId;
    case IdeaMapCardKind::note:
        break;
    }
    return std::nullopt;
}

QString counted(const char *englishTemplate, qsizetype count)
{
    // Serves messages with one wording for every count; those with separate singular and plural
    // forms use countedText instead.
    return uiTemplate(QString::fromUtf8(englishTemplate), {{QStringLiteral("count"), formatGroupedInteger(qint64(count))}});
}

} // namespace

IdeaMapStructureCommands::IdeaMapStructureCommands(IdeaMapCommandContext context, QObject *parent)
    : QObject(parent), m_context(std::move(context))
{
}

IdeaMapBoardController &IdeaMapStructureCommands::board() const
{
    // Asked of the workspace on each call, so no board reference has to be kept across a prompt.
    return m_context.workspace.board();
}

void IdeaMapStructureCommands::show(const UiText &message) const
{
    if (m_context.showMessage)
        m_context.showMessage(message);
}

bool IdeaMapStructureCommands::canWriteStructure() const
{
    // createItem uses both repositories without checking them, so each conversion command has to
    // pass this test first.
    return m_context.structure && m_context.versions && board().document().boardId();
}

std::vector<BookNode> IdeaMapStructureCommands::untrashedNodes() const
{
    // Returns copies, so the list stays valid during a prompt even if the workspace replaces its
    // nodes. addStructureBranch later keeps pointers into such a copy.
    std::vector<BookNode> nodes;
    for (const BookNode &node : m_context.workspace.nodes()) {
        if (!node.trashedAt)
            nodes.push_back(node);
    }
    return nodes;
}

void IdeaMapStructureCommands::structureChanged()
{
    if (m_context.nodesChanged)
        m_context.nodesChanged();
}

// Makes a node together with its first version; the node comes first because the version needs its
// id. Call it inside writeWithBook, as convertCards does, so that a failure cannot leave a node
// without its version.
qint64 IdeaMapStructureCommands::createItem(const QString &title, BookNodeType type, std::optional<qint64> parentId,
                                            const QString &body)
{
    CreateNodeOptions options;
    options.parentId = parentId;
    options.status = BookNodeStatus::drafting;
    const qint64 node = m_context.structure->createNode(title, type, options);
    m_context.versions->createVersion(body, QStringLiteral("Draft 1"), node);
    return node;
}

// ---------------------------------------------------------------- branch

void IdeaMapStructureCommands::addStructureBranch()
{
    if (!board().document().boardId())
        return;
    const std::vector<BookNode> nodes = untrashedNodes();
    // This object may be destroyed while the prompt is open. The guard must be tested before
    // board() is used again, since that reads a member.
    const AwaitGuard alive(this);
    const std::optional<qint64> root = m_context.prompts.structureBranchRoot(nodes);
    if (!alive || !root || !board().document().boardId())
        return;
    // Read after the prompt, so the branch goes to the board that is open now. The conversions
    // differ: they hold cards of one board and give up if it has changed.
    const qint64 boardId = *board().document().boardId();

    // Children by parent, by position and then id; a node before its children.
    std::map<std::optional<qint64>, std::vector<const BookNode *>> children;
    // Stays null if the chosen id is not in the list offered, and the command then ends without
    // writing.
    const BookNode *rootNode = nullptr;
    for (const BookNode &node : nodes) {
        children[node.parentId].push_back(&node);
        if (node.id == *root)
            rootNode = &node;
    }
    if (!rootNode)
        return;
    for (auto &[parent, list] : children) {
        std::sort(list.begin(), list.end(), [](const BookNode *a, const BookNode *b) {
            return a->position != b->position ? a->position < b->position : a->id < b->id;
        });
    }
    std::vector<std::pair<const BookNode *, int>> entries;
    // A std::function is needed for the lambda to call itself. If A has children B and C, and B
    // has D, the entries are A 0, B 1, D 2, C 1. The recursion ends only if the parent links form
    // a tree.
    const std::function<void(const BookNode *, int)> collect = [&](const BookNode *node, int depth) {
        entries.emplace_back(node, depth);
        const auto found = children.find(node->id);
        if (found == children.end())
            return;
        for (const BookNode *child : found->second)
            collect(child, depth + 1);
    };
    collect(rootNode, 0);

    IdeaMapBoardController &target = board();
    std::map<qint64, qint64> cardOfNode;
    std::set<std::pair<qint64, qint64>> linked;
    // Nodes already on the board keep their card. If a node has several, emplace keeps the first,
    // and connections go to that one.
    for (const IdeaMapCard &card : target.document().cards()) {
        if (card.kind == IdeaMapCardKind::bookNode && card.bookNodeId)
            cardOfNode.emplace(*card.bookNodeId, card.id);
    }
    // Pairs are ordered from parent to child, so a connection drawn the other way does not count
    // as an existing link.
    for (const IdeaMapConnection &connection : target.document().connections())
        linked.emplace(connection.fromCardId, connection.toCardId);
    const QPointF centre = target.visibleCenter();
    const QSizeF canvas = target.document().canvasSize();
    const bool stored = target.document().write([&] {
        // A copy, so ids of cards made in a write that fails do not leak into cardOfNode.
        std::map<qint64, qint64> cards = cardOfNode;
        for (size_t i = 0; i < entries.size(); ++i) {
            const auto &[node, depth] = entries[i];
            if (cards.count(node->id))
                continue;
            // Depth moves a card right and its place in the walk moves it down. Nodes that already
            // have a card still use up their step: if entry 1 is on the board, entry 2 is placed
            // two steps below the centre. The inner max keeps the upper bound from going negative
            // on a canvas smaller than a card, because std::clamp needs low <= high.
            const double x = std::clamp(centre.x() + depth * kBranchStepX, 0.0,
                                        std::max(0.0, canvas.width() - kBranchCardWidth));
            const double y = std::clamp(centre.y() + double(i) * kBranchStepY, 0.0,
                                        std::max(0.0, canvas.height() - kBranchCardHeight));
            cards[node->id] = m_context.database.createIdeaMapCard(
                boardId, IdeaMapCardKind::bookNode, node->title, node->summary.value_or(QString()), x, y,
                kBranchCardWidth, kBranchCardHeight, node->id, std::nullopt, kBranchCardColor);
        }
        // A second pass, once every node of the branch has a card. The map also holds cards from
        // outside the branch, so the root is joined to its own parent if that is on the board.
        for (const auto &[node, depth] : entries) {
            if (!node->parentId)
                continue;
            const auto parentCard = cards.find(*node->parentId);
            const auto ownCard = cards.find(node->id);
            // The test against linked keeps a repeated command from drawing the same connection
            // twice.
            if (parentCard == cards.end() || ownCard == cards.end()
                || linked.count({parentCard->second, ownCard->second}))
                continue;
            m_context.database.createIdeaMapConnection(boardId, parentCard->second, ownCard->second,
                                                       QString::fromLatin1(kContainsLabel), true);
        }
    });
    if (!stored)
        return;
    target.document().reload();
    show(UiText::verbatim(countedText(qint64(entries.size()), QStringLiteral("Structure branch added: {count} item"),
                                      QStringLiteral("Structure branch added: {count} items"))));
}

// ---------------------------------------------------------------- notes to structure

bool IdeaMapStructureCommands::convertCards(const std::vector<IdeaMapCard> &cards, BookNodeType type,
                                            std::optional<qint64> parentId,
                                            const std::optional<GroupStructureDraft> &container)
{
    IdeaMapBoardController &target = board();
    // Sections are made in the same transaction: a reader fails it whole.
    return target.document().writeWithBook([&] {
        // With a container, its node is made first, with an empty text, and becomes the parent of
        // all the items; parentId is then unused.
        std::optional<qint64> parent = parentId;
        if (container)
            parent = createItem(container->title, container->containerType, container->parentId, QString());
        // Nodes are created in the order of the cards given, so the caller decides the sequence.
        // Each node has to exist before its card can be pointed at it.
        for (const IdeaMapCard &card : cards) {
            const qint64 node = createItem(itemTitle(card), type, parent, card.body);
            m_context.database.convertIdeaMapCardToNode(card.id, node);
        }
    });
}

void IdeaMapStructureCommands::convertSelectionToStructure()
{
    if (!canWriteStructure())
        return;
    // Copies, because the document's own list may change while the prompt is open.
    std::vector<IdeaMapCard> cards;
    for (const IdeaMapCard &card : board().document().cards()) {
        if (card.kind == IdeaMapCardKind::note && board().selection().isSelected(card.id))
            cards.push_back(card);
    }
    if (cards.empty())
        return;
    // Compared again after the prompt: if another board is open by then, or none, these cards no
    // longer belong to it and the command stops.
    const std::optional<qint64> boardId = board().document().boardId();
    const AwaitGuard alive(this);
    const std::optional<StructureConversionDraft> draft =
        m_context.prompts.structureConversion(qsizetype(cards.size()), untrashedNodes());
    if (!alive || !draft || board().document().boardId() != boardId)
        return;
    if (!convertCards(cards, draft->type, draft->parentId, std::nullopt))
        return;
    structureChanged();
    board().document().reload();
    show(UiText::verbatim(counted(uiKey("Created structure items: {count}"), qsizetype(cards.size()))));
}

std::vector<IdeaMapCard> IdeaMapStructureCommands::groupNotes(const IdeaMapGroup &group) const
{
    std::vector<IdeaMapCard> cards;
    // The stored height is used even for a collapsed group, so notes hidden under its header are
    // included.
    const QRectF frame(group.x, group.y, group.width, group.height);
    for (const IdeaMapCard &card : board().document().cards()) {
        // A note belongs to the group by its centre, not its whole frame. A card at x 100 and 200
        // wide has its centre at 200, so it is inside a group ending at x 200 although half of it
        // sticks out.
        const QPointF centre(card.x + card.width / 2, card.y + card.height / 2);
        // Edges count as inside.
        if (card.kind == IdeaMapCardKind::note && centre.x() >= frame.left() && centre.x() <= frame.right()
            && centre.y() >= frame.top() && centre.y() <= frame.bottom())
            cards.push_back(card);
    }
    // Top to bottom, then left to right, which becomes the order of the created nodes. Only equal
    // y values make a row: a card at y 99 comes before one at y 100 wherever they stand. Cards at
    // the same point keep their list order.
    std::stable_sort(cards.begin(), cards.end(), [](const IdeaMapCard &a, const IdeaMapCard &b) {
        return a.y != b.y ? a.y < b.y : a.x < b.x;
    });
    return cards;
}

void IdeaMapStructureCommands::createStructureFromGroup(const IdeaMapGroup &group)
{
    if (!canWriteStructure())
        return;
    const std::vector<IdeaMapCard> cards = groupNotes(group);
    if (cards.empty())
        return;
    const std::optional<qint64> boardId = board().document().boardId();
    const AwaitGuard alive(this);
    std::optional<GroupStructureDraft> draft =
        m_context.prompts.groupStructure(qsizetype(cards.size()), group.title, untrashedNodes());
    if (!alive || !draft || board().document().boardId() != boardId)
        return;
    // A blank container title cancels the command here, whereas a blank card title falls back to
    // "Untitled" in itemTitle.
    draft->title = ecma::trim(draft->title);
    if (draft->title.isEmpty())
        return;
    // No parent is passed for the items because they go under the container; the container's own
    // parent is part of the draft.
    if (!convertCards(cards, draft->itemType, std::nullopt, draft))
        return;
    structureChanged();
    board().document().reload();
    show(UiText::verbatim(countedText(qint64(cards.size()), QStringLiteral("Created ordered structure from {count} card"),
                                      QStringLiteral("Created ordered structure from {count} cards"))));
}

void IdeaMapStructureCommands::createChapterFromCard(const IdeaMapCard &card)
{
    // The card is looked up again because the one passed in may no longer be on the board. There
    // is no prompt, so no guard is needed.
    if (card.kind != IdeaMapCardKind::note || !canWriteStructure() || !board().document().card(card.id))
        return;
    if (!convertCards({card}, BookNodeType::chapter, std::nullopt, std::nullopt))
        return;
    structureChanged();
    board().document().reload();
    show(UiText(uiKey("Chapter created from card")));
}

// ---------------------------------------------------------------- references

IdeaMapOnMapSet IdeaMapStructureCommands::onMapSet() const
{
    IdeaMapOnMapSet shown;
    for (const IdeaMapCard &card : board().document().cards()) {
        // Notes have no id and are left out; several cards for one item become a single entry.
        if (const std::optional<qint64> id = referencedId(card))
            shown.emplace(card.kind, *id);
    }
    return shown;
}

std::optional<qint64> IdeaMapStructureCommands::addReferenceAt(const IdeaMapReference &reference, const QPointF &point,
                                                               bool showFeedback)
{
    IdeaMapBoardController &target = board();
    if (!target.document().boardId())
        return std::nullopt;
    for (const IdeaMapCard &card : target.document().cards()) {
        // An item gets no second card: the existing one is focused, its id is returned and the
        // point is ignored. A card with an empty reference never matches, since an empty optional
        // differs from every value.
        if (card.kind == reference.kind && referencedId(card) == reference.referenceId) {
            // Copied first, because focusing and the signal run other code that could change the
            // list this card lives in.
            const qint64 id = card.id;
            target.focusCard(id);
            emit cardFocused(id);
            if (showFeedback)
                show(UiText(uiKey("Item is already on this map")));
            return id;
        }
    }
    return target.addReferenceCard(reference, point);
}

void IdeaMapStructureCommands::chooseReference()
{
    if (!board().document().boardId())
        return;
    const std::optional<qint64> boardId = board().document().boardId();
    const AwaitGuard alive(this);
    const std::optional<IdeaMapReference> chosen =
        m_context.prompts.chooseReference(untrashedNodes(), m_context.workspace.planningItems(), onMapSet());
    if (!alive || !chosen || board().document().boardId() != boardId)
        return;
    const auto n = qsizetype(board().document().cards().size());
    // Shifts each new card so that picks in a row do not cover one another. With 7 cards on the
    // board the offset is 2 steps right and 3 down; the pattern repeats after 20 cards.
    const QPointF point = board().visibleCenter() + QPointF(double(n % 5) * kChosenStep, double(n % 4) * kChosenStep);
    addReferenceAt(*chosen, point);
}

} // namespace zembra
