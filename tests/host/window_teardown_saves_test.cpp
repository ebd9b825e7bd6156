// The real window taken down without a quit (as a test's end or a host that
// drops its window does) while a screen holds typed words unsaved: the flush
// of the window's saves writes them through the services and makes, moves or
// deletes no widget, whatever mode is shown, so nothing is rebuilt inside a
// window being destroyed. The file is read afterwards through a second
// opening.
#include "app_delegate.h"
#include "host_fixture.h"
#include "main_window.h"
#include "real_app_profile.h"

#include "data/library/database_location.h"
#include "data/store/project_database.h"
#include "features/editor/companion_commands.h"
#include "features/editor/continuous_editor_screen.h"
#include "features/editor/editor_controller.h"
#include "features/publishing/publishing_package_workspace.h"
#include "features/workspace/workspace_controllers.h"
#include "features/workspace/workspace_navigation_controller.h"
#include "features/workspace/workspace_panes.h"
#include "features/workspace/workspace_services.h"
#include "features/workspace/zembra_home.h"
#include "session/command_registry.h"
#include "session/project_session_controller.h"
#include "session/workspace_command_ids.h"
#include "session/workspace_save_registry.h"
#include "support/event_wait.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

namespace zembra::test {
namespace {

// Where the typed words wait unsaved when the window goes.
enum class Entry {
    // The main editor's title, with focus mode over the mode shown.
    editorTitle,
    // The pinned section's title, beside the editor.
    pinnedTitle,
    // A section's text on the continuous editor's page.
    continuousSection,
    // The publishing package's pitch.
    publishingPitch,
    // A dialog of typed input open over the window: a new place's name.
    openDialog,
};

struct Case
{
    const char *name;
    Entry entry;
    // The mode shown when the words are typed.
    const char *mode;
};

const Case cases[] = {
    {"EditorTitleInTheEditor", Entry::editorTitle, "editor"},
    {"EditorTitleOverCollections", Entry::editorTitle, "collections"},
    {"EditorTitleOverTheBoard", Entry::editorTitle, "board"},
    {"EditorTitleOverTheIdeaMap", Entry::editorTitle, "ideaMap"},
    {"EditorTitleOverCharacters", Entry::editorTitle, "characters"},
    {"EditorTitleOverPlot", Entry::editorTitle, "plot"},
    {"EditorTitleOverLocations", Entry::editorTitle, "locations"},
    {"EditorTitleOverNotes", Entry::editorTitle, "notes"},
    {"EditorTitleOverMedia", Entry::editorTitle, "media"},
    {"EditorTitleOverBookAnalysis", Entry::editorTitle, "analytics"},
    {"EditorTitleOverPublishing", Entry::editorTitle, "publishing"},
    {"PinnedSectionTitle", Entry::pinnedTitle, "editor"},
    {"ContinuousEditorSection", Entry::continuousSection, "editor"},
    {"PublishingPackagePitch", Entry::publishingPitch, "publishing"},
    {"NewPlaceDialog", Entry::openDialog, "locations"},
};

// Every widget there is, with its parent.
std::map<QWidget *, std::pair<QPointer<QWidget>, QWidget *>> widgetTree()
{
    std::map<QWidget *, std::pair<QPointer<QWidget>, QWidget *>> tree;
    for (QWidget *widget : QApplication::allWidgets())
        tree[widget] = {widget, widget->parentWidget()};
    return tree;
}

// What changed in the widget tree since the picture: widgets made, deleted
// or given another parent; empty when nothing did.
std::string changesSince(const std::map<QWidget *, std::pair<QPointer<QWidget>, QWidget *>> &before)
{
    QStringList changes;
    const auto describe = [](const QWidget *widget) {
        return QString::fromLatin1(widget->metaObject()->className()) + QLatin1Char(' ') + widget->objectName();
    };
    for (const auto &[address, entry] : before) {
        if (entry.first.isNull())
            changes << QStringLiteral("deleted");
        else if (entry.first->parentWidget() != entry.second)
            changes << QStringLiteral("moved: ") + describe(entry.first);
    }
    for (QWidget *widget : QApplication::allWidgets()) {
        if (!before.count(widget))
            changes << QStringLiteral("made: ") + describe(widget);
    }
    return changes.join(QStringLiteral("; ")).toStdString();
}

class WindowTeardownSavesTest : public ::testing::TestWithParam<Case>
{
protected:
    void SetUp() override
    {
        settings = useTemporarySettings();
        ASSERT_TRUE(dir.isValid());
        useLibraryWithSlidesSeen(dir.filePath(QStringLiteral("library")));
        path = dir.filePath(QStringLiteral("Harbour.zembra"));
        ProjectDatabase db(path);
        db.initializeProject(QStringLiteral("Harbour"), QStringLiteral("en"));
        one = db.createNode(QStringLiteral("One"), BookNodeType::chapter);
        db.createVersion(QStringLiteral("The harbour was quiet."), QStringLiteral("Draft 1"), one);
        two = db.createNode(QStringLiteral("Two"), BookNodeType::chapter);
        db.createVersion(QStringLiteral("The lamp was lit."), QStringLiteral("Draft 1"), two);
        // Each planning mode shows an item's details, which follow the
        // selected section's title.
        db.createPlanningItem(PlanningItemType::character, QStringLiteral("Mara"), QStringLiteral("The keeper"));
        db.createPlanningItem(PlanningItemType::plotThread, QStringLiteral("The storm"), QStringLiteral("It comes"));
        db.createPlanningItem(PlanningItemType::location, QStringLiteral("Lighthouse"), QStringLiteral("On the cape"));
        db.createPlanningItem(PlanningItemType::note, QStringLiteral("Tides"), QStringLiteral("High at six"));
        db.close();
    }

