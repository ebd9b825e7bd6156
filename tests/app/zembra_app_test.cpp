// The whole App on the offscreen platform with a library folder of its own:
// the first start from the welcome slides to writing in the user guide.
#include "app/zembra_app.h"
#include "app/theme_cross_fade.h"

#include "data/library/database_location.h"
#include "data/library/library_database.h"
#include "data/store/project_database.h"
#include "features/editor/editor_pane.h"
#include "features/editor/editor_text_model.h"
#include "features/editor/visual/manuscript_visual_editor.h"
#include "features/onboarding/welcome_onboarding_screen.h"
#include "features/structure/book_structure_pane.h"
#include "features/structure/structure_tree_model.h"
#include "features/structure/structure_tree_view.h"
#include "features/workspace/library_pane.h"
#include "features/workspace/workspace_rail.h"
#include "features/workspace/zembra_home.h"
#include "features/workspace/zembra_workspace_body.h"
#include "l10n/icon_button.h"
#include "l10n/localized_button.h"
#include "platform/channel_messenger.h"
#include "platform/document_channel_client.h"
#include "platform/file_panels.h"
#include "platform/method_channel.h"
#include "ui_kit/message_bar.h"
#include "support/event_wait.h"
#include "theme/app_theme.h"
#include "features/editor/autosave_timer.h"
#include "features/editor/editor_controller.h"
#include "l10n/localized_text.h"
#include "features/editor/editor_text_model.h"
#include "features/workspace/workspace_navigation_controller.h"
#include "features/workspace/workspace_services.h"
#include "session/project_session_controller.h"
#include "session/workspace_navigation_commands.h"
#include "features/update/update_offer_controller.h"
#include "features/workspace/workspace_controllers.h"
#include "features/workspace/workspace_mode_registry.h"
#include "features/workspace/workspace_panes.h"
#include "session/command_registry.h"
#include "session/workspace_save_registry.h"

#include <QDeadlineTimer>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QListWidget>
#include <QPushButton>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QVariantAnimation>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace zembra;
using namespace zembra::test;

namespace {

// What the library holds once every welcome slide has been seen.
const QString kAllSlidesSeen = QStringLiteral("[\"just-write-v1\",\"local-files-v3\",\"privacy-v1\",\"revisions-v1\"]");

// Points the library at the folder, every welcome slide seen there, so that
// the App opens on the workspace.
void useLibraryWithSlidesSeen(const QString &folder)
{
    setDatabaseFolderOverride(folder);
    LibraryDatabase library;
    library.setPreference(QStringLiteral("onboarding.welcome_seen_ids"), kAllSlidesSeen);
}

// The App's document channel linked to a host of the test's, as the
// desktop's host is linked to it; the host answers as its handler says.
struct LinkedDocuments
{
    ChannelMessenger hostSide;
    ChannelMessenger appSide;
    const bool linked = (ChannelMessenger::link(hostSide, appSide), true);
    MethodChannel host{DocumentChannelClient::channelName, &hostSide};
    DocumentChannelClient documents{&appSide};

    // Sets how the host answers, then readies the App's side.
    void initialize(MethodChannel::CallHandler handler)
    {
        host.setMethodCallHandler(std::move(handler));
        awaitTask(documents.initialize());
    }
};

// A host whose launch file is the path.
MethodChannel::CallHandler launchingWith(const QString &path)
{
    return [path](const MethodCall &call) {
        if (call.method == QStringLiteral("takeInitialFile"))
            return MethodResult::success(path);
        return MethodResult::success();
    };
}

// Shows the App at the window tests' size and starts it.
void showAndStart(ZembraApp &app)
{
    app.resize(1400, 900);
    app.show();
    app.start();
}

QString storedText(const QString &path, const QString &title)
{
    ProjectDatabase db(path);
    for (const BookNode &node : db.listNodes()) {
        if (node.title == title) {
            const auto version = db.getCurrentVersion(node.id);
            return version ? version->content : QString();
        }
    }
    return QStringLiteral("<missing>");
}

} // namespace

