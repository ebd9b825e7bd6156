// Long work and the end of the program.
//
// BM_ImportDocxBranch: a DOCX of the generated 500,000-word book added to an
// open book as a branch through the structure's import command,
// as the tree's button starts it. Measures the longest gap between ticks of a
// 1 ms timer on the interface thread meanwhile (the document is read on a
// pool thread; the branch is written on the interface thread), and the time
// to the end.
//
// BM_StopDuringExport: an export of the generated 500,000-word book, run as
// the window runs it (a background job over a read-only connection), held at
// a gate halfway through the work; then all background jobs are stopped, as
// the program does when it ends (SIGTERM), and the time until the export's
// job has ended is measured. With the gate at the same place the time to
// finish the export instead is measured too, for comparison.
#include "bench_smoke.h"
#include "book_generator.h"

#include "data/exchange/manuscript_exchange.h"
#include "data/exchange/manuscript_export_service.h"
#include "data/store/project_database.h"
#include "data/util/enum_names.h"
#include "features/editor/editor_controller.h"
#include "features/structure/book_structure_commands.h"
#include "features/structure/scripted_structure_prompts.h"
#include "features/structure/structure_controller.h"
#include "features/workspace/workspace_dialogs.h"
#include "features/workspace/workspace_project_commands.h"
#include "features/workspace/workspace_project_library.h"
#include "features/workspace/workspace_services.h"
#include "jobs/background_job_gate.h"
#include "jobs/background_jobs.h"
#include "session/project_session_controller.h"
#include "support/event_wait.h"
#include "support/fake_platform.h"
#include "support/stall_watch.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <functional>

using namespace zembra;

namespace {

// The window around the tree: nothing to save, nothing to show.
class QuietStructureWindow : public StructureWindow
{
public:
    QCoro::Task<> saveSection(bool) override { co_return; }
    QCoro::Task<bool> confirmLeaveUnsaved() override { co_return true; }
    QCoro::Task<> selectNode(qint64, bool) override { co_return; }
    void applyNavigation(const WorkspaceNavigationResult &) override {}
    void createAutomaticBackup() override {}
    void focusSectionText() override {}
    QCoro::Task<> exportNode(StructureExportFormat, BookNode) override { co_return; }
    void showMessage(const UiText &text) override { last = text.english(); }
    void runCommand(QCoro::Task<>) override {}
    QString last;
};

bench::GeneratedProject &longBook()
{
    static bench::GeneratedProject instance;
    return instance;
}

// A DOCX of the generated 500,000-word book, made once.
const QString &docxFile()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        ProjectDatabase &db = *longBook().db;
        const ManuscriptDocument document = ManuscriptExchange::fromProject(db, db.path(), std::nullopt);
        const QString made = dir.filePath(QStringLiteral("book.docx"));
        QFile file(made);
        if (file.open(QIODevice::WriteOnly))
            file.write(ManuscriptExchange::exportDocx(document, ManuscriptTemplate::manuscript));
        return made;
    }();
    return path;
}

// Imports the long book's DOCX once per iteration, in a library of its own,
// and reports the longest turn of the interface thread and the time taken.
// `import` sets the import up around the services and calls `timed` with
// what starts it; it answers whether the import went in.
template <typename Import>
void measureImport(benchmark::State &state, const char *failure, Import import)
{
    const QString docx = docxFile();
    qint64 longest = 0;
    double seconds = 0;
    bool imported = true;
    for (auto _ : state) {
        QTemporaryDir dir;
        WorkspaceServices::Options options;
        options.libraryFolder = dir.filePath(QStringLiteral("library"));
        WorkspaceServices services(options);
        const auto timed = [&](const std::function<QCoro::Task<>()> &start) {
            test::StallWatch watch;
            QElapsedTimer timer;
            timer.start();
            test::awaitTask(start(), 600000);
            seconds = std::max(seconds, double(timer.nsecsElapsed()) / 1e9);
            longest = std::max(longest, watch.longestGapMs());
        };
        imported = import(dir, services, docx, timed) && imported;
    }
    if (!imported)
        state.SkipWithError(failure);
    state.counters["longest_turn_ms"] = double(longest);
    state.counters["total_s"] = seconds;
    state.counters["docx_MB"] = double(QFileInfo(docx).size()) / (1024 * 1024);
}

void BM_ImportDocxBranch(benchmark::State &state)
{
    measureImport(state, "the branch was not imported",
                  [](QTemporaryDir &dir, WorkspaceServices &services, const QString &docx, const auto &timed) {
                      const QString bookPath = dir.filePath(QStringLiteral("book.zembra"));
                      auto db = std::make_shared<ProjectDatabase>(bookPath);
                      db->initializeProject(QStringLiteral("Book"), QStringLiteral("en"));
                      services.projectSession().open(db, bookPath);
                      test::ScriptedStructurePrompts prompts;
                      prompts.placement = StructureImportPlacement::root;
                      test::FakeFilePanels panels;
                      panels.openAnswers = {docx};
                      QuietStructureWindow window;
                      StructureController controller(
                          {services.projectSession(), services.structureCommands(), services.editorController(),
                           services.backgroundJobs()},
                          {&prompts, nullptr, &panels}, window);
                      timed([&] { return controller.importManuscriptSubtree(); });
                      return window.last.startsWith(QStringLiteral("Imported "));
                  });
}