    void TearDown() override
    {
        delegate.reset();
        setDatabaseFolderOverride(QString());
        settle();
    }

    ZembraHome &home() { return *delegate->mainWindow()->findChild<ZembraHome *>(); }
    WorkspaceWindowState &state() { return home().state(); }

    void launch()
    {
        delegate = launchRealWindow({path});
        ASSERT_TRUE(waitUntil([&] {
            auto *home = delegate->mainWindow()->findChild<ZembraHome *>();
            if (!home || home->showsLoader())
                return false;
            auto *title = home->findChild<QLineEdit *>(QStringLiteral("EditorTitleField"));
            return title && title->isVisible() && title->text() == QStringLiteral("One");
        }));
        settle();
    }

    void showMode(const QString &mode)
    {
        if (mode == QStringLiteral("editor"))
            return;
        auto *rail = home().findChild<QAbstractButton *>(QStringLiteral("RailMode_") + mode);
        ASSERT_NE(rail, nullptr) << mode.toStdString();
        rail->click();
        ASSERT_TRUE(waitUntil([&] { return state().workspaceModeId() == mode; })) << mode.toStdString();
        settle();
    }

    // The field the words go into, shown; the entry prepared.
    QWidget *prepare(const Case &c)
    {
        switch (c.entry) {
        case Entry::editorTitle: {
            if (QString::fromLatin1(c.mode) != QStringLiteral("editor")) {
                // Focus mode shows the editor over the mode, which stays shown.
                state().commands().run(QString::fromLatin1(command_ids::toggleFocusMode));
                EXPECT_TRUE(waitUntil([&] { return state().panes().focusMode(); }));
            }
            auto *title = home().findChild<QLineEdit *>(QStringLiteral("EditorTitleField"));
            EXPECT_TRUE(waitUntil([&] { return title && title->isVisible(); }));
            settle();
            return title;
        }
        case Entry::pinnedTitle: {
            // "One" pinned, "Two" in the editor: the pinned pane shows "One".
            awaitTask(state().controllers().companions().togglePinnedCurrentNode());
            awaitTask(state().controllers().navigation().selectNode(two));
            QLineEdit *title = nullptr;
            EXPECT_TRUE(waitUntil([&] {
                title = home().findChild<QLineEdit *>(QStringLiteral("pinned-section-title"));
                return title && title->isVisible() && title->text() == QStringLiteral("One");
            }));
            settle();
            return title;
        }
        case Entry::continuousSection:
        case Entry::openDialog:
            return nullptr;
        case Entry::publishingPitch: {
            PublishingPackageWorkspace *screen = nullptr;
            EXPECT_TRUE(waitUntil([&] {
                screen = home().findChild<PublishingPackageWorkspace *>();
                return screen && screen->isVisible();
            }));
            settle();
            return screen ? screen->field(QStringLiteral("pitch"))->editor() : nullptr;
        }
        }
        return nullptr;
    }

    bool unsaved(const Case &c)
    {
        switch (c.entry) {
        case Entry::editorTitle:
            return !state().services().editorController().isSaved();
        case Entry::publishingPitch:
            return home().findChild<PublishingPackageWorkspace *>()->dirty();
        case Entry::pinnedTitle:
        case Entry::continuousSection:
        case Entry::openDialog:
            return true;
        }
        return true;
    }

    // What the file holds where the words were typed.
    QString stored(const Case &c)
    {
        ProjectDatabase db(path);
        QString value;
        switch (c.entry) {
        case Entry::editorTitle:
        case Entry::pinnedTitle:
            value = db.getNode(one)->title;
            break;
        case Entry::continuousSection:
            value = db.getCurrentVersion(one)->content;
            break;
        case Entry::publishingPitch:
            value = db.getPublishingPackage().pitch;
            break;
        case Entry::openDialog: {
            QStringList names;
            for (const PlanningItem &item : db.listPlanningItems(PlanningItemType::location))
                names << item.name;
            names.sort();
            value = names.join(QLatin1Char(';'));
            break;
        }
        }
        db.close();
        return value;
    }