TEST(ZembraAppStart, FirstStartRunsFromTheWelcomeSlidesToTypingInTheGuideAndKeepsEveryWord)
{
    QTemporaryDir dir;
    setDatabaseFolderOverride(dir.filePath(QStringLiteral("library")));
    DocumentChannelClient documents(nullptr);
    ZembraApp::Config config;
    config.documentBridge = &documents;
    // The built-in user guide in the system's language.
    config.environment.systemLocale = []() { return QLocale(QLocale::English, QLocale::UnitedKingdom); };
    auto app = std::make_unique<ZembraApp>(config);
    app->resize(1400, 900);
    app->show();
    app->start();

    // First start: the four slides; skipping them remembers all four.
    ASSERT_TRUE(app->preferencesLoaded());
    ASSERT_EQ(app->pendingWelcomeSlides().size(), 4u);
    auto *welcome = qobject_cast<WelcomeOnboardingScreen *>(app->welcomeScreen());
    ASSERT_TRUE(welcome);
    QTest::mouseClick(welcome->findChild<LocalizedButton *>(QStringLiteral("WelcomeSkip")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return app->home() != nullptr; }));

    // The user guide opens on its first section with text, in the editor.
    ZembraHome *home = app->home();
    ASSERT_TRUE(waitUntil([&] { return home->state().services().projectSession().selectedNode().has_value(); }));
    EXPECT_EQ(home->state().services().projectSession().metadata()->title, QStringLiteral("Zembra user guide"));
    EXPECT_EQ(home->state().services().projectSession().selectedNode()->title, QStringLiteral("Welcome to Zembra"));
    EXPECT_EQ(home->state().services().projectSession().selectedNode()->id,
              home->state().services().navigationCommands().firstNodeWithTextId());
    EXPECT_FALSE(home->state().services().editorController().contentController().text().isEmpty());
    ASSERT_TRUE(waitUntil([&] { return home->editorPane()->bodyField()->isVisible(); }));
    QTextEdit *body = home->editorPane()->bodyField();
    const QString original = home->state().services().editorController().contentController().text();
    EXPECT_EQ(original, home->state().services().projectSession().currentVersion()->content);
    EXPECT_GT(home->libraryPane()->structurePane()->tree()->structureModel()->nodeCount(), 2);
    const QString guide = *home->state().services().projectSession().projectPath();

    // A pending edit is saved when the user switches to the manuscript board.
    body->setFocus();
    body->moveCursor(QTextCursor::End);
    QTest::keyClicks(body, QStringLiteral(". Typed"));
    EXPECT_FALSE(home->state().services().editorController().isSaved());
    const QString typed = home->state().services().editorController().contentController().text();
    EXPECT_TRUE(typed.contains(QStringLiteral(". Typed")));
    QTest::mouseClick(home->body()->rail()->modeButton(WorkspaceMode::board), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return home->state().workspaceMode() == WorkspaceMode::board; }));
    EXPECT_EQ(storedText(guide, QStringLiteral("Welcome to Zembra")), typed);

    // Back in the editor, words typed just before closing are not lost.
    QTest::mouseClick(home->body()->rail()->modeButton(WorkspaceMode::editor), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return body->isVisible(); }));
    body->moveCursor(QTextCursor::End);
    QTest::keyClicks(body, QStringLiteral(" and more"));
    const QString more = home->state().services().editorController().contentController().text();
    EXPECT_TRUE(more.contains(QStringLiteral(" and more")));
    app.reset();
    EXPECT_EQ(storedText(guide, QStringLiteral("Welcome to Zembra")), more);

    {
        LibraryDatabase library;
        EXPECT_EQ(library.getPreference(QStringLiteral("onboarding.welcome_seen_ids")), kAllSlidesSeen);
    }
    setDatabaseFolderOverride(QString());
}

