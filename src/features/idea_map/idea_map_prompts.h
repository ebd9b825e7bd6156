#pragma once

#include "data/records/idea_map_records.h"
#include "data/records/planning_records.h"
#include "data/records/records.h"
#include "features/idea_map/idea_map_exchange_service.h"
#include "features/idea_map/idea_map_reference.h"

#include <QString>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace zembra {

// What the note dialog gives back, both texts trimmed.
struct IdeaNoteDraft
{
    QString title;
    QString body;
    bool operator==(const IdeaNoteDraft &) const = default;
};

// What the connection dialog gives back. deleteRequested is true only when
// it was closed with its delete button (the label is then untrimmed).
struct IdeaConnectionDraft
{
    QString label;
    bool directed = true;
    bool deleteRequested = false;
    bool operator==(const IdeaConnectionDraft &) const = default;
};

// What the dialog that turns selected notes into structure items gives
// back: the type of the new items and their parent (none: the top level).
struct StructureConversionDraft
{
    BookNodeType type = BookNodeType::chapter;
    std::optional<qint64> parentId;
    bool operator==(const StructureConversionDraft &) const = default;
};

// What the dialog that turns a group into structure gives back: the
// container's title (trimmed, never empty) and type, the items' type and the
// container's parent (none: the top level).
struct GroupStructureDraft
{
    QString title;
    BookNodeType containerType = BookNodeType::section;
    BookNodeType itemType = BookNodeType::chapter;
    std::optional<qint64> parentId;
    bool operator==(const GroupStructureDraft &) const = default;
};

// The items a board already shows: (card kind, referenced id) pairs.
using IdeaMapOnMapSet = std::set<std::pair<IdeaMapCardKind, qint64>>;

// The modal questions of the idea map. The map asks through this interface,
// so tests answer from a script; DialogIdeaMapPrompts shows the dialogs.
// Every answer is none when the dialog was cancelled or dismissed.
class IdeaMapPrompts
{
public:
    virtual ~IdeaMapPrompts() = default;

    // The name dialog: the entered text trimmed, possibly empty.
    virtual std::optional<QString> askName(const QString &englishTitle, const QString &initialValue) = 0;
    // The note dialog for a new note (none) or an existing card.
    virtual std::optional<IdeaNoteDraft> noteDraft(const std::optional<IdeaMapCard> &card) = 0;
    // The connection dialog for a new connection (none) or an existing one.
    virtual std::optional<IdeaConnectionDraft> connectionDraft(const std::optional<IdeaMapConnection> &connection) = 0;
    // A destructive question; true only when the confirming button was pressed.
    virtual bool confirm(const QString &englishTitle, const QString &englishMessage, const QString &englishConfirm) = 0;

    // The questions of the exchange, structure and reference commands. Their
    // defaults answer none, as a cancelled dialog does.
    // The import dialog: how the analysed file is to be imported.
    virtual std::optional<IdeaMapImportMode> importMode(const IdeaMapImportAnalysis &) { return std::nullopt; }
    // The root of a structure branch, among the given untrashed nodes.
    virtual std::optional<qint64> structureBranchRoot(const std::vector<BookNode> &) { return std::nullopt; }
    // The type and parent for a number of selected notes.
    virtual std::optional<StructureConversionDraft> structureConversion(qsizetype, const std::vector<BookNode> &)
    {
        return std::nullopt;
    }
    // The container and items for a number of notes of a group.
    virtual std::optional<GroupStructureDraft> groupStructure(qsizetype, const QString &, const std::vector<BookNode> &)
    {
        return std::nullopt;
    }
    // A project item that the board does not show yet.
    virtual std::optional<IdeaMapReference> chooseReference(const std::vector<BookNode> &,
                                                            const std::vector<PlanningItem> &, const IdeaMapOnMapSet &)
    {
        return std::nullopt;
    }
};

} // namespace zembra
