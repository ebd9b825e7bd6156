// The real window with the App inside: a command of the menus that reaches
// the App while one of its dialogs runs (the host posts it; a click that opens
// the dialog came first in the same turn) is dropped, as a click on the window
// behind the dialog is; a book handed over meanwhile opens once the dialog is
// closed. The menus' Edit entries still reach the dialog's field.
#include "app_delegate.h"
#include "host_fixture.h"
#include "main_window.h"
#include "real_app_profile.h"

#include "data/library/database_location.h"
#include "data/store/project_database.h"
#include "features/collections/collection_editor_dialog.h"
#include "features/collections/collections_workspace.h"
#include "features/workspace/demo_book_picker_dialog.h"
#include "features/workspace/workspace_window_state.h"
#include "features/workspace/zembra_home.h"
#include "l10n/icon_button.h"
#include "platform/document_channel_client.h"
#include "session/project_session_controller.h"
#include "features/workspace/workspace_services.h"
#include "support/event_wait.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

using namespace zembra;
using namespace Qt::StringLiterals;

namespace {

// Counts the demo book pickers the App opens, notes whether one opened over
// the collection dialog, and closes each on the next turn.
class PickerWatch : public QObject
{
public:
    PickerWatch() { qApp->installEventFilter(this); }
    ~PickerWatch() override { qApp->removeEventFilter(this); }

    int opened = 0;
    bool openedOverCollectionDialog = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            if (auto *picker = qobject_cast<DemoBookPickerDialog *>(watched)) {
                ++opened;
                for (QWidget *top : QApplication::topLevelWidgets()) {
                    if (qobject_cast<CollectionEditorDialog *>(top) && top->isVisible())
                        openedOverCollectionDialog = true;
                }
                QTimer::singleShot(0, picker, &QDialog::reject);
            }
        }
        return false;
    }
};

class MenuCommandUnderDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        settings = test::useTemporarySettings();
        ASSERT_TRUE(dir.isValid());
        test::useLibraryWithSlidesSeen(dir.filePath(u"library"_s));
        first = makeBook(u"first.zembra"_s);
        second = makeBook(u"second.zembra"_s);
        delegate = test::launchRealWindow({first});
        window = delegate->mainWindow();
        QApplication::setActiveWindow(window);
        ASSERT_TRUE(test::waitUntil([&] { return (home = window->findChild<ZembraHome *>()) != nullptr; }));
        documents = window->findChild<DocumentChannelClient *>(u"ZembraDocumentChannelClient"_s);
        ASSERT_TRUE(documents);
        ASSERT_TRUE(test::waitUntil([&] { return openPath() == first; }));
    }

    void TearDown() override
    {
        delegate.reset();
        setDatabaseFolderOverride(QString());
    }

    // A book with one saved search, which the Collections screen selects.
    QString makeBook(const QString &name)
    {
        const QString path = dir.filePath(name);
        ProjectDatabase db(path);
        test::writeOneChapterBook(db, u"en"_s, u"It rains."_s);
        db.createCollection(u"Rainy"_s, ProjectCollectionKind::savedSearch, u"rain"_s);
        db.close();
        return QFileInfo(path).canonicalFilePath();
    }

    std::optional<QString> openPath() { return home->state().services().projectSession().projectPath(); }

    // Shows the Collections mode and answers its "Edit collection" button
    // once a collection is selected.
    IconButton *showCollections()
    {
        QAbstractButton *rail = nullptr;
        if (!test::waitUntil([&] {
                rail = window->findChild<QAbstractButton *>(u"RailMode_collections"_s);
                return rail && rail->isVisible() && rail->isEnabled();
            }))
            return nullptr;
        rail->click();
        IconButton *edit = nullptr;
        test::waitUntil([&] {
            auto *screen = window->findChild<CollectionsWorkspace *>();
            edit = screen && screen->isVisible() ? screen->findChild<IconButton *>(u"collectionsEdit"_s) : nullptr;
            return edit && edit->isEnabled();
        });
        return edit;
    }

    // Clicks "Edit collection" and runs `inDialog` inside the dialog's loop;
    // the dialog is closed (cancelled) afterwards if still open.
    void inCollectionDialog(IconButton *edit, const std::function<void(CollectionEditorDialog &)> &inDialog,
                            bool *ran)
    {
        QTimer::singleShot(0, window, [&, inDialog, ran] {
            // Whatever opened over it first is closed by the test's watch.
            CollectionEditorDialog *dialog = nullptr;
            if (!test::waitUntil([&] {
                    dialog = qobject_cast<CollectionEditorDialog *>(QApplication::activeModalWidget());
                    return dialog != nullptr;
                })) {
                ADD_FAILURE() << "the collection dialog did not open";
                return;
            }
            const QPointer<CollectionEditorDialog> open(dialog);
            inDialog(*dialog);
            *ran = true;
            if (open && open->isVisible())
                open->reject();
        });
        edit->click();
    }

    std::unique_ptr<QTemporaryDir> settings;
    QTemporaryDir dir;
    QString first;
    QString second;
    std::unique_ptr<AppDelegate> delegate;
    MainWindow *window = nullptr;
    ZembraHome *home = nullptr;
    DocumentChannelClient *documents = nullptr;
};

} // namespace

