// Long work started from the workspace window on the generated 500,000-word
// book, as a user starts it: the PDF export (its check, its review answered
// at once, then the file) and the manuscript check of the whole book, both
// through the window's background jobs, and the editor's saves while another
// program reads the book. Measures the longest gap between ticks
// of a 1 ms timer on the interface thread meanwhile (how long the window could
// not answer), the time to the end, and the highest share the window's
// progress bar showed.
#include "bench_smoke.h"
#include "book_generator.h"
#include "bench_timing.h"
#include "settled_window.h"

#include "features/editor/editor_controller.h"
#include "features/editor/editor_text_model.h"
#include "features/workspace/workspace_dialogs.h"
#include "features/workspace/workspace_export_commands.h"
#include "features/workspace/workspace_navigation_controller.h"
#include "features/workspace/zembra_home.h"
#include "features/workspace/workspace_window_state.h"
#include "features/workspace/workspace_services.h"
#include "features/workspace/workspace_startup.h"
#include "session/project_session_controller.h"
#include "jobs/background_jobs.h"
#include "platform/file_panels.h"
#include "support/stall_watch.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProgressBar>
#include <QTemporaryDir>
#include <SQLiteCpp/Database.h>
#include <benchmark/benchmark.h>
#include <qcoro/qcorotimer.h>

#include <functional>

using namespace zembra;

namespace {

bench::GeneratedProject &project()
{
    static bench::GeneratedProject instance;
    return instance;
}

// The review goes on, the template is the first one; nothing else is asked.
class AnsweringDialogs : public WorkspaceDialogs
{
public:
    QCoro::Task<std::optional<ManuscriptCheckResult>> reviewManuscript(ManuscriptCheckReport, bool) override
    {
        ManuscriptCheckResult goOn;
        goOn.proceed = true;
        co_return goOn;
    }
    QCoro::Task<std::optional<ManuscriptTemplate>> chooseExportTemplate(ManuscriptExportFormat) override
    {
        co_return ManuscriptTemplate::manuscript;
    }
    QCoro::Task<std::optional<QString>> askText(UiText, UiText, QString, UiText, QString) override
    {
        co_return std::nullopt;
    }
    QCoro::Task<std::optional<BundledDemo>> chooseDemoBook(std::vector<BundledDemoEntry>) override
    {
        co_return std::nullopt;
    }
    QCoro::Task<std::optional<ManuscriptImportTarget>> chooseImportTarget(bool) override { co_return std::nullopt; }
    QCoro::Task<std::optional<bool>> showTrash(std::shared_ptr<ProjectTrashRepository>, BeforeDelete, TrashChanged) override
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

// Every export goes to one path.
class FixedPanels : public FilePanels
{
public:
    explicit FixedPanels(QString path) : _path(std::move(path)) {}
    std::optional<QString> chooseFileToOpen(const QString &, const QList<FileType> &) override { return std::nullopt; }
    std::optional<QString> chooseFileToSave(const QString &, const QString &, const FileType &) override
    {
        return _path;
    }
    void writeFile(const QString &, const QByteArray &) override {}

private:
    QString _path;
};

struct Measured
{
    double longestGapMs = 0;
    double totalMs = 0;
    int highestPermille = -1;
};

// Opens the window on the book, lets it settle, then runs the work while the
// timer ticks.
Measured measure(const std::function<QCoro::Task<>(WorkspaceWindowState &)> &work, const QString &exportPath)
{
    QTemporaryDir library;
    AnsweringDialogs dialogs;
    FixedPanels panels(exportPath);
    ZembraHomeEnvironment environment;
    environment.libraryFolder = library.path();
    environment.dialogs = &dialogs;
    environment.filePanels = &panels;
    const std::unique_ptr<ZembraHome> window = bench::openSettledWindow(project().db->path(), std::move(environment));
    ZembraHome &home = *window;

    Measured measured;
    QObject::connect(&home.state().services().backgroundJobs(), &BackgroundJobs::progressChanged, &home,
                     [&measured](int permille) {
                         measured.highestPermille = std::max(measured.highestPermille, permille);
                     });
    const test::StallWatch watch;
    QCoro::Task<> running = work(home.state());
    while (!running.isReady() && watch.elapsedMs() < 600'000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    measured.totalMs = double(watch.elapsedMs());
    measured.longestGapMs = double(watch.longestGapMs());
    return measured;
}

void report(benchmark::State &state, const std::function<QCoro::Task<>(WorkspaceWindowState &)> &work,
            const QString &exportPath = QString())
{
    project().db->close();
    std::vector<double> gaps, totals;
    int highest = -1;
    for (auto _ : state) {
        const Measured measured = measure(work, exportPath);
        gaps.push_back(measured.longestGapMs);
        totals.push_back(measured.totalMs);
        highest = std::max(highest, measured.highestPermille);
        state.SetIterationTime(measured.totalMs / 1000.0);
    }
    state.counters["longest_gap_p50_ms"] = bench::percentile(gaps, 0.5);
    state.counters["longest_gap_max_ms"] = bench::percentile(gaps, 1.0);
    state.counters["total_max_ms"] = bench::percentile(totals, 1.0);
    state.counters["highest_progress_permille"] = highest;
}

void BM_PdfExportFromWindow(benchmark::State &state)
{
    QTemporaryDir out;
    const QString path = QDir(out.path()).filePath(QStringLiteral("book.pdf"));
    report(
        state,
        [](WorkspaceWindowState &window) { return window.controllers().exportCommands().exportPublication(ManuscriptExportFormat::pdf); },
        path);
    if (!QFile::exists(path))
        state.SkipWithError("no PDF was written");
}
BENCHMARK(BM_PdfExportFromWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(zembra::bench::iterations(3));

void BM_CheckFromWindow(benchmark::State &state)
{
    report(state, [](WorkspaceWindowState &window) -> QCoro::Task<> {
        co_await window.controllers().exportCommands().showManuscriptCheck();
    });
}
BENCHMARK(BM_CheckFromWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(zembra::bench::iterations(3));

// The editor's saves while another program holds a read transaction on the
// book, as a backup tool does: each save meets the reader and is held back,
// and the window goes on answering. Eight saves a quarter of a second apart,
// then the reader lets go and the last one goes through.
void BM_SavesWhileAnotherProgramReads(benchmark::State &state)
{
    report(state, [](WorkspaceWindowState &window) -> QCoro::Task<> {
        SQLite::Database reader(window.services().projectSession().projectPath()->toStdString(),
                                SQLite::OPEN_READONLY);
        reader.exec("BEGIN");
        reader.execAndGet("SELECT count(*) FROM sqlite_master");
        EditorTextModel &content = window.services().editorController().contentController();
        const std::chrono::milliseconds pause(250);
        for (int save = 0; save < 8; ++save) {
            content.setText(content.text() + QStringLiteral(" more"));
            co_await window.controllers().navigation().saveCurrentNode(false);
            co_await QCoro::sleepFor(pause);
        }
        reader.exec("COMMIT");
        co_await window.controllers().navigation().saveCurrentNode(false);
    });
}
BENCHMARK(BM_SavesWhileAnotherProgramReads)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(zembra::bench::iterations(3));

// The floor the figures above stand on: the same window with nothing to do
// for two seconds, on the machine as loaded as it is.
void BM_IdleWindow(benchmark::State &state)
{
    report(state, [](WorkspaceWindowState &) -> QCoro::Task<> { co_await QCoro::sleepFor(std::chrono::seconds(2)); });
}
BENCHMARK(BM_IdleWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(zembra::bench::iterations(3));

} // namespace
