// The real window in a process of its own, ended by SIGTERM while it works:
// while the full-book preview of a long book lays out its pages, while a PDF
// export runs, while a DOCX or EPUB export is held halfway through its
// sections, and with the continuous editor open after typing in two of its
// sections. Each time the program saves, ends with status 0, and leaves
// nothing running that reaches the application once it has gone: no crash,
// no sanitizer report, no warning of the font database. The child ends as the
// program's main does, the application object going after the window; the
// file is read afterwards with a connection of the test's own.
#include "app_delegate.h"
#include "main_window.h"
#include "real_app_profile.h"
#include "termination_signals.h"

#include "app/app_entry.h"
#include "book_generator.h"
#include "data/store/project_database.h"
#include "features/editor/companion_commands.h"
#include "features/editor/continuous_editor_screen.h"
#include "features/editor/full_book_preview_screen.h"
#include "features/editor/visual/manuscript_visual_editor.h"
#include "features/workspace/workspace_controllers.h"
#include "features/workspace/workspace_services.h"
#include "features/workspace/workspace_window_state.h"
#include "features/workspace/zembra_home.h"
#include "jobs/background_job_gate.h"
#include "session/command_registry.h"
#include "session/project_session_controller.h"
#include "session/workspace_command_ids.h"
#include "support/child_role.h"
#include "support/event_wait.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QProcess>
#include <QProgressBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <optional>

using namespace zembra;

namespace {

const QString workingRole = QStringLiteral("work-until-terminated");
const QString previewMode = QStringLiteral("preview");
const QString exportMode = QStringLiteral("export");
const QString docxMode = QStringLiteral("export-docx");
const QString epubMode = QStringLiteral("export-epub");
const QString continuousMode = QStringLiteral("continuous");

// Typed into the two scenes of the continuous editor.
const QString firstTyped = QStringLiteral(" lantern");
const QString secondTyped = QStringLiteral(" harbour");

void report(const char *line)
{
    std::printf("%s\n", line);
    std::fflush(stdout);
}

// Clicks the button of that name in the widget, if it is there.
bool clickButton(QWidget *widget, const QString &name)
{
    auto *button = widget->findChild<QAbstractButton *>(name);
    if (!button || !button->isEnabled())
        return false;
    button->click();
    return true;
}

// One turn of the child's driver: starts the work of its mode, answers the
// dialogs on the way and reports "working" (once) when the work is under
// way. Answers true once it has reported.
class Driver
{
public:
    Driver(MainWindow *window, ZembraHome *home, QString mode, QString argument)
        : _window(window), _home(home), _mode(std::move(mode)), _argument(std::move(argument))
    {
    }

    void start()
    {
        WorkspaceWindowState &state = _home->state();
        if (_mode == previewMode) {
            state.commands().run(QString::fromLatin1(command_ids::showFullBookPreview));
        } else if (_mode == exportMode) {
            state.commands().run(QString::fromLatin1(command_ids::exportPdf));
        } else if (_mode == docxMode) {
            state.commands().run(QString::fromLatin1(command_ids::exportDocx));
        } else if (_mode == epubMode) {
            state.commands().run(QString::fromLatin1(command_ids::exportEpub));
        } else {
            state.run(state.controllers().companions().showContinuousEditor(_argument.toLongLong()));
        }
    }

