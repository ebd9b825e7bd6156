// The export road and the book's housekeeping: the manuscript check with its
// findings, the template choice, the full-book preview at A4 and A5, the
// trash, the backup history and the demo picker, over a small sample book.
#include "data/checks/manuscript_validator.h"
#include "data/library/project_backup_service.h"
#include "data/store/project_database.h"
#include "features/editor/full_book_preview_screen.h"
#include "features/editor/manuscript_check_dialog.h"
#include "features/publishing/manuscript_export_template_dialog.h"
#include "features/workspace/demo_book_picker_dialog.h"
#include "features/workspace/manuscript_import_target_dialog.h"
#include "features/workspace/project_backup_manager_dialog.h"
#include "features/workspace/project_trash_dialog.h"
#include "ui_kit/workspace_prompts.h"
#include "sample_media_project.h"
#include "screen_registry.h"

#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QTimer>

namespace zembra::screens {

namespace {

// Builds widgets already filled with sample data and ties each build function to an id and a size
// through a RegisterScreen constant. The check, preview, trash and backup screens start from
// sampleBook, which writes a small project into the context's work directory, and hand that
// database to keepAlive together with the widget. The others fill a report by hand or need no
// project at all. The trash and backup screens swap in a clock of their own while they make their
// data and must take it out again before they return.
struct SampleChapter {
    const char *english;
    const char *russian;
    const char *englishText;
    const char *russianText;
};

// The order counts: sampleBook repeats the entry at index 2 to make a long book, so a chapter put
// before The Storm changes the filler text of both previews.
const SampleChapter sampleChapters[] = {
    {"The Harbour", "Гавань",
     "The boats came in at dawn.  The harbour master utilize his old map , and the gulls circled above the nets...",
     "Лодки вернулись на рассвете.  Начальник порта осуществлять проверку , а чайки кружили над сетями..."},
    {"The Letter", "Письмо",
     "\"Where are you going?\" she asked.\n\nHe did not answer. In order to leave, he had to sell the house.",
     "\"Куда ты идёшь?\" спросила она.\n\nОн не ответил. В целях отъезда ему надо было продать дом."},
    {"The Storm", "Шторм",
     "The storm broke at midnight. Rain hammered the shutters and the lighthouse went dark for an hour.",
     "Шторм разразился в полночь. Дождь стучал по ставням, и маяк погас на целый час."},
};

std::shared_ptr<ProjectDatabase> sampleBook(const ScreenContext &context, bool longBook = false)
{
    // The file name is fixed, so two books built with the same workDir point at the same file.
    auto db = std::make_shared<ProjectDatabase>(QDir(context.workDir).filePath(QStringLiteral("sample.zembra")));
    db->initializeProject(context.russian ? QStringLiteral("Маяк на краю света") : QStringLiteral("The Lighthouse"),
                          context.russian ? QStringLiteral("ru") : QStringLiteral("en"));
    for (const SampleChapter &chapter : sampleChapters) {
        const qint64 id = db->createNode(QString::fromUtf8(context.russian ? chapter.russian : chapter.english),
                                         BookNodeType::chapter);
        QString text = QString::fromUtf8(context.russian ? chapter.russianText : chapter.englishText);
        // Forty more paragraphs go into each of the three chapters, 120 in all, so The Storm ends
        // up holding its own text 41 times.
        if (longBook) {
            for (int i = 0; i < 40; ++i)
                text += QStringLiteral("\n\n") + QString::fromUtf8(context.russian ? sampleChapters[2].russianText
                                                                                   : sampleChapters[2].englishText);
        }
        db->createVersion(text, QStringLiteral("Draft 1"), id);
    }
    return db;
}

// Waits for the preview's build, so the picture shows pages, not a spinner.
void waitForPreview(FullBookPreviewScreen *screen)
{
    // The build functions return a finished widget synchronously, so a nested event loop lets the
    // preview go on working while this function blocks.
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    QTimer poll;
    // An error ends the wait just as a ready viewer does; without that, a failed build would hold
    // the screen for the whole time limit. The lambda refers to locals, which is sound because the
    // timer is itself a local and dies before the loop.
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (!screen->loading() && !screen->completing() && (screen->error() || screen->viewerReady()))
            loop.quit();
    });
    // When the limit runs out first, the function returns in the same way as on success, so
    // callers can't tell the two apart. The first look at the screen comes after 20 ms, even if it
    // is ready at once.
    limit.start(int(kReadyBoundMs));
    poll.start(20);
    loop.exec();
}

