// The structure's dialogs and find and replace answered from a test's
// script.
#pragma once

#include "data/store/repositories/project_search_repository.h"
#include "data/util/enum_names.h"
#include "features/editor/find_replace_dialog.h"
#include "features/structure/structure_prompts.h"

#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace zembra::test {

// Each question is answered at once from the public fields below, without suspending. An answer is
// copied, not used up, so it holds for later calls until the test changes it. An empty draft or
// placement plays a dismissed dialog.
class ScriptedStructurePrompts : public StructurePrompts
{
public:
    QCoro::Task<std::optional<NodeDraft>> askNodeDraft(QString title, BookNodeType type) override
    {
        asked << title + QLatin1Char('/') + enumName(type);
        std::optional<NodeDraft> answer = draft;
        co_return answer;
    }
    QCoro::Task<std::optional<StructureImportPlacement>> askImportPlacement(int count, std::optional<BookNode> selected,
                                                                           QString title) override
    {
        // The selected node is left out of the log: a count of 4 and the title "storm" give "4 in
        // storm".
        asked << QStringLiteral("%1 in %2").arg(count).arg(title);
        std::optional<StructureImportPlacement> answer = placement;
        co_return answer;
    }
    QCoro::Task<FindReplaceResult> findAndReplace(std::shared_ptr<ProjectSearchRepository> project) override
    {
        ++findReplaceOpened;
        // Runs before the result is handed back, so a test can change the book while the dialog
        // counts as open.
        if (replaceWith)
            replaceWith(*project);
        FindReplaceResult answer = result;
        co_return answer;
    }

    std::optional<NodeDraft> draft;
    std::optional<StructureImportPlacement> placement;
    QStringList asked;
    int findReplaceOpened = 0;
    std::function<void(ProjectSearchRepository &)> replaceWith;
    FindReplaceResult result;
};

} // namespace zembra::test