    bool step()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (_mode == previewMode) {
            // The book is read (its title shown) and its pages are being laid
            // out: the first batch, or the whole book after it.
            auto *preview = qobject_cast<FullBookPreviewScreen *>(modal);
            return preview && preview->title() != QStringLiteral("Full book preview")
                   && (preview->loading() || preview->completing());
        }
        if (_mode == exportMode || _mode == docxMode || _mode == epubMode) {
            const bool held = _mode != exportMode;
            if (modal && modal->objectName() == QStringLiteral("manuscriptCheckDialog")) {
                clickButton(modal, QStringLiteral("checkDialogContinue"));
                return false;
            }
            if (modal && modal->objectName() == QStringLiteral("manuscriptExportTemplateDialog")) {
                clickButton(modal, QStringLiteral("templateExport"));
                return false;
            }
            if (auto *panel = qobject_cast<QFileDialog *>(modal)) {
                // The export's job, started next, waits halfway through the
                // book's sections (the reading is its first fifth).
                if (held && !_gate)
                    _gate.emplace(0.5);
                panel->selectFile(_argument);
                static_cast<QDialog *>(panel)->accept(); // the panel's own accept, as its Save button
                return false;
            }
            if (held)
                return _gate && _gate->waiting() == 1;
            // The book is read (a fifth of the bar) and the PDF is being
            // laid out.
            auto *bar = _window->findChild<QProgressBar *>(QStringLiteral("WorkspaceBusyIndicator"));
            return !modal && bar && bar->isVisible() && bar->maximum() == 1000 && bar->value() >= 200
                   && bar->value() < 980;
        }
        auto *page = qobject_cast<ContinuousEditorScreen *>(modal);
        if (!page || page->sectionCount() != 3)
            return false;
        page->buildVisibleSections();
        for (std::size_t index : {std::size_t(1), std::size_t(2)}) {
            const ContinuousSection &section = page->section(index);
            if (!section.block || !section.block->isBuilt() || !section.block->editorField())
                return false;
        }
        for (std::size_t index : {std::size_t(1), std::size_t(2)}) {
            ManuscriptVisualEditor *editor = page->section(index).block->editorField();
            editor->setFocus();
            editor->moveCursor(QTextCursor::End);
            QTest::keyClicks(editor, index == 1 ? firstTyped : secondTyped);
        }
        return true;
    }

private:
    MainWindow *_window;
    ZembraHome *_home;
    QString _mode;
    QString _argument;
    std::optional<BackgroundJobGate> _gate;
};

// The child: the host window with the App and the termination signals as the
// program installs them, the book of the first argument open. It starts the
// work of its mode (the arguments: book, library folder, settings folder,
// mode, and the export's destination or the continuous editor's node) and
// reports "working" once it is under way; the test then sends SIGTERM. The
// window and the signals go before the function returns, as in main.
int workUntilTerminated(const QStringList &arguments)
{
    if (arguments.size() != 5)
        return 2;
    test::ChildProgram program(arguments);
    if (!program.launch())
        return 4;
    MainWindow *window = program.window();

    ZembraHome *home = nullptr;
    const bool opened = test::waitUntil(
        [&] {
            home = window->findChild<ZembraHome *>();
            return home && !home->showsLoader() && home->state().services().projectSession().hasProject();
        },
        120000);
    if (!opened)
        return 5;

    // The font database takes faces on the interface thread only (a layout
    // on a pool thread finds them there): a change anywhere else is a fault.
    // The application's end changes it once more, from a destructor that has
    // left only the core application: no cast to the widgets' application.
    QObject::connect(qApp, &QGuiApplication::fontDatabaseChanged, [] {
        if (QThread::currentThread() != QCoreApplication::instance()->thread())
            std::fprintf(stderr, "font database changed off the interface thread\n");
    });
    Driver driver(window, home, arguments[3], arguments[4]);
    QTimer ticks;
    ticks.setInterval(20);
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        if (driver.step()) {
            ticks.stop();
            report("working");
        }
    });
    ticks.start();
    QTimer::singleShot(0, window, [&driver] { driver.start(); });
    const int code = QApplication::exec();
    ticks.stop();
    std::printf("quit %d\n", code);
    std::fflush(stdout);
    return code;
}

const bool registered =
    test::registerChildRole(workingRole, workUntilTerminated, test::ChildEnding::applicationFirst);

// How one run of the child ended.
struct Ending
{
    bool working = false;  // it reported its work under way
    bool finished = false; // it ended by itself after the signal
    QProcess::ExitStatus status = QProcess::NormalExit;
    int code = -1;
    QString output;
    QString errors;
};

