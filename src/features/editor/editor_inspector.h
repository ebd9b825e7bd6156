#pragma once

#include "data/records/planning_records.h"
#include "data/records/records.h"
#include "features/workspace/component_placeholder.h"

#include <functional>
#include <optional>
#include <vector>

namespace zembra {

enum class EditorInspectorTab { versions, comments, links };

struct EditorInspectorInputs
{
    EditorInspectorTab tab = EditorInspectorTab::versions;
    std::vector<NodeVersion> versions;
    // Empty when there is no current version, so test it before reading the id.
    std::optional<qint64> currentVersionId;
    std::vector<VersionComment> comments;
    std::vector<PlanningItem> planningItems;
    // The callbacks start out empty, and calling an empty std::function throws
    // std::bad_function_call, so a control has to test its callback first.
    std::function<void(EditorInspectorTab)> setTab;
    std::function<void()> close;
    std::function<void(const NodeVersion &)> selectVersion;
    std::function<void(const NodeVersion &)> renameVersion;
    std::function<void(const NodeVersion &)> duplicateVersion;
    std::function<void(const NodeVersion &)> deleteVersion;
    std::function<void(const NodeVersion &)> toggleVersionLock;
    std::function<void()> addVersionComment;
    std::function<void(const VersionComment &)> selectCommentAnchor;
    std::function<void(const VersionComment &)> editComment;
    std::function<void(const VersionComment &)> toggleCommentResolved;
    std::function<void(const VersionComment &)> deleteComment;
    std::function<void(const PlanningItem &)> openPlanningItem;
    // Given only while a node is selected.
    std::function<void(PlanningItemType)> managePlanningLinks;
    std::function<void(const PlanningItem &)> removePlanningLink;
};

// The editor's side panel: versions, comments and planning links.
class EditorInspector : public InputsPlaceholder<EditorInspectorInputs>
{
public:
    explicit EditorInspector(EditorInspectorInputs inputs, QWidget *parent = nullptr)
        : InputsPlaceholder(QStringLiteral("EditorInspector"), std::move(inputs), parent)
    {
        // Set here and not left to the base constructor, because a virtual call made during base
        // construction would not reach this describe.
        setDetails(describe());
    }

protected:
    QStringList describe() const override
    {
        // One line of text: 3 versions, no comments and 2 planning items give "3 versions, 0
        // comments, 2 links".
        return {QStringLiteral("%1 versions, %2 comments, %3 links")
                    .arg(inputs().versions.size())
                    .arg(inputs().comments.size())
                    .arg(inputs().planningItems.size())};
    }
};

} // namespace zembra
