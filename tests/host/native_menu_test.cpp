#include "host_fixture.h"
#include "menu_titles.h"

#include <QDialog>
#include <QTest>

#include <stdexcept>

namespace zembra {
namespace {

// A widget of the App whose undo fails.
class FailingEditor : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;
public slots:
    void undo() { throw std::runtime_error("undo failed"); }
};

// A widget of the App that selects all through its slot only.
class SelectingView : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;
    int selected = 0;
public slots:
    void selectAll() { ++selected; }
};

using test::AppEnd;
using test::HostTest;

// One line per item: indentation for depth, "---" for separators, the
// shortcut in brackets and "(off)" for a disabled item. The Edit and View
// menus use the desktop's own key bindings, which differ between desktops, so
// their shortcuts are left out.
QString dumpMenu(const QList<QAction *> &items, int depth = 0, bool withShortcuts = true)
{
    QString dump;
    const QString indent(depth * 2, u' ');
    for (QAction *item : items) {
        if (item->isSeparator()) {
            dump += indent + QStringLiteral("---\n");
            continue;
        }
        dump += indent + item->text();
        if (depth == 0)
            withShortcuts = item->text() != QStringLiteral("Edit") && item->text() != QStringLiteral("Правка")
                         && item->text() != QStringLiteral("View") && item->text() != QStringLiteral("Вид");
        if (withShortcuts && !item->shortcut().isEmpty())
            dump += QStringLiteral(" [%1]").arg(item->shortcut().toString(QKeySequence::PortableText));
        if (!item->isEnabled())
            dump += QStringLiteral(" (off)");
        dump += u'\n';
        if (item->menu())
            dump += dumpMenu(item->menu()->actions(), depth + 1, withShortcuts);
    }
    return dump;
}

const char *const englishMenus = R"(Zembra
  About Zembra
  ---
  Settings… [Ctrl+,]
  ---
  Quit Zembra [Ctrl+Q]
File
  New Project [Ctrl+N]
  Open… [Ctrl+O]
  Open Demo Books…
  ---
  Save [Ctrl+S] (off)
  ---
  Export
    Markdown… (off)
    Plain Text… (off)
    ---
    Word Document… (off)
    EPUB… (off)
    PDF… (off)
Edit
  Undo (off)
  Redo (off)
  ---
  Cut (off)
  Copy (off)
  Paste (off)
  Paste and Match Style (off)
  Delete (off)
  Select All (off)
  ---
  Find
    Find… (off)
    Find and Replace… (off)
    Find Next (off)
    Find Previous (off)
    Use Selection for Find (off)
    Jump to Selection (off)
View
  Enter Full Screen
Window
  Minimize [Ctrl+M]
  Zoom
  ---
  Bring All to Front
)";

const char *const russianMenus = R"(Zembra
  О Zembra
  ---
  Настройки… [Ctrl+,]
  ---
  Завершить Zembra [Ctrl+Q]
Файл
  Новый проект [Ctrl+N]
  Открыть… [Ctrl+O]
  Открыть демо-книги…
  ---
  Сохранить [Ctrl+S] (off)
  ---
  Экспорт
    Markdown… (off)
    Обычный текст… (off)
    ---
    Документ Word… (off)
    EPUB… (off)
    PDF… (off)
Правка
  Отменить (off)
  Повторить (off)
  ---
  Вырезать (off)
  Копировать (off)
  Вставить (off)
  Вставить в текущем стиле (off)
  Удалить (off)
  Выбрать все (off)
  ---
  Найти
    Найти… (off)
    Найти и заменить… (off)
    Найти далее (off)
    Найти ранее (off)
    Использовать выделение для поиска (off)
    Перейти к выделению (off)
Вид
  Перейти в полноэкранный режим
Окно
  Свернуть [Ctrl+M]
  Масштаб
  ---
  Все окна на передний план
)";

// The whole menu bar in both languages; any number of switches in any order
// ends on the same titles.
TEST_F(HostTest, MenuBarMatchesTheTitleTableInBothLanguages)
{
    delegate->launch({});
    focus(button); // no text field: the edit items are off
    AppEnd app(DocumentChannelClient::channelName, appMessenger);
    // The App's workspace is there (no book open).
    app.call(QStringLiteral("setMenuState"), QVariantMap{});

    for (const char *code : {"en", "ru", "ru", "en", "ru"}) {
        app.call(QStringLiteral("setMenuLanguage"), QString::fromLatin1(code));
        const bool russian = code[0] == 'r';
        EXPECT_EQ(dumpMenu(menuBar()->actions()).toStdString(), russian ? russianMenus : englishMenus) << code;
    }
}