// Starts the child in the folder, sends SIGTERM once it works and waits for
// its end; a child that does not end after a generous bound is killed.
Ending terminateWhileWorking(const QString &folder, const QString &book, const QString &mode, const QString &argument)
{
    QProcess child;
    const QDir dir(folder);
    test::startChildInFolder(child, folder, workingRole,
                             {book, dir.filePath(QStringLiteral("library")), dir.filePath(QStringLiteral("settings")), mode,
                              argument},
                             QProcess::SeparateChannels);
    Ending ending;
    if (!child.waitForStarted(10000))
        return ending;
    QObject::connect(&child, &QProcess::readyReadStandardOutput,
                     [&] { ending.output += QString::fromUtf8(child.readAllStandardOutput()); });
    QObject::connect(&child, &QProcess::readyReadStandardError,
                     [&] { ending.errors += QString::fromUtf8(child.readAllStandardError()); });
    ending.working = test::waitUntil(
        [&] { return ending.output.contains(QStringLiteral("working")) || child.state() == QProcess::NotRunning; },
        300000)
                     && ending.output.contains(QStringLiteral("working"));
    if (ending.working && child.state() == QProcess::Running)
        ::kill(pid_t(child.processId()), SIGTERM);
    // A hang guard only: the child ends within seconds once it may.
    ending.finished = ending.working && child.waitForFinished(180000);
    if (child.state() != QProcess::NotRunning) {
        child.kill();
        child.waitForFinished(10000);
    }
    ending.output += QString::fromUtf8(child.readAllStandardOutput());
    ending.errors += QString::fromUtf8(child.readAllStandardError());
    ending.status = child.exitStatus();
    ending.code = child.exitCode();
    return ending;
}

// What the program must never leave on its standard error at its end.
QStringList faultsIn(const QString &errors)
{
    QStringList faults;
    for (const char *sign : {"QFontDatabase", "font database changed", "AddressSanitizer", "LeakSanitizer", "UndefinedBehaviorSanitizer",
                             "runtime error:", "qFatal", "Segmentation fault"}) {
        if (errors.contains(QLatin1String(sign)))
            faults << QString::fromLatin1(sign);
    }
    return faults;
}

void expectCleanEnd(const Ending &ending)
{
    ASSERT_TRUE(ending.working) << "the child never began its work: " << qPrintable(ending.output)
                                << qPrintable(ending.errors);
    EXPECT_TRUE(ending.finished) << "the child did not end after SIGTERM: " << qPrintable(ending.output);
    EXPECT_EQ(ending.status, QProcess::NormalExit) << qPrintable(ending.errors.right(4000));
    EXPECT_EQ(ending.code, 0) << qPrintable(ending.output) << qPrintable(ending.errors.right(4000));
    EXPECT_TRUE(faultsIn(ending.errors).isEmpty())
        << qPrintable(faultsIn(ending.errors).join(u' ')) << "\n" << qPrintable(ending.errors.right(4000));
}

QString integrityOf(const QString &path)
{
    SQLite::Database db(path.toStdString(), SQLite::OPEN_READONLY);
    db.setBusyTimeout(5000);
    return QString::fromStdString(db.execAndGet("PRAGMA integrity_check").getString());
}

// A long book whose chapters run on without a page break: its PDF is one
// long piece of layout of some seconds, with no natural pause in it. The
// same book serves every run; the runs only read it.
class TerminationDuringWork : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        bookFolder = new QTemporaryDir;
        bench::BookOptions options;
        options.chapters = 12;
        options.scenesPerChapter = 8;
        options.totalWords = 120'000;
        ProjectDatabase db(bookFolder->filePath(QStringLiteral("long.zembra")));
        const bench::GeneratedBook book = bench::generateBook(db, options);
        for (const qint64 chapter : book.chapterIds)
            db.updateNode(chapter, {.startOnNewPage = false});
        db.close();
    }
    static void TearDownTestSuite()
    {
        delete bookFolder;
        bookFolder = nullptr;
    }
    static QString longBook() { return bookFolder->filePath(QStringLiteral("long.zembra")); }

    // A few runs each: the fault this guards against showed in about half of
    // the runs, and every run lays out a long book under the sanitizers.
    static constexpr int runs = 3;

    static QTemporaryDir *bookFolder;
};

QTemporaryDir *TerminationDuringWork::bookFolder = nullptr;

} // namespace

