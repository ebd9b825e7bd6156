// The analytics mode over a small book: each report tab, the saved AI
// reports, the calculation settings dialog and a failed analysis.
#include "data/analytics/ai_audience_analysis_service.h"
#include "data/analytics/ai_audience_report_repository.h"
#include "data/store/project_database.h"
#include "features/analytics/ai_audience_workspace.h"
#include "features/analytics/analytics_settings_dialog.h"
#include "features/analytics/book_analytics_workspace.h"
#include "sample_media_project.h"
#include "screen_registry.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QScopeGuard>

namespace zembra::screens {

namespace {

struct SampleScene {
    const char *english;
    const char *russian;
    BookNodeStatus status;
    const char *textEnglish;
    const char *textRussian;
};

// The order matters for the first row, whose scene is linked to Anna below, and the only
// needsRevision row is the one that gets comments. The storm is named in the first three texts in
// both languages and is also the title of a plot thread; the garden scene is a single sentence
// without it.
const SampleScene sampleScenes[] = {
    {"The harbour at dawn", "Гавань на рассвете", BookNodeStatus::ready,
     "The boats came in before the storm, one by one, their lamps still lit. The harbour was very quiet.\n\n"
     "— Where are the boats? asked Anna.\n\nThe harbour master just looked at the sea. The storm was coming.",
     "Лодки возвращались до шторма, одна за другой, с ещё горящими фонарями. В гавани было очень тихо.\n\n"
     "— Где лодки? — спросила Анна.\n\nНачальник гавани просто смотрел на море. Шторм приближался."},
    {"Anna's letter", "Письмо Анны", BookNodeStatus::needsRevision,
     "Dear Martin, I write to you from the lighthouse, where the storm has kept us!!! The lighthouse is very "
     "old and the storm is very loud.",
     "Дорогой Мартин, пишу тебе с маяка, где нас задержал шторм!!! Маяк очень старый, а шторм очень громкий."},
    {"The storm", "Шторм", BookNodeStatus::drafting,
     "Rain hammered the windows all night and nobody in the house slept. The storm broke the old boats.",
     "Дождь всю ночь стучал в окна, и никто в доме не спал. Шторм разбил старые лодки."},
    {"The garden", "Сад", BookNodeStatus::planned, "In June the garden was full again.", "В июне сад снова был полон."},
};

std::shared_ptr<ProjectDatabase> sampleAnalyticsBook(const ScreenContext &context, bool withReports)
{
    auto db = std::make_shared<ProjectDatabase>(QDir(context.workDir).filePath(QStringLiteral("analytics.zembra")));
    const bool ru = context.russian;
    db->initializeProject(ru ? QStringLiteral("Маяк") : QStringLiteral("The Lighthouse"),
                          ru ? QStringLiteral("ru") : QStringLiteral("en"));
    const qint64 chapter = db->createNode(ru ? QStringLiteral("Часть первая") : QStringLiteral("Part one"),
                                          BookNodeType::chapter);
    std::vector<qint64> scenes;
    for (const SampleScene &scene : sampleScenes) {
        CreateNodeOptions options;
        options.parentId = chapter;
        options.status = scene.status;
        const qint64 id = db->createNode(QString::fromUtf8(ru ? scene.russian : scene.english), BookNodeType::scene,
                                         options);
        // The text belongs to a version of the scene, and the comments below hang on that version,
        // so its id is kept apart from the id of the node.
        const qint64 version =
            db->createVersion(QString::fromUtf8(ru ? scene.textRussian : scene.textEnglish), QStringLiteral("Draft 1"),
                              id);
        if (scene.status == BookNodeStatus::needsRevision) {
            db->createVersionComment(version, ru ? QStringLiteral("Сократить") : QStringLiteral("Shorten"));
            db->createVersionComment(version, ru ? QStringLiteral("Проверить даты") : QStringLiteral("Check the dates"));
        }
        scenes.push_back(id);
    }
    const qint64 anna =
        db->createPlanningItem(PlanningItemType::character, ru ? QStringLiteral("Анна") : QStringLiteral("Anna"),
                               std::nullopt);
    db->createPlanningItem(PlanningItemType::character, ru ? QStringLiteral("Мартин") : QStringLiteral("Martin"),
                           std::nullopt);
    db->createPlanningItem(PlanningItemType::plotThread, ru ? QStringLiteral("Шторм") : QStringLiteral("The storm"),
                           std::nullopt);
    // Only Anna is linked, and only to the first scene: Martin, whom the letter names, and the
    // plot thread stay without links.
    db->setPlanningItemLinked(scenes[0], anna, true);
    if (withReports) {
        // Saved at a fixed time: the cards show it to the minute, and two
        // pictures of the screen built a minute apart would differ there.
        const qint64 savedAt = QDateTime(QDate(2025, 3, 14), QTime(10, 30)).toMSecsSinceEpoch();
        db->setClock([savedAt]() { return savedAt; });
        // Hands the database an empty clock when the block ends, also if one of the calls throws.
        // Without it the database, which outlives this block, would keep the fixed time for
        // whatever is saved later.
        const auto realTime = qScopeGuard([&db]() { db->setClock({}); });
        AiAudienceReportRepository reports(*db);
        // Read from the database only now, when the scenes, comments and planning items are
        // stored; taken earlier, the source would describe an unfinished book.
        const AiAudienceSource source = AiAudienceAnalysisService::prepareSource(*db);
        AiAudienceAnalysisResult result;
        result.report.summary = ru ? QStringLiteral("Камерная история о шторме.") : QStringLiteral("A quiet storm.");
        result.report.positioning = ru ? QStringLiteral("Для читателей камерной прозы.")
                                       : QStringLiteral("For readers of quiet literary fiction.");
        result.totalTokens = 12840;
        reports.save(AiAnalysisKind::audience, AudienceDocumentKind::fiction, QString(), QString(), result,
                     AiSettings(), source);
        // The same result is saved twice under two kinds: the audience report with a token count,
        // the basic review without one.
        result.totalTokens.reset();
        reports.save(AiAnalysisKind::basicReview, AudienceDocumentKind::fiction, QString(), QString(), result,
                     AiSettings(), source);
    }
    return db;
}

// Waits for the analysis.
void waitForAnalysis(BookAnalyticsWorkspace *workspace)
{
    QElapsedTimer waited;
    waited.start();
    // Bounded, so an analysis that never ends cannot hang the run: after kReadyBoundMs the
    // workspace is used as it stands, still loading. processEvents() returns early when nothing is
    // pending, so the 20 ms are an upper limit for one turn, not a pause.
    while (workspace->loading() && waited.elapsed() < kReadyBoundMs)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    // Delivers what was queued just as loading ended, before the caller goes on with the widgets.
    QApplication::processEvents();
}

QWidget *tab(const ScreenContext &context, int shown, bool withReports = false)
{
    const auto project = sampleAnalyticsBook(context, withReports);
    auto *workspace = new BookAnalyticsWorkspace({project, [](qint64) {}, std::nullopt, [] {}});
    workspace->selectTab(shown);
    waitForAnalysis(workspace);
    // The shown page whole, not only the parts built so far.
    workspace->page(shown);
    // Done whichever tab is shown, not only for the AI one, so a picture is not taken while the AI
    // page is loading, within the same time limit. If the page is null or of another type, the
    // cast gives null and the wait is skipped.
    if (auto *audience = qobject_cast<AiAudienceWorkspace *>(workspace->page(BookAnalyticsWorkspace::aiTab))) {
        QElapsedTimer waited;
        waited.start();
        while (audience->loading() && waited.elapsed() < kReadyBoundMs)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        QApplication::processEvents();
    }
    // The local pointer ends with this function, so the project is tied to the workspace that the
    // caller gets.
    keepAlive(workspace, project);
    return workspace;
}

QWidget *buildOverview(const ScreenContext &context)
{
    return tab(context, BookAnalyticsWorkspace::overviewTab);
}
QWidget *buildText(const ScreenContext &context)
{
    return tab(context, BookAnalyticsWorkspace::textTab);
}
QWidget *buildStructure(const ScreenContext &context)
{
    return tab(context, BookAnalyticsWorkspace::structureTab);
}
QWidget *buildStory(const ScreenContext &context)
{
    return tab(context, BookAnalyticsWorkspace::storyTab);
}
QWidget *buildChecks(const ScreenContext &context)
{
    return tab(context, BookAnalyticsWorkspace::checksTab);
}
QWidget *buildAiReports(const ScreenContext &context)
{
    return tab(context, BookAnalyticsWorkspace::aiTab, true);
}
// The same tab as in buildAiReports(), but over a book without saved reports, since withReports
// defaults to false.
QWidget *buildAiEmpty(const ScreenContext &context)
{
    return tab(context, BookAnalyticsWorkspace::aiTab);
}

QWidget *buildFailed(const ScreenContext &context)
{
    const QString path = QDir(context.workDir).filePath(QStringLiteral("broken.zembra"));
    QFile garbage(path);
    if (garbage.open(QIODevice::WriteOnly))
        garbage.write("not a project");
    // Closed before the database is given the path, so the bytes are in the file by then and not
    // in the buffer of this object.
    garbage.close();
    // initializeProject() is not called, unlike for the sample book. Nothing here catches
    // exceptions: the screen depends on the constructor accepting the path and on the failure
    // appearing in the analysis.
    const auto project = std::make_shared<ProjectDatabase>(path);
    auto *workspace = new BookAnalyticsWorkspace({project, [](qint64) {}, std::nullopt, [] {}});
    waitForAnalysis(workspace);
    keepAlive(workspace, project);
    return workspace;
}

// Needs no project and no wait: the dialog is given a default-constructed settings value.
QWidget *buildSettings(const ScreenContext &)
{
    return new AnalyticsSettingsDialog(BookAnalyticsSettings());
}

// Shared by the seven tab screens and defined above them, because objects in one file are
// initialized in the order of their definition.
const QSize tabSize{1100, 720};
const RegisterScreen overviewScreen{{QStringLiteral("analytics_overview"), tabSize, &buildOverview}};
const RegisterScreen textScreen{{QStringLiteral("analytics_text"), tabSize, &buildText}};
const RegisterScreen structureScreen{{QStringLiteral("analytics_structure"), tabSize, &buildStructure}};
const RegisterScreen storyScreen{{QStringLiteral("analytics_story"), tabSize, &buildStory}};
const RegisterScreen checksScreen{{QStringLiteral("analytics_checks"), tabSize, &buildChecks}};
const RegisterScreen aiScreen{{QStringLiteral("analytics_ai_reports"), tabSize, &buildAiReports}};
const RegisterScreen aiEmptyScreen{{QStringLiteral("analytics_ai_empty"), tabSize, &buildAiEmpty}};
const RegisterScreen failedScreen{{QStringLiteral("analytics_failed"), {900, 500}, &buildFailed}};
// The unnamed namespace keeps this object apart from the settingsScreen of the AI screens; the
// registered names differ as well.
const RegisterScreen settingsScreen{{QStringLiteral("analytics_settings_dialog"), {500, 0}, &buildSettings}};

} // namespace

} // namespace zembra::screens
