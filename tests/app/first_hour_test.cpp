// A new author's first hour in the whole window, driven through its widgets
// with every dialog the program itself shows: the welcome slides, the user
// guide, a new book, its outline, formatted writing with a table, a callout, a
// divider and an image, versions, a lock, the comparison, a comment, find and
// replace, the check with an applied suggestion, every dialog of the project
// menu, the three publication exports, the language and the theme, and the
// quit. A second connection then reads the project file and finds every word
// typed. Run under the sanitizers, it catches memory faults of these paths.
#include "app/zembra_app.h"

#include "data/library/database_location.h"
#include "features/editor/editor_navigation_toolbar.h"
#include "features/editor/editor_pane.h"
#include "features/editor/visual/manuscript_visual_editor.h"
#include "features/editor/formatting_toolbar.h"
#include "features/editor/formatting_toolbar_menu.h"
#include "features/editor/manuscript_issue_list.h"
#include "features/onboarding/welcome_onboarding_screen.h"
#include "features/structure/book_structure_pane.h"
#include "features/structure/structure_tree_model.h"
#include "features/structure/structure_tree_view.h"
#include "features/workspace/library_pane.h"
#include "features/workspace/project_backup_manager_dialog.h"
#include "features/workspace/zembra_home.h"
#include "features/workspace/zembra_workspace_app_bar.h"
#include "l10n/icon_button.h"
#include "platform/document_channel_client.h"
#include "data/exchange/export_test_support.h"
#include "support/event_wait.h"
#include "theme/app_theme.h"
#include "support/fake_platform.h"
#include "features/editor/editor_controller.h"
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

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPdfDocument>
#include <QPointer>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <deque>

using namespace zembra;
using namespace zembra::test;

namespace {

// Scripted file panels whose chosen files are really written, so the exports
// land in the test's folder.
class DiskFilePanels : public FakeFilePanels
{
public:
    void writeFile(const QString &path, const QByteArray &bytes) override
    {
        FakeFilePanels::writeFile(path, bytes);
        QtFilePanels().writeFile(path, bytes);
    }
};

// Drives the modal dialogs and pop-up menus the window opens, in the order
// given: a timer looks for the next expected one in whichever event loop runs
// (the dialog's own included) and hands it to its step once. A step whose
// window does not come within the bound fails the test instead of hanging.
class ModalScript
{
public:
    using Match = std::function<bool(QWidget *)>;
    using Act = std::function<void(QWidget *)>;
    // A guard against a window that never shows, not a measure: each
    // usually shows within a second.
    static constexpr int boundMs = 60000;

    ModalScript()
    {
        _timer.setInterval(5);
        QObject::connect(&_timer, &QTimer::timeout, [this]() { poll(); });
    }

    // The next window with this object name.
    void then(const QString &objectName, Act act)
    {
        add(QStringLiteral("window ") + objectName,
            [objectName](QWidget *w) { return w->objectName() == objectName; }, std::move(act));
    }
    // The next pop-up menu holding an entry of this object name or text:
    // the entry is clicked, so the menu's own mouse handling runs it (and
    // whatever dialog it opens) as for the author.
    void choose(const QString &entry)
    {
        add(QStringLiteral("menu entry ") + entry, [entry](QWidget *w) { return entryOf(w, entry) != nullptr; },
            [this, entry](QWidget *w) {
                auto *menu = static_cast<QMenu *>(w);
                _chosenFrom = menu;
                const QPoint at = menu->actionGeometry(entryOf(w, entry)).center();
                QTest::mouseMove(menu, at);
                QTest::mouseClick(menu, Qt::LeftButton, {}, at);
            });
    }
    // The next window with this object name, closed with Escape.
    void dismiss(const QString &objectName)
    {
        then(objectName, [](QWidget *w) { QTest::keyClick(w, Qt::Key_Escape); });
    }

    // The next modal dialog, whatever it is, closed with Escape.
    void dismissAnyDialog()
    {
        add(QStringLiteral("any dialog"), [](QWidget *w) { return qobject_cast<QMenu *>(w) == nullptr; },
            [](QWidget *w) {
                std::fprintf(stderr, "first hour: closing %s\n", qPrintable(w->objectName()));
                QTest::keyClick(w, Qt::Key_Escape);
            });
    }

    // Waits until every step ran and returned (a step that opened a dialog
    // returns once that dialog closed); false when one failed or time ran out.
    bool finish(int timeoutMs = boundMs)
    {
        return waitUntil([this]() { return _steps.empty() && _acting == 0; }, timeoutMs) && _failures.isEmpty();
    }
    const QStringList &failures() const { return _failures; }
    // The menu whose entry was clicked last (null once it is deleted).
    const QPointer<QMenu> &chosenFrom() const { return _chosenFrom; }

private:
    struct Step
    {
        QString what;
        Match match;
        Act act;
    };