TEST_F(HostTest, EditItemsFollowTheFocusedWidget)
{
    delegate->launch({});
    focus(lineEdit);
    QMenu *edit = menuBar()->actions().at(2)->menu();
    ASSERT_NE(edit, nullptr);
    // The items follow the focus by the time the menu opens.
    emit edit->aboutToShow();
    for (QAction *item : edit->actions()) {
        if (item->isSeparator())
            continue;
        // A line edit has every standard action but none of the find actions.
        if (QMenu *find = item->menu()) {
            for (QAction *findItem : find->actions())
                EXPECT_FALSE(findItem->isEnabled()) << findItem->text().toStdString();
        } else {
            EXPECT_TRUE(item->isEnabled()) << item->text().toStdString();
        }
    }
    lineEdit->setText(QStringLiteral("abc"));
    lineEdit->selectAll();
    edit->actions().at(7)->trigger(); // Delete
    EXPECT_EQ(lineEdit->text(), QString());
}

// A dialog of the window destroyed while its field has the focus, as a
// dialog on the stack goes when its exec() returns: the focus leaves from
// inside the dialog's destruction, when none of its widgets may be looked at.
// The Edit items follow the focus afterwards, and through a key of theirs.
TEST_F(HostTest, ADialogDestroyedWithTheFocusOnItsFieldLeavesTheEditItemsForLater)
{
    delegate->launch({});
    // A button of the window had the focus: no edit action stops at it.
    focus(button);
    auto *dialog = new QDialog(delegate->mainWindow());
    auto *layout = new QVBoxLayout(dialog);
    auto *frame = new QWidget(dialog);
    auto *field = new QLineEdit(frame);
    (new QVBoxLayout(frame))->addWidget(field);
    layout->addWidget(frame);
    layout->addWidget(new QPushButton(QStringLiteral("OK"), dialog));
    dialog->show();
    QApplication::setActiveWindow(dialog);
    field->setFocus(Qt::OtherFocusReason);
    QMenu *edit = menuBar()->actions().at(2)->menu();
    QAction *selectAll = edit->actions().at(8);
    ASSERT_EQ(selectAll->text(), QStringLiteral("Select All"));
    ASSERT_TRUE(test::waitUntil([&] { return QApplication::focusWidget() == field && selectAll->isEnabled(); }));
    delete dialog;
    // Nothing of the Edit items ran inside the dialog's destruction.
    EXPECT_TRUE(selectAll->isEnabled());
    ASSERT_TRUE(test::waitUntil([&] { return !selectAll->isEnabled(); }));
    // The focus on a view that selects all, and at once the item's key: the
    // item is enabled by the time the key is matched against the shortcuts.
    auto *view = new SelectingView(lineEdit->parentWidget());
    view->setFocusPolicy(Qt::StrongFocus);
    lineEdit->parentWidget()->layout()->addWidget(view);
    ASSERT_TRUE(test::waitUntil([&] {
        QApplication::setActiveWindow(delegate->mainWindow());
        return view->isVisible() && QApplication::activeWindow() == delegate->mainWindow();
    }));
    ASSERT_FALSE(selectAll->isEnabled());
    view->setFocus(Qt::OtherFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), view);
    QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(view->selected, 1);
}

// A failing slot of the App neither escapes the menu click nor goes
// unanswered on the channel.
TEST_F(HostTest, AFailingEditActionStaysInsideTheHost)
{
    delegate->launch({});
    auto *editor = new FailingEditor(lineEdit->parentWidget());
    editor->setFocusPolicy(Qt::StrongFocus);
    lineEdit->parentWidget()->layout()->addWidget(editor);
    focus(editor);

    QAction *undo = menuBar()->actions().at(2)->menu()->actions().at(0);
    ASSERT_EQ(undo->text(), QStringLiteral("Undo"));
    EXPECT_TRUE(undo->isEnabled());
    EXPECT_NO_THROW(undo->trigger());

    AppEnd app(DocumentChannelClient::channelName, appMessenger);
    const MethodResponse answer = app.call(QStringLiteral("performEditAction"), QStringLiteral("undo"));
    EXPECT_EQ(answer.status, MethodResponse::Status::error);
    EXPECT_EQ(answer.errorCode, QStringLiteral("internal-error"));
}

TEST(MenuTitles, TableReadsBothWaysAndUnknownTitlesStay)
{
    QSet<QString> russian;
    for (const auto &[english, translated] : menuTitleTranslations())
        russian.insert(translated);
    EXPECT_EQ(menuTitleTranslations().size(), 44);
    EXPECT_EQ(russian.size(), 44);

    QMenu menu(QStringLiteral("Export"));
    menu.addAction(QStringLiteral("PDF…"));
    menu.addAction(QStringLiteral("Plain Text…"));
    localizeMenu(&menu, true);
    EXPECT_EQ(menu.title(), QStringLiteral("Экспорт"));
    EXPECT_EQ(menu.actions().at(0)->text(), QStringLiteral("PDF…"));
    EXPECT_EQ(menu.actions().at(1)->text(), QStringLiteral("Обычный текст…"));
    localizeMenu(&menu, false);
    EXPECT_EQ(menu.actions().at(1)->text(), QStringLiteral("Plain Text…"));
}

