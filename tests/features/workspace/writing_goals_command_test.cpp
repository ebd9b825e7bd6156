// The window's "Writing goals" command, which the app bar offers: with a
// book open it saves the section quietly and shows that book's dashboard.
#include "features/workspace/workspace_startup.h"
#include "features/goals/writing_goals_prompts.h"
#include "features/workspace/workspace_menus.h"
#include "session/command_registry.h"
#include "session/project_repositories.h"
#include "workspace_window_fixture.h"

using namespace zembra;
using namespace zembra::test;

namespace {

// Stands in for the goals dialogs: a dashboard request is stored instead of displayed, and both
// edit calls answer nullopt, as if nothing was entered.
class RecordingGoalsPrompts : public WritingGoalsPrompts
{
public:
    QCoro::Task<> showDashboard(std::shared_ptr<ProjectGoalsRepository> goals) override
    {
        // Keeping the shared pointer holds the repository alive until the test compares it.
        shown.push_back(std::move(goals));
        co_return;
    }
    std::optional<WritingGoalDraft> editGoal(QWidget *, const WritingGoal &) override { return std::nullopt; }
    std::optional<qint64> editNodeGoal(QWidget *, const QString &, std::optional<qint64>) override
    {
        return std::nullopt;
    }

    std::vector<std::shared_ptr<ProjectGoalsRepository>> shown;
};

class WritingGoalsCommandTest : public WorkspaceWindowTest
{
protected:
    // Like startState of the base fixture, but puts the recording prompts into the environment and
    // does not record messages.
    std::unique_ptr<WorkspaceWindowState> start(ZembraHomeInputs inputs)
    {
        inputs.updateService = &updates;
        ZembraHomeEnvironment env = environment();
        // The environment gets a plain pointer, so the fixture member must outlive the returned
        // state.
        env.goalsPrompts = &goals;
        auto state = makeWorkspaceWindowState(std::move(inputs), std::move(env));
        state->start();
        EXPECT_TRUE(waitUntil([&] { return !state->controllers().startup().loadingLibrary(); }));
        settle();
        return state;
    }

    RecordingGoalsPrompts goals;
};

TEST_F(WritingGoalsCommandTest, TheCommandShowsTheDashboardOfTheOpenBookOnly)
{
    const QString command = QString::fromLatin1(command_ids::showWritingGoals);
    {
        // This state ends with the block, before the second one starts on the same library folder.
        auto state = start({});
        ASSERT_TRUE(state->commands().contains(command));
        state->commands().run(command);
        // Pending work gets its chance to run first, otherwise an empty list would prove little.
        settle();
        EXPECT_TRUE(goals.shown.empty());
    }
    const QString path = makeBook(QStringLiteral("Goals"));
    auto state = start({.initialProjectPath = path});
    // The end of loading does not show that a node is selected, so this is awaited separately
    // before the command runs.
    ASSERT_TRUE(waitUntil([&] { return state->services().projectSession().selectedNode().has_value(); }));
    state->commands().run(command);
    // The list was still empty after the first half, so a size of 1 comes from this run alone.
    ASSERT_TRUE(waitUntil([&] { return goals.shown.size() == 1; }));
    EXPECT_TRUE(sameProject(goals.shown.front(), state->services().projectSession().project()));
}

} // namespace