    static QAction *entryOf(QWidget *w, const QString &entry)
    {
        auto *menu = qobject_cast<QMenu *>(w);
        if (!menu)
            return nullptr;
        for (QAction *action : menu->actions()) {
            if (action->isEnabled() && (action->objectName() == entry || action->text() == entry))
                return action;
        }
        return nullptr;
    }

    void add(QString what, Match match, Act act)
    {
        _steps.push_back({std::move(what), std::move(match), std::move(act)});
        if (!_timer.isActive()) {
            _since.start();
            _timer.start();
        }
    }

    void poll()
    {
        if (_steps.empty()) {
            _timer.stop();
            return;
        }
        QWidget *shown = QApplication::activePopupWidget();
        if (!shown)
            shown = QApplication::activeModalWidget();
        if (_since.elapsed() > boundMs) {
            // Whatever stands in the way is closed, so the test ends.
            _failures << QStringLiteral("not shown within a minute (usually within a second): ") + _steps.front().what
                             + QStringLiteral(" (shown: ")
                             + (shown ? shown->objectName() + QLatin1Char('/') + QString::fromLatin1(shown->metaObject()->className())
                                      : QStringLiteral("none"))
                             + QLatin1Char(')');
            ADD_FAILURE() << _failures.back().toStdString();
            _steps.clear();
            _timer.stop();
            if (shown)
                shown->close();
            return;
        }
        // A window is acted on once each time it shows: a menu the app bar
        // keeps between two openings is the next step's again once it closed.
        if (_last && !_last->isVisible())
            _last = nullptr;
        if (!shown || !shown->isVisible() || shown == _last || !_steps.front().match(shown))
            return;
        Step step = std::move(_steps.front());
        _steps.pop_front();
        _last = shown;
        _since.start();
        std::fprintf(stderr, "first hour: %s\n", qPrintable(step.what));
        // Acted on from a timer of its own: a dialog the step opens runs its
        // loop inside the step, and this poll must go on meanwhile.
        QPointer<QWidget> target(shown);
        ++_acting;
        QTimer::singleShot(0, [this, step = std::move(step), target]() {
            const auto done = qScopeGuard([this]() {
                --_acting;
                if (_last && !_last->isVisible())
                    _last = nullptr;
            });
            if (!target) {
                _failures << QStringLiteral("closed before its step: ") + step.what;
                ADD_FAILURE() << _failures.back().toStdString();
                return;
            }
            try {
                step.act(target);
            } catch (...) {
                _failures << QStringLiteral("step failed: ") + step.what;
                ADD_FAILURE() << _failures.back().toStdString();
            }
        });
    }