// The window around the project commands: nothing unsaved, the outcome kept.
class QuietProjectWindow : public ProjectCommandsWindow
{
public:
    QCoro::Task<> saveSection(bool) override { co_return; }
    QCoro::Task<bool> confirmLeaveUnsaved() override { co_return true; }
    QCoro::Task<bool> saveCompanions() override { co_return true; }
    QCoro::Task<> selectNode(qint64, bool) override { co_return; }
    QCoro::Task<> openProjectPath(QString) override { co_return; }
    void showLibraryResult(const WorkspaceLibraryResult &result, const QString &, const QString &) override
    {
        completed = result.status == WorkspaceLibraryStatus::completed;
    }
    void applyLibraryResult(const WorkspaceLibraryResult &) override {}
    const std::vector<LibraryProject> &recentProjects() const override { return recent; }
    void setRecentProjects(std::vector<LibraryProject> projects) override { recent = std::move(projects); }
    void showMessage(const UiText &) override {}
    void showTranslatedMessage(const QString &) override {}
    void runCommand(QCoro::Task<>) override {}
    bool completed = false;
    std::vector<LibraryProject> recent;
};

// Only the import target is answered: a new project.
class NewProjectDialogs : public WorkspaceDialogs
{
public:
    QCoro::Task<std::optional<ManuscriptCheckResult>> reviewManuscript(ManuscriptCheckReport, bool) override
    {
        co_return std::nullopt;
    }
    QCoro::Task<std::optional<ManuscriptTemplate>> chooseExportTemplate(ManuscriptExportFormat) override
    {
        co_return std::nullopt;
    }
    QCoro::Task<std::optional<QString>> askText(UiText, UiText, QString, UiText, QString) override
    {
        co_return std::nullopt;
    }
    QCoro::Task<std::optional<BundledDemo>> chooseDemoBook(std::vector<BundledDemoEntry>) override
    {
        co_return std::nullopt;
    }
    QCoro::Task<std::optional<ManuscriptImportTarget>> chooseImportTarget(bool) override
    {
        co_return ManuscriptImportTarget::newProject;
    }
    QCoro::Task<std::optional<bool>> showTrash(std::shared_ptr<ProjectTrashRepository>, BeforeDelete,
                                               TrashChanged) override
    {
        co_return std::nullopt;
    }
    QCoro::Task<std::optional<bool>> showBackupManager(std::shared_ptr<ProjectFileRepository>,
                                                       ProjectBackupService &) override
    {
        co_return std::nullopt;
    }
    QCoro::Task<> showPreview(std::shared_ptr<ProjectManuscriptRepository>, std::optional<qint64>,
                              std::function<bool()>) override
    {
        co_return;
    }
};

void BM_ImportDocxNewProject(benchmark::State &state)
{
    measureImport(state, "the new project was not made",
                  [](QTemporaryDir &dir, WorkspaceServices &services, const QString &docx, const auto &timed) {
                      NewProjectDialogs dialogs;
                      test::FakeFilePanels panels;
                      panels.openAnswers = {docx};
                      panels.saveAnswers = {dir.filePath(QStringLiteral("imported"))};
                      QuietProjectWindow window;
                      WorkspaceProjectCommands commands({services.projectSession(), services.projectLibrary(),
                                                         services.navigationCommands(), services.editorController(),
                                                         services.backgroundJobs()},
                                                        {&dialogs, &panels}, window);
                      timed([&] { return commands.importManuscript(); });
                      return window.completed && services.projectSession().hasProject();
                  });
}

void BM_StopDuringExport(benchmark::State &state)
{
    const auto format = ManuscriptExportFormat(state.range(0));
    const bool stop = state.range(1) != 0;
    const QString bookPath = longBook().db->path();
    if (format == ManuscriptExportFormat::pdf)
        ManuscriptExportService::registerBuiltInPdfFaces();
    double seconds = 0;
    bool heldAndEnded = true;
    for (auto _ : state) {
        QTemporaryDir dir;
        BackgroundJobs jobs;
        const QString target = dir.filePath(QStringLiteral("book"));
        std::optional<BackgroundJobGate> gate(std::in_place, 0.5);
        bool ended = false;
        auto work = [service = ManuscriptExportService(), target, format](ProjectManuscriptRepository &database,
                                                                          const WorkProgress &progress) {
            return service.exportPublication(target, format, database, std::nullopt, ManuscriptTemplate::manuscript,
                                             progress);
        };
        [](BackgroundJobs *owner, QString path, decltype(work) job, bool *done) -> QCoro::Task<> {
            co_await owner->run<ProjectManuscriptRepository>(std::move(path), std::move(job));
            *done = true;
        }(&jobs, bookPath, std::move(work), &ended);
        heldAndEnded = test::waitUntil([&] { return gate->waiting() == 1; }, 600000) && heldAndEnded;
        QElapsedTimer timer;
        timer.start();
        if (stop) {
            stopBackgroundJobs();
        } else {
            gate.reset();
            heldAndEnded = test::waitUntil([&] { return ended; }, 600000) && heldAndEnded
                           && QFileInfo::exists(target + QLatin1Char('.') + enumName(format));
        }
        seconds = std::max(seconds, double(timer.nsecsElapsed()) / 1e9);
        test::waitUntil([&] { return ended; }, 60000);
    }
    if (!heldAndEnded)
        state.SkipWithError("the export was not held at the gate or did not end");
    state.counters[stop ? "stop_to_end_s" : "finish_s"] = seconds;
}

} // namespace

BENCHMARK(BM_ImportDocxBranch)->Iterations(bench::iterations(3))->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportDocxNewProject)->Iterations(bench::iterations(3))->Unit(benchmark::kMillisecond);
// Arguments: the format (docx, epub, pdf as ManuscriptExportFormat), then
// whether the program ends (1) or the export finishes (0).
BENCHMARK(BM_StopDuringExport)
    ->ArgsProduct({{int(ManuscriptExportFormat::docx), int(ManuscriptExportFormat::epub),
                    int(ManuscriptExportFormat::pdf)},
                   {1, 0}})
    ->Iterations(bench::iterations(3))
    ->Unit(benchmark::kMillisecond);