TEST(ZembraAppStart, StoredAppearanceAndLanguageAreAppliedAndTheMenusAreToldTheLanguage)
{
    QTemporaryDir dir;
    setDatabaseFolderOverride(dir.filePath(QStringLiteral("library")));
    const struct {
        const char *language;
        const char *palette;
        AppLanguage expectedLanguage;
        AppThemePalette expectedPalette;
        const char *menuCode;
    } cases[] = {
        {"russian", "forest", AppLanguage::russian, AppThemePalette::forest, "ru"},
        {"english", "no such palette", AppLanguage::english, AppThemePalette::graphite, "en"},
        {"klingon", "ink", AppLanguage::system, AppThemePalette::ink, "de"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.language);
        {
            LibraryDatabase library;
            library.setPreference(QStringLiteral("app.language"), QString::fromLatin1(c.language));
            library.setPreference(QStringLiteral("appearance.theme_palette"), QString::fromLatin1(c.palette));
            library.setPreference(QStringLiteral("appearance.theme_mode"), QStringLiteral("dark"));
            library.setPreference(QStringLiteral("onboarding.welcome_seen_ids"), kAllSlidesSeen);
        }
        ZembraApp::Config config;
        config.systemLocale = []() { return QLocale(QLocale::German, QLocale::Germany); };
        ZembraApp app(config);
        app.start();
        EXPECT_EQ(app.language(), c.expectedLanguage);
        EXPECT_EQ(app.themeSettings().palette, c.expectedPalette);
        EXPECT_EQ(app.themeSettings().mode, AppThemeMode::dark);
        EXPECT_EQ(ZembraApp::menuLanguageCode(app.language(), QLocale(QLocale::German, QLocale::Germany)),
                  QString::fromLatin1(c.menuCode));
        // All slides seen: the workspace window follows the loader directly.
        EXPECT_TRUE(app.pendingWelcomeSlides().empty());
        EXPECT_TRUE(waitUntil([&] { return app.home() != nullptr; }));
        EXPECT_EQ(app.welcomeScreen(), nullptr);
    }
    EXPECT_EQ(ZembraApp::menuLanguageCode(AppLanguage::system, QLocale(QStringLiteral("iw_IL"))), QStringLiteral("he"));
    setDatabaseFolderOverride(QString());
}

TEST(ZembraAppTheme, ANewThemeIsInForceAtOnceAndItsFadeLetsEveryClickThrough)
{
    QTemporaryDir dir;
    setDatabaseFolderOverride(dir.filePath(QStringLiteral("library")));
    const AppTheme before = ThemeScope::instance().theme();
    ZembraApp::Config config;
    auto app = std::make_unique<ZembraApp>(config);
    app->resize(1000, 700);
    app->show();
    app->start();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(app.get()));
    auto *welcome = qobject_cast<WelcomeOnboardingScreen *>(app->welcomeScreen());
    ASSERT_TRUE(welcome);

    AppThemeSettings dark;
    dark.mode = AppThemeMode::dark;
    dark.palette = AppThemePalette::burgundy;
    app->setThemeSettings(dark);
    // The new colours are the application's at once; the old look only
    // fades over them.
    const AppTheme wanted = AppTheme::build(AppThemePalette::burgundy, Brightness::dark);
    EXPECT_EQ(ThemeScope::instance().theme(), wanted);
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), wanted.color(ColorRole::surface));
    QPointer<ThemeCrossFade> fade = app->findChild<ThemeCrossFade *>();
    ASSERT_TRUE(fade);
    EXPECT_EQ(fade->animation()->state(), QAbstractAnimation::Running);
    EXPECT_EQ(fade->animation()->duration(), 200);
    EXPECT_EQ(fade->geometry(), app->rect());

    // A click during the fade reaches the button under it.
    auto *next = welcome->findChild<LocalizedButton *>(QStringLiteral("WelcomeNext"));
    const QPoint point = next->mapTo(app.get(), next->rect().center());
    QWidget *hit = app->childAt(point);
    EXPECT_TRUE(hit == next || next->isAncestorOf(hit));
    QTest::mouseClick(app->windowHandle(), Qt::LeftButton, Qt::NoModifier, point);
    EXPECT_EQ(welcome->currentPage(), 1);

    // At the end the fade is gone and the window shows the new surface.
    EXPECT_TRUE(waitUntil([&] { return fade.isNull() || fade->isHidden(); })) << "the fade lasts 200 ms";
    EXPECT_EQ(app->grab().toImage().pixelColor(2, 2), wanted.color(ColorRole::surface));

    app.reset();
    ThemeScope::instance().setTheme(before);
    setDatabaseFolderOverride(QString());
}