class NoPrompts : public WorkspacePrompts
{
public:
    // Answers each question at once with no choice, so nothing waits for a user while a picture is
    // made.
    QCoro::Task<std::optional<int>> choose(UiText, UiText, std::vector<PromptAction>) override { co_return std::nullopt; }
};

// Kept at namespace scope because the dialogs that receive it live on after their build function
// has returned.
NoPrompts noPrompts;

QWidget *buildCheckDialog(const ScreenContext &context)
{
    const auto db = sampleBook(context);
    auto *dialog = new ManuscriptCheckDialog(ManuscriptValidator::check(*db), true);
    // The local shared pointer ends with this function while the dialog lives on, hence the
    // handover of the database along with it.
    keepAlive(dialog, db);
    return dialog;
}

// Identical content to buildCheckDialog; the narrowness comes only from the 900 pixel width given
// at registration.
QWidget *buildCheckDialogNarrow(const ScreenContext &context)
{
    return buildCheckDialog(context);
}

QWidget *buildCheckDialogEmpty(const ScreenContext &)
{
    // The list of issues stays as the report's default leaves it; only the totals and the language
    // are set, and no project is opened.
    ManuscriptCheckReport report;
    report.sectionCount = 12;
    report.wordCount = 48210;
    report.languageCode = QStringLiteral("en-GB");
    return new ManuscriptCheckDialog(report, false);
}

// A suggestion of a single space: the row and the context pane mark it.
QWidget *buildCheckDialogSpace(const ScreenContext &)
{
    ManuscriptCheckReport report;
    report.sectionCount = 3;
    report.wordCount = 2140;
    report.languageCode = QStringLiteral("en-GB");
    ManuscriptIssue issue;
    issue.severity = ManuscriptIssueSeverity::info;
    issue.category = EditorialIssueCategory::typography;
    issue.message = QStringLiteral("Several spaces in a row.");
    issue.nodeId = 4;
    issue.nodeTitle = QStringLiteral("The lamp room");
    issue.versionId = 40;
    // Offset, length and matched text have to agree. In the excerpt "The keeper" takes positions 0
    // to 9, so offset 10 with length 2 covers exactly the two spaces, which the suggestion
    // replaces with one.
    issue.offset = 10;
    issue.length = 2;
    issue.matchedText = QStringLiteral("  ");
    issue.excerpt = QStringLiteral("The keeper  returned before the storm.");
    issue.suggestions = {QStringLiteral(" ")};
    report.issues = {issue};
    return new ManuscriptCheckDialog(report, false);
}

QWidget *buildTemplateDialog(const ScreenContext &)
{
    return new ManuscriptExportTemplateDialog(ManuscriptExportFormat::epub);
}

QWidget *buildPreview(const ScreenContext &context, ManuscriptPageSize pageSize)
{
    const auto db = sampleBook(context, true);
    // The screen gets the path of the project, not the open database object, so the book must be
    // fully written before this line.
    auto *screen = new FullBookPreviewScreen(db->path(), std::nullopt);
    waitForPreview(screen);
    // A4 is taken as the size a new screen starts with: the A4 picture never sets it, and a
    // different starting size would show up there unnoticed. A5 is built twice, first at the
    // starting size and then after the change.
    if (pageSize != ManuscriptPageSize::a4) {
        screen->changePageSize(pageSize);
        // The earlier wait covered only the pages of the first size, so the change needs a wait of
        // its own.
        waitForPreview(screen);
    }
    keepAlive(screen, db);
    return screen;
}

QWidget *buildPreviewA4(const ScreenContext &context)
{
    return buildPreview(context, ManuscriptPageSize::a4);
}

QWidget *buildPreviewA5(const ScreenContext &context)
{
    return buildPreview(context, ManuscriptPageSize::a5);
}