    std::deque<Step> _steps;
    QTimer _timer;
    QElapsedTimer _since;
    QPointer<QWidget> _last;
    QPointer<QMenu> _chosenFrom;
    int _acting = 0;
    QStringList _failures;
};

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Each fragment occurs in the text, after the one before it.
void expectInOrder(const QString &text, const QStringList &fragments)
{
    qsizetype from = 0;
    for (const QString &fragment : fragments) {
        const qsizetype at = text.indexOf(fragment, from);
        EXPECT_GE(at, 0) << "\"" << fragment.toStdString() << "\" after offset " << from << " in:\n" << text.toStdString();
        if (at >= 0)
            from = at + fragment.size();
    }
}

template<typename T = QWidget>
T *named(QWidget *parent, const QString &name)
{
    T *found = parent ? parent->findChild<T *>(name) : nullptr;
    EXPECT_NE(found, nullptr) << name.toStdString();
    return found;
}

void click(QWidget *widget)
{
    ASSERT_NE(widget, nullptr);
    ASSERT_TRUE(widget->isEnabled()) << widget->objectName().toStdString();
    QTest::mouseClick(widget, Qt::LeftButton);
}

// Types into a line field in place of what it holds.
void typeInto(QWidget *dialog, const QString &field, const QString &text)
{
    auto *edit = named<QLineEdit>(dialog, field);
    if (!edit)
        return;
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

class FirstHourTest : public ::testing::Test
{
protected:
    FirstHourTest()
    {
        setDatabaseFolderOverride(_dir.filePath(QStringLiteral("library")));
        QImage picture(48, 32, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        picture.save(imagePath());
    }
    ~FirstHourTest() override { setDatabaseFolderOverride(QString()); }

    QString pathOf(const QString &name) const { return _dir.filePath(name); }
    QString imagePath() const { return _dir.filePath(QStringLiteral("harbour.png")); }

    WorkspaceWindowState &state() { return app->home()->state(); }
    ZembraHome &home() { return *app->home(); }
    ManuscriptVisualEditor *body() { return home().editorPane()->bodyField(); }
    StructureTreeView *tree() { return home().libraryPane()->structurePane()->tree(); }
    IconButton *barButton(const char *name) { return named<IconButton>(home().appBar(), QString::fromLatin1(name)); }
    IconButton *navigation(const char *name)
    {
        return home().editorPane()->navigationToolbar()->button(QString::fromLatin1(name));
    }
    IconButton *formatting(const char *name)
    {
        return home().editorPane()->formattingToolbar()->button(QString::fromLatin1(name));
    }

    std::optional<BookNode> node(const QString &title)
    {
        for (const BookNode &n : state().services().projectSession().nodes()) {
            if (n.title == title)
                return n;
        }
        return std::nullopt;
    }

    // Clicks an item of the structure tree.
    void selectInTree(const QString &title)
    {
        const std::optional<BookNode> n = node(title);
        ASSERT_TRUE(n) << title.toStdString();
        tree()->scrollTo(tree()->structureModel()->indexOfNode(n->id));
        QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {}, tree()->rowRect(n->id).center());
        ASSERT_TRUE(waitUntil([&] { return state().services().projectSession().selectedNode() && state().services().projectSession().selectedNode()->id == n->id; }));
        ASSERT_TRUE(waitUntil([&] { return body()->isVisible() && !body()->isReadOnly(); }));
    }

    // Drags a row by its handle onto the upper edge of another row and drops
    // it there, as the view receives a drag: enter, move, drop, carrying the
    // data the tree's own drag carries.
    void dragBefore(const QString &dragged, const QString &target)
    {
        const std::optional<BookNode> from = node(dragged);
        const std::optional<BookNode> onto = node(target);
        ASSERT_TRUE(from && onto);
        StructureTreeModel *model = tree()->structureModel();
        // The tree is redrawn from the project after the command that added
        // the rows; both must be on screen.
        ASSERT_TRUE(waitUntil([&] {
            return model->indexOfNode(from->id).isValid() && model->indexOfNode(onto->id).isValid()
                   && tree()->rowRect(onto->id).isValid();
        }));
        std::unique_ptr<QMimeData> mime(model->mimeData({model->indexOfNode(from->id)}));
        ASSERT_TRUE(mime);
        tree()->scrollTo(model->indexOfNode(onto->id));
        const QRect row = tree()->rowRect(onto->id);
        const QPoint upper(row.center().x(), row.top() + 2);
        QDragEnterEvent enter(upper, Qt::MoveAction, mime.get(), Qt::LeftButton, {});
        QApplication::sendEvent(tree()->viewport(), &enter);
        QDragMoveEvent move(upper, Qt::MoveAction, mime.get(), Qt::LeftButton, {});
        QApplication::sendEvent(tree()->viewport(), &move);
        ASSERT_TRUE(move.isAccepted());
        ASSERT_TRUE(tree()->dropHover());
        EXPECT_EQ(tree()->dropHover()->targetNodeId, onto->id);
        EXPECT_EQ(tree()->dropHover()->zone, StructureDropZone::before);
        QDropEvent drop(QPointF(upper), Qt::MoveAction, mime.get(), Qt::LeftButton, {});
        QApplication::sendEvent(tree()->viewport(), &drop);
        EXPECT_TRUE(drop.isAccepted());
        ASSERT_TRUE(waitUntil([&] {
            const std::optional<BookNode> moved = node(dragged);
            const std::optional<BookNode> other = node(target);
            return moved && other && moved->parentId == other->parentId && moved->position < other->position;
        }));
    }

    // Types at the end of the body field; a line break is the Return key.
    void typeAtEnd(const QString &text)
    {
        body()->setFocus();
        body()->moveCursor(QTextCursor::End);
        const QStringList lines = text.split(QLatin1Char('\n'));
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (i > 0)
                QTest::keyClick(body(), Qt::Key_Return);
            QTest::keyClicks(body(), lines[i]);
        }
    }

    // Selects the first occurrence of a word in the body field.
    void selectWord(const QString &word)
    {
        const int at = int(body()->toPlainText().indexOf(word));
        ASSERT_GE(at, 0) << word.toStdString();
        QTextCursor cursor = body()->textCursor();
        cursor.setPosition(at);
        cursor.setPosition(at + int(word.size()), QTextCursor::KeepAnchor);
        body()->setTextCursor(cursor);
    }

    // Opens the app bar's project menu and clicks an entry; the dialog that
    // entry opens gets the step, or is closed with Escape.
    // Without a dialog name, whichever dialog comes is closed with Escape.
    void projectMenu(const QString &entry, const QString &dialog = {}, ModalScript::Act inDialog = nullptr)
    {
        modals.choose(entry);
        if (dialog.isEmpty())
            modals.dismissAnyDialog();
        else
            modals.then(dialog, std::move(inDialog));
        click(barButton("AppBarProjectMenu"));
        ASSERT_TRUE(modals.finish());
    }

    // Adds an item through the new-item dialog (started by the button).
    void newItem(QWidget *button, BookNodeType type, const QString &title)
    {
        const std::size_t before = state().services().projectSession().nodes().size();
        modals.then(QStringLiteral("NodeDraftDialog"), [type, title](QWidget *dialog) {
            auto *types = named<QComboBox>(dialog, QStringLiteral("NodeDraftType"));
            if (types)
                types->setCurrentIndex(types->findData(int(type)));
            typeInto(dialog, QStringLiteral("NodeDraftTitle"), title);
            click(named(dialog, QStringLiteral("NodeDraftCreate")));
        });
        click(button);
        ASSERT_TRUE(modals.finish());
        ASSERT_TRUE(waitUntil([&] { return state().services().projectSession().nodes().size() == before + 1 && node(title); }));
        EXPECT_EQ(node(title)->nodeType, type);
    }

    void exportAs(const char *entry, const QString &fileName)
    {
        files.saveAnswers.push_back(pathOf(fileName));
        modals.choose(QString::fromLatin1(entry));
        // A check before the export shows what it found; the author goes on.
        modals.then(QStringLiteral("manuscriptCheckDialog"),
                    [](QWidget *dialog) { click(named(dialog, QStringLiteral("checkDialogContinue"))); });
        modals.then(QStringLiteral("manuscriptExportTemplateDialog"),
                    [](QWidget *dialog) { click(named(dialog, QStringLiteral("templateExport"))); });
        click(barButton("AppBarExport"));
        ASSERT_TRUE(modals.finish());
        ASSERT_TRUE(waitUntil([&] { return QFileInfo(pathOf(fileName)).size() > 0; }, 60000)) << fileName.toStdString();
    }

    QTemporaryDir _dir;
    DiskFilePanels files;
    ModalScript modals;
    std::unique_ptr<DocumentChannelClient> documents = std::make_unique<DocumentChannelClient>(nullptr);
    std::unique_ptr<ZembraApp> app;
};

} // namespace