TEST(ZembraAppTheme, NothingOfTheHostsBackgroundShowsThroughTheWindow)
{
    QTemporaryDir dir;
    useLibraryWithSlidesSeen(dir.filePath(QStringLiteral("library")));
    // The host view paints a dark navy of its own behind the App's root.
    const QColor hostColour(7, 20, 38);
    class HostView : public QWidget
    {
    public:
        using QWidget::QWidget;
        void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), QColor(7, 20, 38)); }
    } host;
    auto *layout = new QVBoxLayout(&host);
    layout->setContentsMargins(0, 0, 0, 0);
    ZembraApp::Config config;
    auto *app = new ZembraApp(config);
    layout->addWidget(app);
    host.resize(1200, 800);
    host.show();
    app->start();
    ASSERT_TRUE(waitUntil([&] { return app->home() != nullptr; }));
    settle();
    const AppTheme before = ThemeScope::instance().theme();
    for (const AppThemePalette palette : {AppThemePalette::classic, AppThemePalette::ink, AppThemePalette::forest,
                                          AppThemePalette::burgundy, AppThemePalette::graphite}) {
        for (const Brightness brightness : {Brightness::light, Brightness::dark}) {
            ThemeScope::instance().setTheme(AppTheme::build(palette, brightness));
            settle();
            const QImage shown = host.grab().toImage().convertToFormat(QImage::Format_RGB32);
            int hostPixels = 0;
            for (int y = 0; y < shown.height(); ++y) {
                const auto *line = reinterpret_cast<const QRgb *>(shown.constScanLine(y));
                for (int x = 0; x < shown.width(); ++x)
                    hostPixels += line[x] == hostColour.rgb() ? 1 : 0;
            }
            EXPECT_EQ(hostPixels, 0) << int(palette) << (brightness == Brightness::dark ? " dark" : " light");
        }
    }
    ThemeScope::instance().setTheme(before);
    delete app;
    setDatabaseFolderOverride(QString());
}

// A host that hands over project files as the desktop does.
namespace {

QString makeBook(const QString &path, const QString &chapter)
{
    ProjectDatabase db(path);
    db.initializeProject(QFileInfo(path).completeBaseName(), QStringLiteral("en"));
    const qint64 id = db.createNode(chapter, BookNodeType::chapter);
    db.createVersion(QStringLiteral("Text"), QStringLiteral("Draft 1"), id);
    return path;
}

} // namespace

TEST(ZembraAppStart, APathHandedOverDuringTheSlidesIsOpenedOnceTheWorkspaceShowsAndAgainWhenHandedOverLater)
{
    QTemporaryDir dir;
    setDatabaseFolderOverride(dir.filePath(QStringLiteral("library")));
    const QString first = makeBook(dir.filePath(QStringLiteral("First.zembra")), QStringLiteral("One"));
    const QString second = makeBook(dir.filePath(QStringLiteral("Second.zembra")), QStringLiteral("Two"));

    LinkedDocuments linked;
    linked.initialize([](const MethodCall &) { return MethodResult::success(); });
    auto handOver = [&](const QString &path) {
        bool answered = false;
        linked.host.invokeMethod(QStringLiteral("openFile"), path, [&](const MethodResponse &) { answered = true; });
        ASSERT_TRUE(waitUntil([&] { return answered; }));
    };

    ZembraApp::Config config;
    config.documentBridge = &linked.documents;
    ZembraApp app(config);
    app.start();
    ASSERT_TRUE(app.welcomeScreen());
    handOver(first);
    EXPECT_EQ(app.externalProjectPath(), first);
    EXPECT_EQ(app.home(), nullptr);

    static_cast<WelcomeOnboardingScreen *>(app.welcomeScreen())->finish();
    ASSERT_TRUE(waitUntil([&] { return app.home() && app.home()->state().services().projectSession().projectPath() == first; }));

    // Another book opened in between: the same path handed over again opens.
    awaitTask(app.home()->state().controllers().navigation().openProjectPath(second));
    ASSERT_EQ(app.home()->state().services().projectSession().projectPath(), second);
    handOver(first);
    EXPECT_TRUE(waitUntil([&] { return app.home()->state().services().projectSession().projectPath() == first; }));
    setDatabaseFolderOverride(QString());
}

