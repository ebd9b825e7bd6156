// The editor's questions answered from a test's script.
#pragma once

#include "features/editor/editor_prompts.h"

#include <QStringList>

#include <deque>
#include <functional>
#include <optional>
#include <set>
#include <vector>

namespace zembra::test {

// Answers the editor's questions from the test's script and records them.
class ScriptedEditorPrompts : public EditorPrompts
{
public:
    // The title goes into asked and the answer comes from the front of texts, the queue that
    // askCommentBody also draws on. A script mixing both questions must therefore list its answers
    // in the order the editor asks them.
    QCoro::Task<std::optional<QString>> askText(QString title, QString, QString initialValue) override
    {
        asked << title;
        lastInitialValue = initialValue;
        co_return take(texts);
    }
    QCoro::Task<std::optional<QString>> askCommentBody(std::optional<QString> quotedText, QString initialValue) override
    {
        asked << QStringLiteral("comment");
        lastQuote = quotedText;
        lastInitialValue = initialValue;
        co_return take(texts);
    }
    QCoro::Task<std::optional<VersionComparisonAction>> compareVersions(std::optional<qint64> currentVersionId,
                                                                        std::vector<NodeVersion> versions,
                                                                        double) override
    {
        asked << QStringLiteral("compare");
        comparedCurrent = currentVersionId;
        comparedVersions = versions;
        // Calling an empty std::function would throw, so a test that sets no comparison gets
        // nullopt as the answer.
        if (!comparison)
            co_return std::nullopt;
        co_return comparison(versions);
    }
    // Unlike the other questions this one adds nothing to asked. A test sees it through
    // offeredItems and offeredLinks.
    QCoro::Task<std::optional<std::set<qint64>>> pickPlanningLinks(std::vector<PlanningItem> items,
                                                                  std::set<qint64> selected,
                                                                  PlanningItemType) override
    {
        offeredItems = items;
        offeredLinks = selected;
        co_return links;
    }
    QCoro::Task<std::optional<BookImageAsset>> pickProjectImage(std::shared_ptr<ProjectImagesRepository>) override
    {
        asked << QStringLiteral("image");
        co_return image;
    }

    // An exhausted queue and a scripted nullopt give the same answer, so a test may leave trailing
    // dismissals out.
    static std::optional<QString> take(std::deque<std::optional<QString>> &queue)
    {
        if (queue.empty())
            return std::nullopt;
        // Copied before pop_front, which destroys the element.
        auto answer = queue.front();
        queue.pop_front();
        return answer;
    }

    QStringList asked;
    std::deque<std::optional<QString>> texts;
    std::optional<QString> lastQuote;
    QString lastInitialValue;
    std::function<std::optional<VersionComparisonAction>(const std::vector<NodeVersion> &)> comparison;
    std::optional<qint64> comparedCurrent;
    std::vector<NodeVersion> comparedVersions;
    std::optional<BookImageAsset> image;
    // Unset answers nullopt, while an empty set answers with no links selected. Like image, it is
    // not used up, so a repeated question gets the same answer.
    std::optional<std::set<qint64>> links;
    std::vector<PlanningItem> offeredItems;
    std::set<qint64> offeredLinks;
};

} // namespace zembra::test