TEST_F(HostTest, AnExistingFileMenuIsNotAddedTwice)
{
    delegate->loadMainWindow();
    menuBar()->insertMenu(menuBar()->actions().at(1), new QMenu(QStringLiteral("Файл"), menuBar()));
    delegate->finishLaunching({});

    int fileMenus = 0;
    for (QAction *item : menuBar()->actions())
        fileMenus += item->text() == QStringLiteral("File") || item->text() == QStringLiteral("Файл");
    EXPECT_EQ(fileMenus, 1);
    EXPECT_EQ(delegate->menuItem(QStringLiteral("save")), nullptr);
    EXPECT_NE(delegate->menuItem(QStringLiteral("preferences")), nullptr);

    AppEnd app(DocumentChannelClient::channelName, appMessenger);
    EXPECT_EQ(app.call(QStringLiteral("setMenuState"), QVariantMap{{QStringLiteral("canSave"), true}}).status,
              MethodResponse::Status::success);
}

TEST_F(HostTest, TheSettingsItemIsReusedOrAddedAtTheThirdPlace)
{
    // An application menu whose settings item is called "Preferences…".
    delegate->loadMainWindow();
    QMenu *applicationMenu = delegate->applicationMenu();
    QAction *existing = applicationMenu->actions().at(2);
    existing->setText(QStringLiteral("Preferences…"));
    existing->setShortcut({});
    delegate->finishLaunching({});
    EXPECT_EQ(delegate->menuItem(QStringLiteral("preferences")), existing);
    EXPECT_EQ(existing->text(), QStringLiteral("Settings…"));

    AppEnd app(DocumentChannelClient::channelName, appMessenger);
    // The App's workspace takes commands.
    app.call(QStringLiteral("setMenuState"), QVariantMap{});
    existing->trigger();
    // Once a later command has arrived, the Settings item has sent all it would.
    delegate->menuItem(QStringLiteral("newProject"))->trigger();
    ASSERT_TRUE(test::waitUntil([&] { return app.receivedArguments(QStringLiteral("menuCommand")).size() >= 2; }));
    EXPECT_EQ(app.receivedArguments(QStringLiteral("menuCommand")),
              (QStringList{QStringLiteral("preferences"), QStringLiteral("newProject")}));
}

TEST_F(HostTest, AnApplicationMenuWithoutSettingsGetsOne)
{
    delegate->loadMainWindow();
    QMenu *applicationMenu = delegate->applicationMenu();
    delete applicationMenu->actions().at(2); // the settings item
    ASSERT_EQ(applicationMenu->actions().size(), 4);
    delegate->finishLaunching({});

    QAction *added = applicationMenu->actions().at(2);
    EXPECT_EQ(added, delegate->menuItem(QStringLiteral("preferences")));
    EXPECT_EQ(added->text(), QStringLiteral("Settings…"));
    EXPECT_EQ(added->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Comma));
}

// Until the App's workspace reports its menu state (while the loading screen
// or the welcome pages show), the items whose commands it runs are disabled:
// chosen there they would do nothing, and act on a later screen. The items
// of the host itself stay enabled.
TEST_F(HostTest, TheCommandItemsWaitForTheAppsWorkspace)
{
    delegate->launch({});
    const QStringList commands{QStringLiteral("newProject"), QStringLiteral("openProject"),
                               QStringLiteral("openDemoBooks"), QStringLiteral("preferences")};
    for (const QString &command : commands)
        EXPECT_FALSE(delegate->menuItem(command)->isEnabled()) << command.toStdString();
    for (QAction *item : delegate->applicationMenu()->actions()) {
        if (!item->isSeparator() && item != delegate->menuItem(QStringLiteral("preferences"))) {
            EXPECT_TRUE(item->isEnabled()) << item->text().toStdString();
        }
    }

    AppEnd app(DocumentChannelClient::channelName, appMessenger);
    app.call(QStringLiteral("setMenuState"), QVariantMap{{QStringLiteral("projectOpen"), false}});
    for (const QString &command : commands)
        EXPECT_TRUE(delegate->menuItem(command)->isEnabled()) << command.toStdString();
    EXPECT_FALSE(delegate->menuItem(QStringLiteral("save"))->isEnabled());
}

TEST(MenuLanguage, RussianWhenTheCodeBeginsWithRu)
{
    for (const char *code : {"ru", "RU", "ru-RU", "ru_UA", "Rus"})
        EXPECT_TRUE(prefersRussian(QString::fromLatin1(code))) << code;
    for (const char *code : {"", "en", "en-RU", "de", "r", "uk"})
        EXPECT_FALSE(prefersRussian(QString::fromLatin1(code))) << code;
}

} // namespace
} // namespace zembra

#include "native_menu_test.moc"