namespace {

// The launch file the host holds is taken at start-up; the message of its
// opening is read from the bar where the author would see it: shown, and the
// widget at the bar's centre is the bar (no page drawn over it).
// Files of the same start that were not opened go before the launch file's
// answer, as the host sends them.
QString startupMessageWithLaunchFile(const QString &launchPath, const QStringList &notOpened = {})
{
    LinkedDocuments linked;
    linked.initialize([launchPath, notOpened, &host = linked.host](const MethodCall &call) {
        if (call.method == QStringLiteral("takeInitialFile") && !notOpened.isEmpty())
            host.invokeMethod(QStringLiteral("filesNotOpened"), notOpened);
        return launchingWith(launchPath)(call);
    });
    ZembraApp::Config config;
    config.documentBridge = &linked.documents;
    ZembraApp app(config);
    showAndStart(app);
    if (!waitUntil([&] { return app.home() && app.home()->messageBar()->isVisible(); }))
        return QStringLiteral("<no message>");
    ZembraHome *home = app.home();
    if (!waitUntil([&] { return !home->showsLoader(); }))
        return QStringLiteral("<still loading>");
    MessageBar *bar = home->messageBar();
    QWidget *atCentre = home->childAt(bar->geometry().center());
    if (!bar->isVisible() || !atCentre || (atCentre != bar && !bar->isAncestorOf(atCentre)))
        return QStringLiteral("<covered>");
    return bar->text();
}

} // namespace

TEST(ZembraAppStart, TheOpeningMessageOfTheLaunchFileIsSeenAboveTheWorkspace)
{
    QTemporaryDir dir;
    useLibraryWithSlidesSeen(dir.filePath(QStringLiteral("library")));
    const QString good = makeBook(dir.filePath(QStringLiteral("Good.zembra")), QStringLiteral("One"));
    const QString broken = dir.filePath(QStringLiteral("Broken.zembra"));
    {
        QFile file(broken);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a project, only words");
    }
    EXPECT_EQ(startupMessageWithLaunchFile(broken).toStdString(),
              (QStringLiteral("This is not a Zembra book: ") + broken).toStdString());
    EXPECT_EQ(startupMessageWithLaunchFile(good), QStringLiteral("Project opened"));
    setDatabaseFolderOverride(QString());
}

// Of two books in one start only the last opens: the window names the one
// that was not opened, at the program's start as for a start handed over to
// the running program.
TEST(ZembraAppStart, OfTwoBooksStartedTogetherTheOneNotOpenedIsNamed)
{
    QTemporaryDir dir;
    useLibraryWithSlidesSeen(dir.filePath(QStringLiteral("library")));
    const QString first = makeBook(dir.filePath(QStringLiteral("First.zembra")), QStringLiteral("One"));
    const QString second = makeBook(dir.filePath(QStringLiteral("Second.zembra")), QStringLiteral("Two"));
    const QString third = makeBook(dir.filePath(QStringLiteral("Third.zembra")), QStringLiteral("Three"));
    EXPECT_EQ(startupMessageWithLaunchFile(second, {first}).toStdString(),
              (QStringLiteral("Only one book opens at a time; not opened: ") + first).toStdString());

    LinkedDocuments linked;
    linked.initialize(launchingWith(first));
    ZembraApp::Config config;
    config.documentBridge = &linked.documents;
    ZembraApp app(config);
    showAndStart(app);
    ASSERT_TRUE(waitUntil([&] {
        return app.home() && app.home()->state().services().projectSession().projectPath() == first;
    }));
    // A file that is not there is named as such, not as a book not opened.
    linked.host.invokeMethod(QStringLiteral("filesNotOpened"), QStringList{second, QStringLiteral("/x/notes.txt")});
    linked.host.invokeMethod(QStringLiteral("openFile"), third);
    ASSERT_TRUE(waitUntil([&] { return app.home()->state().services().projectSession().projectPath() == third; }));
    EXPECT_TRUE(waitUntil([&] {
        return app.home()->messageBar()->text()
               == QStringLiteral("Book file was not found: /x/notes.txt Only one book opens at a time; not opened: ")
                      + second;
    })) << app.home()->messageBar()->text().toStdString();
    setDatabaseFolderOverride(QString());
}

