#pragma once

#include "data/records/image_records.h"
#include "data/records/planning_records.h"
#include "data/records/records.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace zembra {

class ProjectImagesRepository;

enum class VersionComparisonActionType { makeCurrent, createVersion };

// What the author chose in the version comparison: make the right version
// current, or start a new version from it.
struct VersionComparisonAction
{
    VersionComparisonActionType type = VersionComparisonActionType::makeCurrent;
    NodeVersion version;
};

// The modal questions of the editor mode: naming a version, the comment
// dialog, the version comparison, the planning-link picker and the image
// picker. The window shows real dialogs; tests answer from a script. Every
// answer is none when the question was dismissed.
class EditorPrompts
{
public:
    virtual ~EditorPrompts() = default;

    // One text field with an English title and label, prefilled.
    virtual QCoro::Task<std::optional<QString>> askText(QString title, QString label, QString initialValue) = 0;
    // The comment dialog: the quoted text (when there is one) above the body.
    virtual QCoro::Task<std::optional<QString>> askCommentBody(std::optional<QString> quotedText,
                                                               QString initialValue) = 0;
    virtual QCoro::Task<std::optional<VersionComparisonAction>>
    compareVersions(std::optional<qint64> currentVersionId, std::vector<NodeVersion> versions, double textScale) = 0;
    // The ids of the items of one type that are to be linked.
    virtual QCoro::Task<std::optional<std::set<qint64>>> pickPlanningLinks(std::vector<PlanningItem> items,
                                                                          std::set<qint64> selectedIds,
                                                                          PlanningItemType type) = 0;
    // An image of the project, or a new one the author adds there.
    virtual QCoro::Task<std::optional<BookImageAsset>> pickProjectImage(std::shared_ptr<ProjectImagesRepository> project)
        = 0;
};

} // namespace zembra