    std::unique_ptr<QTemporaryDir> settings;
    QTemporaryDir dir;
    QString path;
    qint64 one = 0;
    qint64 two = 0;
    std::unique_ptr<AppDelegate> delegate;
};

TEST_P(WindowTeardownSavesTest, TheWindowsFlushWritesTypedWordsAndLeavesEveryWidgetAsItIs)
{
    const Case c = GetParam();
    launch();
    showMode(QString::fromLatin1(c.mode));
    if (c.entry == Entry::continuousSection) {
        // The page shown beside the window; the flush runs while it is open,
        // first with the window standing, then as the window goes.
        state().setContinuousEditorPage([this](ContinuousEditorScreen &page) -> QCoro::Task<int> {
            page.show();
            EXPECT_TRUE(waitUntil([&] { return page.sectionOf(one) && page.sectionOf(one)->editor; }));
            page.sectionOf(one)->editor->contentController().setText(QStringLiteral("The harbour froze."));
            const auto tree = widgetTree();
            EXPECT_EQ(state().saves().flushAll(), 0);
            EXPECT_EQ(changesSince(tree), "");
            EXPECT_EQ(stored(GetParam()), QStringLiteral("The harbour froze."));
            page.sectionOf(one)->editor->contentController().setText(QStringLiteral("The harbour froze at six."));
            // The page runs modally in the program, so the window goes only
            // once it is closed: here its end begins with the page open.
            const auto standing = widgetTree();
            state().teardown();
            EXPECT_EQ(changesSince(standing), "");
            co_return 0;
        });
        awaitTask(state().controllers().companions().showContinuousEditor(one));
        delegate.reset();
        EXPECT_EQ(stored(c), QStringLiteral("The harbour froze at six."));
        return;
    }

    if (c.entry == Entry::openDialog) {
        // The dialog runs modally: the flush runs inside it, as the end of
        // the program would, and accepts it as its Save button would; the
        // pane stores the place once the dialog has closed.
        auto *add = home().findChild<QAbstractButton *>(QStringLiteral("planningAdd"));
        ASSERT_NE(add, nullptr);
        bool flushed = false;
        QTimer typing;
        typing.setInterval(10);
        QObject::connect(&typing, &QTimer::timeout, [&] {
            QWidget *dialog = QApplication::activeModalWidget();
            auto *name = dialog ? dialog->findChild<QLineEdit *>(QStringLiteral("planningDraftName")) : nullptr;
            if (!name || !dialog->isVisible())
                return;
            typing.stop();
            QTest::keyClicks(name, QStringLiteral("Harbour wall"));
            const auto tree = widgetTree();
            EXPECT_EQ(state().saves().flushAll(), 0);
            EXPECT_EQ(changesSince(tree), "");
            flushed = true;
        });
        typing.start();
        add->click();
        ASSERT_TRUE(waitUntil([&] { return flushed && stored(c) == QStringLiteral("Harbour wall;Lighthouse"); }));
        delegate.reset();
        EXPECT_EQ(stored(c), QStringLiteral("Harbour wall;Lighthouse"));
        return;
    }

    QWidget *field = prepare(c);
    ASSERT_NE(field, nullptr);
    const QString original = stored(c);
    // A field that starts empty takes the words without the space.
    const QString first = original.isEmpty() ? QStringLiteral("Rain") : QStringLiteral(" rain");
    QTest::keyClicks(field, first);
    ASSERT_TRUE(unsaved(c));

    // With the window standing: the flush writes and changes no widget; the
    // screens catch up on a later turn.
    QSignalSpy told(&state().services().projectSession(), &ProjectSessionController::changed);
    const auto tree = widgetTree();
    EXPECT_EQ(state().saves().flushAll(), 0);
    EXPECT_EQ(changesSince(tree), "");
    EXPECT_EQ(stored(c), original + first);
    EXPECT_EQ(told.count(), 0);
    settle();
    if (c.entry != Entry::publishingPitch) {
        EXPECT_GE(told.count(), 1) << "the screens never heard of the save";
    }

    // Then as the window is destroyed without a quit, with more typed.
    QTest::keyClicks(field, QStringLiteral(" again"));
    ASSERT_TRUE(unsaved(c));
    delegate.reset();
    EXPECT_EQ(stored(c), original + first + QStringLiteral(" again"));
}

INSTANTIATE_TEST_SUITE_P(EveryEntry, WindowTeardownSavesTest, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<Case> &entry) { return std::string(entry.param.name); });

} // namespace
} // namespace zembra::test