namespace {

// The Open panel as a modal dialog, as the real one runs: while it is up the
// test's host hands over a book, and once the App has that hand-over (held
// back while the panel runs) the panel closes with the user's choice.
class PanelWithHandOver : public FilePanels
{
public:
    std::optional<QString> chooseFileToOpen(const QString &, const QList<FileType> &) override
    {
        QDialog panel;
        panel.setModal(true);
        QTimer check;
        bool handed = false;
        QObject::connect(&check, &QTimer::timeout, &panel, [&] {
            if (!handed) {
                handed = true;
                handOver();
            }
            if (arrived())
                panel.done(QDialog::Accepted);
        });
        // Only once the panel is up.
        QObject::connect(&panel, &QDialog::finished, &check, &QTimer::stop);
        check.start(0);
        panel.exec();
        ++shown;
        return chosen;
    }
    std::optional<QString> chooseFileToSave(const QString &, const QString &, const FileType &) override
    {
        return std::nullopt;
    }
    void writeFile(const QString &, const QByteArray &) override {}

    std::function<void()> handOver;
    std::function<bool()> arrived;
    std::optional<QString> chosen;
    int shown = 0;
};

} // namespace

// A book handed over while the Open panel is up waits for the panel. The
// book the user then picks in the panel is the latest word: it stays open,
// and the handed-over one is named as not opened. When the user cancels the
// panel instead, the handed-over book opens.
TEST(ZembraAppStart, ABookPickedInTheOpenPanelStandsOverOneHandedOverWhileThePanelWasUp)
{
    QTemporaryDir dir;
    useLibraryWithSlidesSeen(dir.filePath(QStringLiteral("library")));
    const QString first = makeBook(dir.filePath(QStringLiteral("First.zembra")), QStringLiteral("One"));
    const QString picked = makeBook(dir.filePath(QStringLiteral("Picked.zembra")), QStringLiteral("Two"));
    const QString handed = makeBook(dir.filePath(QStringLiteral("Handed.zembra")), QStringLiteral("Three"));

    LinkedDocuments linked;
    linked.initialize(launchingWith(first));
    MethodChannel &host = linked.host;
    DocumentChannelClient &documents = linked.documents;
    PanelWithHandOver panels;
    qint64 handOversBefore = 0;
    panels.handOver = [&] {
        handOversBefore = documents.projectPathSerial();
        host.invokeMethod(QStringLiteral("openFile"), handed);
    };
    panels.arrived = [&] { return documents.projectPathSerial() > handOversBefore; };
    ZembraApp::Config config;
    config.documentBridge = &documents;
    config.environment.filePanels = &panels;
    ZembraApp app(config);
    showAndStart(app);
    ASSERT_TRUE(waitUntil([&] {
        return app.home() && app.home()->state().services().projectSession().projectPath() == first;
    }));
    ProjectSessionController &session = app.home()->state().services().projectSession();
    MessageBar *bar = app.home()->messageBar();

    panels.chosen = picked;
    host.invokeMethod(QStringLiteral("menuCommand"), QStringLiteral("openProject"));
    const QString notice = QStringLiteral("Only one book opens at a time; not opened: ") + handed;
    // Either the notice, or (were the hand-over to win) the handed-over book.
    ASSERT_TRUE(waitUntil([&] { return bar->text() == notice || session.projectPath() == handed; }))
        << bar->text().toStdString();
    EXPECT_EQ(panels.shown, 1);
    EXPECT_EQ(session.projectPath(), picked);
    EXPECT_EQ(bar->text().toStdString(), notice.toStdString());
    EXPECT_TRUE(bar->showsLastingMessage());

    // Cancelled: the hand-over was the latest word.
    panels.chosen.reset();
    host.invokeMethod(QStringLiteral("menuCommand"), QStringLiteral("openProject"));
    EXPECT_TRUE(waitUntil([&] { return session.projectPath() == handed; }));
    EXPECT_EQ(panels.shown, 2);
    setDatabaseFolderOverride(QString());
}

