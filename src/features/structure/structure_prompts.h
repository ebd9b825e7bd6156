#pragma once

#include "features/editor/find_replace_dialog.h"
#include "features/structure/book_structure_commands.h"
#include "features/structure/manuscript_subtree_import_service.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace zembra {

class ProjectSearchRepository;

// The dialogs of the structure commands and of find and replace. The
// window shows real dialogs; tests script the answers.
class StructurePrompts
{
public:
    virtual ~StructurePrompts() = default;

    // The new-item dialog: none when cancelled or dismissed.
    virtual QCoro::Task<std::optional<NodeDraft>> askNodeDraft(QString initialTitle, BookNodeType initialType) = 0;
    // Where an imported document's branch goes; none when cancelled.
    virtual QCoro::Task<std::optional<StructureImportPlacement>>
    askImportPlacement(int sectionCount, std::optional<BookNode> selectedNode, QString documentTitle) = 0;
    // The find and replace dialog over the open project, until it closes.
    virtual QCoro::Task<FindReplaceResult> findAndReplace(std::shared_ptr<ProjectSearchRepository> project) = 0;
};

} // namespace zembra
