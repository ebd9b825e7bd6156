// The window state with the dialogs of the project, export and check
// commands scripted and the file panels faked, over real project files.
#pragma once

#include "workspace_window_fixture.h"

#include "features/workspace/workspace_dialogs.h"
#include "support/fake_platform.h"
#include "features/editor/editor_controller.h"
#include "features/editor/editor_text_model.h"
#include "features/workspace/workspace_navigation_controller.h"
#include "features/workspace/workspace_services.h"
#include "features/workspace/workspace_startup.h"
#include "features/editor/editor_display_preferences.h"
#include "session/project_session_controller.h"
#include "session/workspace_navigation_commands.h"
#include "features/update/update_offer_controller.h"
#include "features/workspace/workspace_controllers.h"
#include "features/workspace/workspace_mode_registry.h"
#include "features/workspace/workspace_panes.h"
#include "session/command_registry.h"
#include "session/workspace_save_registry.h"

#include <functional>

namespace zembra::test {

// Each dialog answers through a function the test sets; an unset one is a
// dismissed dialog. What was shown is recorded.
class ScriptedDialogs : public WorkspaceDialogs
{
public:
    QCoro::Task<std::optional<ManuscriptCheckResult>> reviewManuscript(ManuscriptCheckReport report,
                                                                      bool beforeExport) override
    {
        // The report is stored before the script is consulted, so a review the test leaves
        // unanswered still counts as shown. The script reads the stored copy, and the flag pushed
        // next sits at the same index in reviewedBeforeExport.
        reviews.push_back(report);
        reviewedBeforeExport.push_back(beforeExport);
        if (!review)
            co_return std::nullopt;
        co_return review(reviews.back());
    }
    QCoro::Task<std::optional<ManuscriptTemplate>> chooseExportTemplate(ManuscriptExportFormat format) override
    {
        templateFormats.push_back(format);
        if (!chooseTemplate)
            co_return std::nullopt;
        co_return chooseTemplate(format);
    }
    QCoro::Task<std::optional<QString>> askText(UiText title, UiText, QString initialText, UiText,
                                                QString) override
    {
        // Title and initial text are joined with a colon, and the title is taken in English, so
        // what a test expects does not depend on the interface language. A title "Rename" over the
        // text "Draft" is recorded as "Rename:Draft".
        asked << title.english() + QStringLiteral(":") + initialText;
        if (textAnswers.empty())
            co_return std::nullopt;
        // Answers are used up in order, one per question. An entry that is itself nullopt
        // dismisses that one dialog while later entries still wait their turn; once the queue is
        // empty, further questions are dismissed too.
        const std::optional<QString> answer = textAnswers.front();
        textAnswers.pop_front();
        co_return answer;
    }
    QCoro::Task<std::optional<BundledDemo>> chooseDemoBook(std::vector<BundledDemoEntry>) override
    {
        // The answer is copied and not consumed, so each call gives the same one until the test
        // changes it.
        std::optional<BundledDemo> answer = demo;
        co_return answer;
    }
    QCoro::Task<std::optional<ManuscriptImportTarget>> chooseImportTarget(bool) override
    {
        std::optional<ManuscriptImportTarget> answer = importTarget;
        co_return answer;
    }
    QCoro::Task<std::optional<bool>> showTrash(std::shared_ptr<ProjectTrashRepository> database,
                                               BeforeDelete beforeDelete, TrashChanged) override
    {
        ++trashShown;
        if (!trash)
            co_return std::nullopt;
        // The script returns a task that is awaited here, so it can suspend and run beforeDelete
        // as part of its own work. It receives the concrete database type, which is a null pointer
        // if the repository is of another type. The change callback is not passed on.
        co_return co_await trash(std::dynamic_pointer_cast<ProjectDatabase>(database), std::move(beforeDelete));
    }
    QCoro::Task<std::optional<bool>> showBackupManager(std::shared_ptr<ProjectFileRepository> database,
                                                       ProjectBackupService &backups) override
    {
        ++backupManagerShown;
        if (!backupManager)
            co_return std::nullopt;
        // The script takes the database by reference, so the repository handed in has to be a
        // ProjectDatabase.
        co_return backupManager(*std::dynamic_pointer_cast<ProjectDatabase>(database), backups);
    }
    QCoro::Task<> showPreview(std::shared_ptr<ProjectManuscriptRepository>, std::optional<qint64> rootNodeId,
                              std::function<bool()> isCurrent) override
    {
        previews.push_back(rootNodeId);
        // The preview finishes at once, but its predicate is kept so that a test can ask later
        // whether the preview would still be current. Only the latest one is held, while previews
        // keeps the root of each call.
        previewCurrent = std::move(isCurrent);
        co_return;
    }

    std::function<std::optional<ManuscriptCheckResult>(const ManuscriptCheckReport &)> review;
    std::function<std::optional<ManuscriptTemplate>(ManuscriptExportFormat)> chooseTemplate;
    std::deque<std::optional<QString>> textAnswers;
    std::optional<BundledDemo> demo;
    std::optional<ManuscriptImportTarget> importTarget;
    std::function<QCoro::Task<std::optional<bool>>(std::shared_ptr<ProjectDatabase>, BeforeDelete)> trash;
    std::function<std::optional<bool>(ProjectDatabase &, ProjectBackupService &)> backupManager;

    std::vector<ManuscriptCheckReport> reviews;
    std::vector<bool> reviewedBeforeExport;
    std::vector<ManuscriptExportFormat> templateFormats;
    QStringList asked;
    int trashShown = 0;
    int backupManagerShown = 0;
    std::vector<std::optional<qint64>> previews;
    std::function<bool()> previewCurrent;
};

class ExportRoadTest : public WorkspaceWindowTest
{
protected:
    std::unique_ptr<WorkspaceWindowState> startRoad(ZembraHomeInputs inputs = {})
    {
        // A test that brings its own update service keeps it; otherwise the fixture's is used.
        if (!inputs.updateService)
            inputs.updateService = &updates;
        ZembraHomeEnvironment env = environment();
        // The state receives plain pointers to members of the fixture, so it must be gone before
        // the fixture is. A state held in a local of the test body meets that.
        env.dialogs = &dialogs;
        env.filePanels = &panels;
        auto state = makeWorkspaceWindowState(std::move(inputs), std::move(env));
        // Connected before start() so that messages shown during startup are recorded as well.
        QObject::connect(state.get(), &WorkspaceWindowState::messageShown,
                         [this](const UiText &text) { messages << text.translated(); });
        state->start();
        // This is EXPECT because the function returns a value, and ASSERT only works in functions
        // returning void. A timeout therefore marks the test failed but still hands back the
        // state.
        EXPECT_TRUE(waitUntil([&] { return !state->controllers().startup().loadingLibrary(); }));
        settle();
        return state;
    }

    std::unique_ptr<WorkspaceWindowState> openRoad(const QString &path)
    {
        auto state = startRoad({.initialProjectPath = path});
        // An open project is taken as ready once a node is selected. The messages are cleared only
        // after that, so a test sees just those its own actions cause.
        EXPECT_TRUE(waitUntil([&] { return state->services().projectSession().selectedNode().has_value(); }));
        messages.clear();
        return state;
    }

    QString outPath(const QString &name) const { return QDir(libraryFolder.path()).filePath(name); }

    ScriptedDialogs dialogs;
    FakeFilePanels panels;
};

} // namespace zembra::test