namespace {

// The autosave of a user who types and is asked before it runs.
class NoAutosave : public AutosaveTimer
{
public:
    void start(std::chrono::milliseconds, std::function<void()>) override { _active = true; }
    void stop() override { _active = false; }
    bool isActive() const override { return _active; }

private:
    bool _active = false;
};

} // namespace

// Words typed, a book handed over: its unsaved question is up. Another book
// handed over meanwhile takes its place in the question, which names it from
// then on; Save keeps the words and opens it, and the book it replaced is
// never opened and is named as not opened.
TEST(ZembraAppStart, ABookHandedOverWhileTheUnsavedQuestionIsUpTakesItsPlaceInIt)
{
    QTemporaryDir dir;
    useLibraryWithSlidesSeen(dir.filePath(QStringLiteral("library")));
    const QString first = makeBook(dir.filePath(QStringLiteral("First.zembra")), QStringLiteral("One"));
    const QString replaced = makeBook(dir.filePath(QStringLiteral("Replaced.zembra")), QStringLiteral("Two"));
    const QString last = makeBook(dir.filePath(QStringLiteral("Last.zembra")), QStringLiteral("Three"));

    LinkedDocuments linked;
    linked.initialize(launchingWith(first));
    ZembraApp::Config config;
    config.documentBridge = &linked.documents;
    config.environment.makeAutosaveTimer = [] { return std::make_unique<NoAutosave>(); };
    ZembraApp app(config);
    showAndStart(app);
    ASSERT_TRUE(waitUntil([&] {
        return app.home() && app.home()->state().services().projectSession().projectPath() == first;
    }));
    ProjectSessionController &session = app.home()->state().services().projectSession();
    QStringList opened;
    QObject::connect(&session, &ProjectSessionController::projectReplaced, &app,
                     [&] { opened << session.projectPath().value_or(QString()); });
    const QString typed = QStringLiteral("Words typed before the hand-overs");
    app.home()->state().services().editorController().contentController().setText(typed);

    // The user's side of the question, from inside its loop: the first
    // sight of it hands the other book over; once its text has changed,
    // Save.
    // A question that never changes is answered after the wait's bound
    // all the same, so that the test fails instead of hanging in its loop.
    QStringList questions;
    QTimer user;
    QDeadlineTimer giveUp(kWaitBoundMs);
    QObject::connect(&user, &QTimer::timeout, &app, [&] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        auto *text = dialog ? dialog->findChild<LocalizedText *>(QStringLiteral("WorkspacePromptText")) : nullptr;
        if (!text)
            return;
        const QString now = text->englishText();
        if (questions.isEmpty()) {
            questions << now;
            linked.host.invokeMethod(QStringLiteral("openFile"), last);
            return;
        }
        if (now == questions.constLast() && !giveUp.hasExpired())
            return;
        questions << now;
        if (auto *save = dialog->findChild<QPushButton *>(QStringLiteral("PromptAction_Save")))
            save->click();
    });
    user.start(0);
    linked.host.invokeMethod(QStringLiteral("openFile"), replaced);
    ASSERT_TRUE(waitUntil([&] { return session.projectPath() == last; })) << questions.join(u'\n').toStdString();
    user.stop();
    EXPECT_EQ(questions, (QStringList{QStringLiteral("Save the current chapter before opening ") + replaced + u'?',
                                      QStringLiteral("Save the current chapter before opening ") + last + u'?'}));
    EXPECT_EQ(opened, QStringList{last});
    EXPECT_TRUE(waitUntil([&] {
        return app.home()->messageBar()->text() == QStringLiteral("Only one book opens at a time; not opened: ") + replaced;
    })) << app.home()->messageBar()->text().toStdString();
    EXPECT_EQ(storedText(first, QStringLiteral("One")), typed);
    setDatabaseFolderOverride(QString());
}