QWidget *buildTrashDialog(const ScreenContext &context)
{
    const auto db = sampleBook(context);
    // Read before the part is created, so the part can't be in the list and at(1) is a different
    // node from the one trashed first. With fewer than two nodes at(1) throws.
    const std::vector<BookNode> nodes = db->listNodes();
    const qint64 part = db->createNode(context.russian ? QStringLiteral("Часть вторая") : QStringLiteral("Part Two"),
                                       BookNodeType::part);
    // Trashed at fixed times five minutes apart: the rows show the time to
    // the minute, newest first, and two pictures of the screen built a
    // minute apart (or with both trashed in one millisecond, which orders
    // them by their ids) would differ there.
    qint64 trashedAt = QDateTime(QDate(2025, 3, 5), QTime(9, 7)).toMSecsSinceEpoch();
    // The lambda reads trashedAt by reference, so raising the variable moves the clock: the part
    // is trashed at 09:07 and the chapter at 09:12.
    db->setClock([&trashedAt] { return trashedAt; });
    db->trashNode(part);
    trashedAt += 5 * 60 * 1000;
    db->trashNode(nodes.at(1).id);
    // The database outlives this function but trashedAt does not, so the clock must be dropped
    // before the return.
    db->setClock({});
    auto *dialog = new ProjectTrashDialog(db, {}, noPrompts);
    keepAlive(dialog, db);
    return dialog;
}

QWidget *buildBackupDialog(const ScreenContext &context)
{
    const auto db = sampleBook(context);
    // Static because the dialog is given the service and is still in use after the return; each
    // call of this function shares the one instance.
    static ProjectBackupService service;
    qint64 now = QDateTime(QDate(2025, 3, 5), QTime(9, 7)).toMSecsSinceEpoch();
    service.setClock([&now] { return now; });
    for (const char *reason : {"opened", "automatic", "manual", "before_permanent_delete", "after_import"}) {
        service.createBackup(*db, QString::fromLatin1(reason));
        // Spaces the five backups 37 minutes apart: 09:07, 09:44, 10:21, 10:58 and 11:35.
        now += 37 * 60 * 1000;
    }
    // The static service would otherwise keep a clock that refers to a local variable which is
    // gone.
    service.setClock({});
    auto *dialog = new ProjectBackupManagerDialog(db, service, noPrompts);
    keepAlive(dialog, db);
    return dialog;
}

QWidget *buildDemoPicker(const ScreenContext &context)
{
    return new DemoBookPickerDialog(bundledDemos(context.russian));
}

QWidget *buildImportTarget(const ScreenContext &)
{
    return new ManuscriptImportTargetDialog(false);
}

// These constants are constructed during static initialization and pass on only the address of a
// build function.
const RegisterScreen checkScreen{{QStringLiteral("manuscript_check"), {1200, 760}, &buildCheckDialog}};
const RegisterScreen checkNarrowScreen{{QStringLiteral("manuscript_check_narrow"), {900, 760}, &buildCheckDialogNarrow}};
const RegisterScreen checkEmptyScreen{{QStringLiteral("manuscript_check_empty"), {900, 560}, &buildCheckDialogEmpty}};
const RegisterScreen checkSpaceScreen{{QStringLiteral("manuscript_check_space_suggestion"), {1200, 560}, &buildCheckDialogSpace}};
const RegisterScreen templateScreen{{QStringLiteral("export_template_dialog"), {620, 0}, &buildTemplateDialog}};
// The picture waits for the page shown to be drawn at its final size.
bool previewPageShown(QWidget *widget)
{
    // The cast is unchecked and holds only because this test is registered solely for screens
    // whose build function returns a FullBookPreviewScreen.
    return static_cast<FullBookPreviewScreen *>(widget)->pageShown();
}

// Two waits work together here: waitForPreview ends before the widget is handed over, while
// previewPageShown can be asked only once the widget exists.
const RegisterScreen previewA4Screen{
    {QStringLiteral("full_book_preview_a4"), {1200, 860}, &buildPreviewA4, false, &previewPageShown}};
const RegisterScreen previewA5Screen{
    {QStringLiteral("full_book_preview_a5"), {1200, 860}, &buildPreviewA5, false, &previewPageShown}};
const RegisterScreen trashScreen{{QStringLiteral("trash_dialog"), {680, 0}, &buildTrashDialog}};
const RegisterScreen backupScreen{{QStringLiteral("backup_history_dialog"), {680, 0}, &buildBackupDialog}};
const RegisterScreen demoScreen{{QStringLiteral("demo_book_picker"), {380, 0}, &buildDemoPicker}};
const RegisterScreen importTargetScreen{{QStringLiteral("import_target_dialog"), {440, 0}, &buildImportTarget}};

} // namespace

} // namespace zembra::screens