// "Open Demo Books…" chosen and, before the App has taken it, a click on
// "Edit collection": the command reaches the App inside the dialog's loop
// and is dropped there, both as the host's own File menu sends it and as the
// App's menu bar in the host sends it back. Choosing it again afterwards
// opens the picker once: the dropped command did not wait to run later.
TEST_F(MenuCommandUnderDialogTest, AMenuCommandTakenUnderADialogIsDropped)
{
    IconButton *edit = showCollections();
    ASSERT_TRUE(edit);
    const struct {
        const char *name;
        std::function<QAction *()> item;
    } routes[] = {
        {"host's File menu", [&] { return delegate->menuItem(u"openDemoBooks"_s); }},
        {"App's menu bar", [&] { return test::menuEntry(window->menuBar(), u"Open Demo Books…"_s); }},
    };
    for (const auto &route : routes) {
        SCOPED_TRACE(route.name);
        QAction *item = route.item();
        ASSERT_TRUE(item);
        PickerWatch pickers;
        const qint64 serial = documents->menuCommandSerial();
        bool ran = false;
        item->trigger();
        inCollectionDialog(edit, [&](CollectionEditorDialog &) {
            // The host's command arrives through the channel; the App's own
            // menu bar answers with the item's id, which is taken on a later
            // turn as well. A second, harmless message sent after it marks
            // the moment both have been taken.
            const qint64 pathSerial = documents->projectPathSerial();
            delegate->openProject(first);
            EXPECT_TRUE(test::waitUntil([&] { return documents->projectPathSerial() != pathSerial; }));
            test::settle();
        }, &ran);
        EXPECT_TRUE(ran);
        EXPECT_EQ(pickers.opened, 0);
        EXPECT_FALSE(pickers.openedOverCollectionDialog);
        if (route.name == std::string("host's File menu")) {
            EXPECT_GT(documents->menuCommandSerial(), serial);
        }

        // The same command with no dialog open runs, once.
        route.item()->trigger();
        EXPECT_TRUE(test::waitUntil([&] { return pickers.opened == 1; }));
        test::settle();
        EXPECT_EQ(pickers.opened, 1);
        EXPECT_TRUE(openPath() == first);
    }
}

// A book handed over (from the file manager) while the collection dialog
// runs opens once the dialog is closed, not under it; the Edit menu's Select
// All still reaches the dialog's name field meanwhile.
TEST_F(MenuCommandUnderDialogTest, ABookHandedOverUnderADialogOpensOnceItIsClosed)
{
    IconButton *edit = showCollections();
    ASSERT_TRUE(edit);
    const QPointer<CollectionsWorkspace> screen = window->findChild<CollectionsWorkspace *>();
    bool ran = false;
    bool openUnderDialog = true;
    bool screenKept = false;
    inCollectionDialog(edit, [&](CollectionEditorDialog &dialog) {
        const qint64 pathSerial = documents->projectPathSerial();
        delegate->openProject(second);
        ASSERT_TRUE(test::waitUntil([&] { return documents->projectPathSerial() != pathSerial; }));
        test::settle();
        openUnderDialog = openPath() == second;
        screenKept = !screen.isNull() && screen->isVisible();
        // The dialog's own field still takes the menus' edit actions.
        auto *name = dialog.findChild<QLineEdit *>();
        ASSERT_TRUE(name);
        name->setText(u"Rainy days"_s);
        name->deselect();
        QApplication::setActiveWindow(&dialog);
        name->setFocus();
        ASSERT_TRUE(test::waitUntil([&] { return QApplication::focusWidget() == name; }));
        QAction *selectAll = test::menuEntry(window->menuBar(), u"Select All"_s);
        ASSERT_TRUE(selectAll);
        selectAll->trigger();
        EXPECT_TRUE(test::waitUntil([&] { return name->selectedText() == u"Rainy days"_s; }));
    }, &ran);
    EXPECT_TRUE(ran);
    EXPECT_FALSE(openUnderDialog);
    EXPECT_TRUE(screenKept);
    EXPECT_TRUE(test::waitUntil([&] { return openPath() == second; }));
}

// The host's command taken while a popup menu of a screen runs its loop (it
// was chosen just before the menu opened) is dropped as well: it must not
// replace the screen the menu belongs to under it.
TEST_F(MenuCommandUnderDialogTest, AHostCommandTakenUnderAPopupMenuIsDropped)
{
    IconButton *edit = showCollections();
    ASSERT_TRUE(edit);
    auto *screen = window->findChild<CollectionsWorkspace *>();
    ASSERT_TRUE(screen);
    PickerWatch pickers;
    QMenu menu(screen);
    menu.addAction(u"Entry"_s);
    bool ran = false;
    QTimer::singleShot(0, &menu, [&] {
        const qint64 pathSerial = documents->projectPathSerial();
        delegate->openProject(first);
        EXPECT_TRUE(test::waitUntil([&] { return documents->projectPathSerial() != pathSerial; }));
        test::settle();
        ran = true;
        menu.close();
    });
    delegate->menuItem(u"openDemoBooks"_s)->trigger();
    menu.exec(screen->mapToGlobal(QPoint(10, 10)));
    EXPECT_TRUE(ran);
    test::settle();
    EXPECT_EQ(pickers.opened, 0);
    delegate->menuItem(u"openDemoBooks"_s)->trigger();
    EXPECT_TRUE(test::waitUntil([&] { return pickers.opened == 1; }));
}
