#pragma once

#include "features/idea_map/idea_map_exchange_commands.h"
#include "features/idea_map/idea_map_prompts.h"
#include "features/idea_map/idea_map_reference.h"

#include <QObject>
#include <QPointF>
#include <optional>
#include <vector>

namespace zembra {

// The map and the book's structure in both directions: a branch of the book
// laid out as connected reference cards, and notes turned into structure
// items (a selection, a group as an ordered container, one card as a
// chapter), each with its first version; and the reference cards of project
// items, added at a point, from the dialog or from the items panel. Every
// command writes in one transaction: a failure part-way leaves board and
// book as they were. No widget.
class IdeaMapStructureCommands : public QObject
{
    Q_OBJECT
public:
    // The cards of a structure branch.
    static constexpr double kBranchCardWidth = 232;
    static constexpr double kBranchCardHeight = 132;
    static constexpr double kBranchStepX = 290;
    static constexpr double kBranchStepY = 158;
    static constexpr qint64 kBranchCardColor = 0xFFDCEEF4;
    static constexpr const char *kContainsLabel = "contains";
    // Items chosen in the dialog one after another step aside by this much.
    static constexpr double kChosenStep = 18;

    explicit IdeaMapStructureCommands(IdeaMapCommandContext context, QObject *parent = nullptr);

    void addStructureBranch();
    void convertSelectionToStructure();
    void createStructureFromGroup(const IdeaMapGroup &group);
    void createChapterFromCard(const IdeaMapCard &card);

    // The book's nodes that are not in the trash, in the node list's order.
    std::vector<BookNode> untrashedNodes() const;
    // The items the current board shows.
    IdeaMapOnMapSet onMapSet() const;
    // The card that shows the item on the current board: the one there
    // (focused, and with feedback said so) or a new one with its top-left
    // corner at the point; none without a board or when it could not be stored.
    std::optional<qint64> addReferenceAt(const IdeaMapReference &reference, const QPointF &point,
                                         bool showFeedback = true);
    // Asks for an item the board does not show and adds it near the centre.
    void chooseReference();

    // The notes of the board whose centre lies in the group, top to bottom,
    // then left to right.
    std::vector<IdeaMapCard> groupNotes(const IdeaMapGroup &group) const;

signals:
    // A card was focused: the workspace empties its search field.
    void cardFocused(qint64 cardId);

private:
    IdeaMapBoardController &board() const;
    void show(const UiText &text) const;
    bool canWriteStructure() const;
    // A node with its first version "Draft 1"; inside a transaction.
    qint64 createItem(const QString &title, BookNodeType type, std::optional<qint64> parentId, const QString &body);
    // Notes turned into items of a type under a parent, in the given order.
    bool convertCards(const std::vector<IdeaMapCard> &cards, BookNodeType type, std::optional<qint64> parentId,
                      const std::optional<GroupStructureDraft> &container);
    void structureChanged();

    IdeaMapCommandContext m_context;
};

} // namespace zembra