TEST_F(TerminationDuringWork, SigtermWhileTheFullBookPreviewLaysOutPagesEndsTheProgramCleanly)
{
    ASSERT_TRUE(registered);
    for (int run = 1; run <= runs; ++run) {
        SCOPED_TRACE(run);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        expectCleanEnd(terminateWhileWorking(dir.path(), longBook(), previewMode, QString()));
        EXPECT_EQ(integrityOf(longBook()), QStringLiteral("ok"));
    }
}

TEST_F(TerminationDuringWork, SigtermWhileAPdfExportRunsEndsTheProgramCleanlyAndWritesNoPartOfTheFile)
{
    ASSERT_TRUE(registered);
    for (int run = 1; run <= runs; ++run) {
        SCOPED_TRACE(run);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString out = dir.filePath(QStringLiteral("exports/long.pdf"));
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("exports")));
        expectCleanEnd(terminateWhileWorking(dir.path(), longBook(), exportMode, out));
        EXPECT_EQ(integrityOf(longBook()), QStringLiteral("ok"));
        // The stopped export leaves no part of a file behind: nothing, or,
        // when the signal came after the last page, the whole file.
        const QDir exports(dir.filePath(QStringLiteral("exports")));
        const QStringList written = exports.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        EXPECT_TRUE(written.isEmpty() || written == QStringList{QStringLiteral("long.pdf")})
            << qPrintable(written.join(u' '));
        if (!written.isEmpty()) {
            QFile pdf(out);
            ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
            EXPECT_TRUE(pdf.readAll().trimmed().endsWith("%%EOF"));
        }
    }
}

TEST_F(TerminationDuringWork, SigtermWhileADocxOrEpubExportBuildsItsSectionsStopsTheBuildAndWritesNothing)
{
    ASSERT_TRUE(registered);
    for (const auto &[mode, name] : {std::pair{docxMode, QStringLiteral("long.docx")},
                                     std::pair{epubMode, QStringLiteral("long.epub")}}) {
        SCOPED_TRACE(qPrintable(mode));
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("exports")));
        // The signal comes while the job is held halfway through the
        // sections: the build stops at the next one, so no file is written.
        expectCleanEnd(terminateWhileWorking(dir.path(), longBook(), mode, dir.filePath(QStringLiteral("exports/")) + name));
        EXPECT_EQ(integrityOf(longBook()), QStringLiteral("ok"));
        const QDir exports(dir.filePath(QStringLiteral("exports")));
        EXPECT_EQ(exports.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    }
}

TEST(TerminationWithContinuousEditor, SigtermAfterTypingInTwoSectionsSavesBothAndEndsTheProgram)
{
    ASSERT_TRUE(registered);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString book = dir.filePath(QStringLiteral("book.zembra"));
    qint64 chapter = 0;
    {
        ProjectDatabase db(book);
        db.initializeProject(QStringLiteral("Book"), QStringLiteral("en"));
        chapter = db.createNode(QStringLiteral("Chapter"), BookNodeType::chapter);
        db.createVersion(QStringLiteral("The chapter opens."), QStringLiteral("Draft 1"), chapter);
        for (const char *scene : {"Scene one", "Scene two"}) {
            const qint64 id = db.createNode(QString::fromLatin1(scene), BookNodeType::scene, {.parentId = chapter});
            db.createVersion(QStringLiteral("Text of ") + QString::fromLatin1(scene) + u'.', QStringLiteral("Draft 1"),
                             id);
        }
        db.close();
    }

    const Ending ending = terminateWhileWorking(dir.path(), book, continuousMode, QString::number(chapter));
    expectCleanEnd(ending);

    SQLite::Database db(book.toStdString(), SQLite::OPEN_READONLY);
    db.setBusyTimeout(5000);
    SQLite::Statement query(db, "SELECT n.title, v.content FROM node_versions v JOIN book_nodes n ON n.id = v.node_id "
                                "WHERE v.is_current = 1 AND n.title LIKE 'Scene %' ORDER BY n.title");
    QStringList stored;
    while (query.executeStep())
        stored << QString::fromStdString(query.getColumn(0).getString()) + u'|'
                      + QString::fromStdString(query.getColumn(1).getString());
    EXPECT_EQ(stored, (QStringList{QStringLiteral("Scene one|Text of Scene one.") + firstTyped,
                                   QStringLiteral("Scene two|Text of Scene two.") + secondTyped}));
}