TEST_F(FirstHourTest, AFirstHourThroughTheWholeWindowKeepsEveryTypedWord)
{
    ZembraApp::Config config;
    config.documentBridge = documents.get();
    config.environment.filePanels = &files;
    config.environment.systemLocale = []() { return QLocale(QLocale::English, QLocale::UnitedKingdom); };
    config.systemLocale = config.environment.systemLocale;
    app = std::make_unique<ZembraApp>(config);
    app->resize(1500, 950);
    app->show();
    app->start();

    // First start: every welcome slide, then the user guide.
    auto *welcome = qobject_cast<WelcomeOnboardingScreen *>(app->welcomeScreen());
    ASSERT_TRUE(welcome);
    // Next through the slides; the last one offers to create a book or
    // collection, and the author goes on to the guide instead.
    QPointer<QAbstractButton> next = named<QAbstractButton>(welcome, QStringLiteral("WelcomeNext"));
    QPointer<QAbstractButton> skip = named<QAbstractButton>(welcome, QStringLiteral("WelcomeSkip"));
    ASSERT_TRUE(next && skip);
    int slides = 0;
    while (next && next->isVisible() && slides < 8) {
        ASSERT_TRUE(waitUntil([&] { return !next || next->isHidden() || next->isEnabled(); }));
        if (!next || next->isHidden())
            break;
        click(next);
        ++slides;
        settle();
    }
    EXPECT_GE(slides, 3);
    if (skip && app->welcomeScreen())
        click(skip);
    ASSERT_TRUE(waitUntil([&] { return app->home() != nullptr; }));
    ASSERT_TRUE(waitUntil([&] { return state().services().projectSession().selectedNode().has_value() && body()->isVisible(); }));
    EXPECT_EQ(state().services().projectSession().metadata()->title, QStringLiteral("Zembra user guide"));
    const QString guide = *state().services().projectSession().projectPath();
    const qint64 first = state().services().projectSession().selectedNode()->id;
    click(navigation("EditorNextItem"));
    ASSERT_TRUE(waitUntil([&] { return state().services().projectSession().selectedNode() && state().services().projectSession().selectedNode()->id != first; }));

    // A new book through the title question and the save panel.
    const QString bookPath = pathOf(QStringLiteral("Harbour Lights.zembra"));
    files.saveAnswers.push_back(bookPath);
    modals.then(QStringLiteral("textQuestionDialog"), [](QWidget *dialog) {
        typeInto(dialog, QStringLiteral("textQuestionField"), QStringLiteral("Harbour Lights"));
        click(named(dialog, QStringLiteral("textQuestionAction")));
    });
    click(barButton("AppBarNewBook"));
    ASSERT_TRUE(modals.finish());
    ASSERT_TRUE(waitUntil([&] { return state().services().projectSession().projectPath() == bookPath; }));
    EXPECT_EQ(state().services().projectSession().metadata()->title, QStringLiteral("Harbour Lights"));

    // Its outline: a part from the root menu, a chapter inside it, a second
    // chapter dragged before the first.
    BookStructurePane *structure = home().libraryPane()->structurePane();
    modals.choose(QStringLiteral("root-action-empty"));
    newItem(named(structure, QStringLiteral("root-creation-menu")), BookNodeType::part, QStringLiteral("Part One"));
    selectInTree(QStringLiteral("Part One"));
    newItem(named(structure, QStringLiteral("structure-add-child")), BookNodeType::chapter,
            QStringLiteral("The Quay"));
    selectInTree(QStringLiteral("Part One"));
    newItem(named(structure, QStringLiteral("structure-add-child")), BookNodeType::chapter,
            QStringLiteral("Lantern Night"));
    dragBefore(QStringLiteral("Lantern Night"), QStringLiteral("The Quay"));

    // Writing with formatting, a table, a callout, a divider and an image.
    selectInTree(QStringLiteral("The Quay"));
    typeAtEnd(QStringLiteral("Gulls circled the quay at dawn"));
    selectWord(QStringLiteral("Gulls"));
    click(formatting("FormatBold"));
    selectWord(QStringLiteral("dawn"));
    click(formatting("FormatItalic"));
    EXPECT_TRUE(state().services().editorController().contentController().text().contains(QStringLiteral("**Gulls**")));
    typeAtEnd(QStringLiteral("\nThe ferryman counted crates."));
    modals.then(QStringLiteral("table-dialog"),
                [](QWidget *dialog) { click(named(dialog, QStringLiteral("table-save"))); });
    click(formatting("FormatTable"));
    ASSERT_TRUE(modals.finish());
    typeAtEnd(QStringLiteral("\nMind the tide"));
    selectWord(QStringLiteral("Mind the tide"));
    modals.choose(QStringLiteral("Important block"));
    modals.then(QStringLiteral("important-dialog"),
                [](QWidget *dialog) { click(named(dialog, QStringLiteral("important-confirm"))); });
    QTest::mouseClick(home().editorPane()->formattingToolbar()->menu(QStringLiteral("FormatTextStyles")),
                      Qt::LeftButton);
    ASSERT_TRUE(modals.finish());
    typeAtEnd(QStringLiteral("\nNightfall came early."));
    click(formatting("FormatDivider"));
    files.openAnswers.push_back(imagePath());
    modals.then(QStringLiteral("imagePickerDialog"),
                [](QWidget *dialog) { click(named(dialog, QStringLiteral("imagePickerAdd"))); });
    modals.then(QStringLiteral("imageDetailsDialog"),
                [](QWidget *dialog) { click(named(dialog, QStringLiteral("imageDetailsSave"))); });
    click(formatting("InsertImage"));
    ASSERT_TRUE(modals.finish());
    const QString inEditor = state().services().editorController().contentController().text();
    EXPECT_TRUE(inEditor.contains(QStringLiteral("[!IMPORTANT]"))) << inEditor.toStdString();
    EXPECT_TRUE(inEditor.contains(QStringLiteral("| --- |"))) << inEditor.toStdString();
    EXPECT_TRUE(inEditor.contains(QStringLiteral("\n---\n"))) << inEditor.toStdString();
    EXPECT_TRUE(inEditor.contains(QStringLiteral("!["))) << inEditor.toStdString();
    ASSERT_TRUE(waitUntil([&] { return state().services().editorController().isSaved(); }));

    // A new version, locked and unlocked, compared, commented.
    const std::size_t versionsBefore = state().services().projectSession().versions().size();
    click(navigation("EditorNewVersion"));
    ASSERT_TRUE(waitUntil([&] { return state().services().projectSession().versions().size() == versionsBefore + 1; }));
    typeAtEnd(QStringLiteral("\nThe second draft adds rain,on the windows."));
    ASSERT_TRUE(waitUntil([&] { return state().services().editorController().isSaved(); }));
    click(navigation("EditorToggleLock"));
    ASSERT_TRUE(waitUntil([&] { return state().services().projectSession().currentVersionLocked(); }));
    click(navigation("EditorToggleLock"));
    ASSERT_TRUE(waitUntil([&] { return !state().services().projectSession().currentVersionLocked(); }));
    modals.then(QStringLiteral("VersionComparisonDialog"),
                [](QWidget *dialog) { click(named(dialog, QStringLiteral("ComparisonClose"))); });
    click(navigation("EditorCompareVersions"));
    ASSERT_TRUE(modals.finish());
    selectWord(QStringLiteral("ferryman"));
    modals.then(QStringLiteral("CommentBodyDialog"), [](QWidget *dialog) {
        QTest::keyClicks(named(dialog, QStringLiteral("CommentField")), QStringLiteral("Name the ferryman"));
        click(named(dialog, QStringLiteral("PromptSave")));
    });
    click(formatting("CommentOnSelection"));
    ASSERT_TRUE(modals.finish());
    ASSERT_TRUE(waitUntil([&] { return state().services().projectSession().comments().size() == 1; }));

    // Find and replace over the book.
    modals.then(QStringLiteral("FindReplaceDialog"), [this](QWidget *dialog) {
        typeInto(dialog, QStringLiteral("FindField"), QStringLiteral("crates"));
        click(named(dialog, QStringLiteral("FindButton")));
        typeInto(dialog, QStringLiteral("ReplaceField"), QStringLiteral("barrels"));
        modals.then(QStringLiteral("WorkspacePromptDialog"),
                    [](QWidget *prompt) { click(named(prompt, QStringLiteral("PromptAction_Replace"))); });
        modals.then(QStringLiteral("FindReplaceDialog"),
                    [](QWidget *again) { click(named(again, QStringLiteral("FindReplaceClose"))); });
        QPointer<QWidget> replace = named(dialog, QStringLiteral("ReplaceSelectedButton"));
        QTimer::singleShot(0, [replace]() {
            if (replace)
                QTest::mouseClick(replace, Qt::LeftButton);
        });
    });
    click(barButton("AppBarFindReplace"));
    ASSERT_TRUE(modals.finish());
    ASSERT_TRUE(waitUntil([&] { return state().services().editorController().contentController().text().contains(QStringLiteral("barrels")); }));

    // The check finds the missing space and applies its suggestion: from the
    // row's own button in the narrow layout, from the pane beside the list
    // once the row is chosen in the wide one.
    projectMenu(QStringLiteral("check"), QStringLiteral("manuscriptCheckDialog"), [](QWidget *dialog) {
        auto *list = named<ManuscriptIssueListView>(dialog, QStringLiteral("checkDialogList"));
        if (!list) {
            QTest::keyClick(dialog, Qt::Key_Escape);
            return;
        }
        const std::vector<ManuscriptIssue> &issues = list->issueModel()->issues();
        const auto found = std::find_if(issues.begin(), issues.end(), [](const ManuscriptIssue &issue) {
            return issue.matchedText && issue.matchedText->contains(u',') && issue.canApplySuggestion()
                   && issue.excerpt && issue.excerpt->contains(QStringLiteral("rain,on"));
        });
        EXPECT_NE(found, issues.end());
        if (found == issues.end()) {
            QTest::keyClick(dialog, Qt::Key_Escape);
            return;
        }
        const QModelIndex index = list->issueModel()->index(int(found - issues.begin()));
        list->scrollTo(index);
        const QRect row = list->visualRect(index);
        const auto trailing = ManuscriptIssueListModel::Trailing(
            index.data(ManuscriptIssueListModel::trailingRole).toInt());
        if (trailing == ManuscriptIssueListModel::Trailing::applyAndChevron) {
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                              ManuscriptIssueDelegate::trailingButtonRect(row.adjusted(0, 0, 0, -1)).center());
            return;
        }
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(row.left() + 60, row.center().y()));
        click(named(dialog, QStringLiteral("contextApply")));
    });
    ASSERT_TRUE(waitUntil([&] { return state().services().editorController().contentController().text().contains(QStringLiteral("rain, on")); }));
    EXPECT_FALSE(state().services().editorController().contentController().text().contains(QStringLiteral("rain,on")));

    // A backup, then every entry of the project menu that opens a dialog,
    // opened and closed: the backup history lists the backup just made.
    QStringList entries;
    modals.then(QStringLiteral("AppBarProjectMenuList"), [&entries](QWidget *menu) {
        for (const QAction *action : menu->actions()) {
            if (action->isEnabled() && !action->isSeparator())
                entries << action->objectName();
        }
        QTest::keyClick(menu, Qt::Key_Escape);
    });
    click(barButton("AppBarProjectMenu"));
    ASSERT_TRUE(modals.finish());
    for (const char *entry : {"demoBooks", "import", "backup", "backupHistory", "trash", "check",
                              "appearanceSettings", "languageSettings", "whatsNew"})
        EXPECT_TRUE(entries.contains(QString::fromLatin1(entry))) << entry << " in " << entries.join(u' ').toStdString();
    modals.choose(QStringLiteral("backup"));
    click(barButton("AppBarProjectMenu"));
    ASSERT_TRUE(modals.finish());
    // Words typed just before: the history saves them first, and the window
    // redraws while the dialog waits.
    typeAtEnd(QStringLiteral("\nThe tide turned at noon."));
    ASSERT_FALSE(state().services().editorController().isSaved());
    std::size_t backups = 0;
    projectMenu(QStringLiteral("backupHistory"), QStringLiteral("projectBackupManagerDialog"), [&](QWidget *w) {
        auto *dialog = static_cast<ProjectBackupManagerDialog *>(w);
        EXPECT_TRUE(waitUntil([dialog] { return !dialog->backups().empty() && !dialog->busy(); }));
        // The save before the history redrew the window inside this dialog's
        // loop; the menu whose entry is still waiting on the dialog lives on.
        settle();
        EXPECT_FALSE(modals.chosenFrom().isNull()) << "the menu was deleted while its entry waited on the dialog";
        backups = dialog->backups().size();
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    EXPECT_GE(backups, 1u);
    EXPECT_TRUE(state().services().editorController().isSaved());
    for (const QString &entry : std::as_const(entries)) {
        if (entry == QStringLiteral("backup"))
            continue;
        SCOPED_TRACE(entry.toStdString());
        projectMenu(entry);
        settle();
    }

    // The three publication exports, into the test's folder, each read back:
    // the text after find and replace and the outline in its dragged order.
    exportAs("ExportDocx", QStringLiteral("harbour.docx"));
    exportAs("ExportEpub", QStringLiteral("harbour.epub"));
    exportAs("ExportPdf", QStringLiteral("harbour.pdf"));
    const QStringList exported{QStringLiteral("Part One"), QStringLiteral("Lantern Night"), QStringLiteral("The Quay"),
                               QStringLiteral("Gulls"), QStringLiteral("The ferryman counted barrels."),
                               QStringLiteral("Mind the tide"), QStringLiteral("The second draft adds rain, on the windows.")};
    const auto docx = zembra::testing::readZip(readAll(pathOf(QStringLiteral("harbour.docx"))));
    expectInOrder(QString::fromUtf8(zembra::testing::entryData(docx, QStringLiteral("word/document.xml"))), exported);
    const auto epub = zembra::testing::readZip(readAll(pathOf(QStringLiteral("harbour.epub"))));
    EXPECT_EQ(zembra::testing::entryData(epub, QStringLiteral("mimetype")), "application/epub+zip");
    QString epubText;
    for (const zembra::testing::ZipEntry &entry : epub) {
        if (entry.name.endsWith(QStringLiteral(".xhtml")) && !entry.name.endsWith(QStringLiteral("nav.xhtml")))
            epubText += QString::fromUtf8(entry.data);
    }
    expectInOrder(epubText, exported);
    QPdfDocument pdf;
    pdf.load(pathOf(QStringLiteral("harbour.pdf")));
    ASSERT_EQ(pdf.status(), QPdfDocument::Status::Ready);
    QString pdfText;
    for (int page = 0; page < pdf.pageCount(); ++page)
        pdfText += pdf.getAllText(page).text() + QLatin1Char('\n');
    expectInOrder(pdfText.simplified(), exported);

    // Russian, then a dark theme; the menus speak Russian afterwards.
    modals.choose(QStringLiteral("languageSettings"));
    modals.then(QStringLiteral("SettingsChoiceDialog"),
                [](QWidget *dialog) { click(named(dialog, QStringLiteral("SettingsChoice_application"))); });
    modals.then(QStringLiteral("SettingsChoiceDialog"),
                [](QWidget *dialog) { click(named(dialog, QStringLiteral("SettingsChoice_russian"))); });
    click(barButton("AppBarProjectMenu"));
    ASSERT_TRUE(modals.finish());
    ASSERT_TRUE(waitUntil([&] { return app->language() == AppLanguage::russian; }));
    projectMenu(QStringLiteral("appearanceSettings"), QStringLiteral("AppearanceSettingsDialog"), [](QWidget *dialog) {
        click(named(dialog, QStringLiteral("ModeSegment_dark")));
        click(named(dialog, QStringLiteral("PaletteOption_forest")));
        click(named(dialog, QStringLiteral("AppearanceApply")));
    });
    ASSERT_TRUE(waitUntil([&] { return app->themeSettings().mode == AppThemeMode::dark; }));
    EXPECT_LT(ThemeScope::instance().theme().color(ColorRole::surface).lightness(), 128);
    QString checkEntry;
    modals.then(QStringLiteral("AppBarProjectMenuList"), [&checkEntry](QWidget *menu) {
        for (const QAction *action : menu->actions()) {
            if (action->objectName() == QStringLiteral("check"))
                checkEntry = action->text();
        }
        QTest::keyClick(menu, Qt::Key_Escape);
    });
    click(barButton("AppBarProjectMenu"));
    ASSERT_TRUE(modals.finish());
    EXPECT_FALSE(checkEntry.isEmpty());
    EXPECT_TRUE(std::any_of(checkEntry.begin(), checkEntry.end(),
                            [](QChar c) { return c.script() == QChar::Script_Cyrillic; }))
        << checkEntry.toStdString();

    // Last words, typed without a pause, then the window closes and the
    // program ends.
    selectInTree(QStringLiteral("Lantern Night"));
    typeAtEnd(QStringLiteral("Lanterns swayed above the water"));
    app->close();
    app.reset();
    documents.reset();

    // A second connection reads the file: the outline as built and dragged,
    // every typed word with its formatting, the table, callout, divider and
    // image, both versions, the comment on its word.
    SQLite::Database file(bookPath.toStdString(), SQLite::OPEN_READONLY);
    SQLite::Statement outline(file, "SELECT n.title, n.node_type, COALESCE(p.title, '') FROM book_nodes n "
                                    "LEFT JOIN book_nodes p ON p.id = n.parent_id WHERE n.trashed_at IS NULL "
                                    "ORDER BY n.parent_id IS NOT NULL, n.parent_id, n.position");
    QStringList shape;
    while (outline.executeStep()) {
        shape << QString::fromStdString(outline.getColumn(2).getString() + "/" + outline.getColumn(0).getString()
                                        + " (" + outline.getColumn(1).getString() + ")");
    }
    EXPECT_EQ(shape, (QStringList{QStringLiteral("/Chapter 1 (chapter)"), QStringLiteral("/Part One (part)"),
                                  QStringLiteral("Part One/Lantern Night (chapter)"),
                                  QStringLiteral("Part One/The Quay (chapter)")}));

    const auto versions = [&file](const char *title) {
        std::vector<std::pair<QString, bool>> found;
        SQLite::Statement query(file, "SELECT v.content, v.is_current FROM node_versions v JOIN book_nodes n "
                                      "ON n.id = v.node_id WHERE n.title = ? ORDER BY v.id");
        query.bind(1, title);
        while (query.executeStep())
            found.emplace_back(QString::fromStdString(query.getColumn(0).getString()), query.getColumn(1).getInt() == 1);
        return found;
    };
    const auto quayVersions = versions("The Quay");
    ASSERT_EQ(quayVersions.size(), 2u);
    const QString &draft = quayVersions[0].first;
    const QString &quay = quayVersions[1].first;
    EXPECT_FALSE(quayVersions[0].second);
    EXPECT_TRUE(quayVersions[1].second);
    SQLite::Statement image(file, "SELECT id, width, height FROM project_images");
    ASSERT_TRUE(image.executeStep());
    EXPECT_EQ(image.getColumn(1).getInt(), 48);
    EXPECT_EQ(image.getColumn(2).getInt(), 32);
    const QString imageRef = QStringLiteral("(zembra-image:%1)").arg(image.getColumn(0).getInt64());
    const QStringList written{QStringLiteral("**Gulls** circled the quay at *dawn*"),
                              QStringLiteral("The ferryman counted barrels."),
                              QStringLiteral("| --- |"),
                              QStringLiteral("> [!IMPORTANT]\n> Mind the tide"),
                              QStringLiteral("Nightfall came early."),
                              QStringLiteral("\n---\n"),
                              QStringLiteral("![")};
    expectInOrder(quay, written + QStringList{imageRef, QStringLiteral("The second draft adds rain, on the windows."),
                                              QStringLiteral("The tide turned at noon.")});
    expectInOrder(draft, QStringList(written).replaceInStrings(QStringLiteral("barrels"), QStringLiteral("crates")) << imageRef);
    EXPECT_FALSE(draft.contains(QStringLiteral("second draft")));
    EXPECT_FALSE(quay.contains(QStringLiteral("crates")));
    const auto lantern = versions("Lantern Night");
    ASSERT_EQ(lantern.size(), 1u);
    EXPECT_EQ(lantern[0].first.trimmed(), QStringLiteral("Lanterns swayed above the water"));

    SQLite::Statement comments(file, "SELECT c.body, c.anchor_text, c.anchor_start, c.anchor_end, v.is_current, n.title "
                                     "FROM version_comments c JOIN node_versions v ON v.id = c.version_id "
                                     "JOIN book_nodes n ON n.id = v.node_id");
    ASSERT_TRUE(comments.executeStep());
    EXPECT_EQ(comments.getColumn(0).getString(), "Name the ferryman");
    EXPECT_EQ(comments.getColumn(1).getString(), "ferryman");
    EXPECT_EQ(quay.mid(comments.getColumn(2).getInt(), comments.getColumn(3).getInt() - comments.getColumn(2).getInt()),
              QStringLiteral("ferryman"));
    EXPECT_EQ(comments.getColumn(4).getInt(), 1);
    EXPECT_EQ(comments.getColumn(5).getString(), "The Quay");
    EXPECT_FALSE(comments.executeStep());
    // The guide the first start opened is still where it was.
    EXPECT_TRUE(QFileInfo::exists(guide));
}
