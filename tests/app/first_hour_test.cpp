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
#include "features/editor/editor_text_model.h"
#include "features/editor/visual/manuscript_visual_editor.h"
#include "features/editor/formatting_toolbar.h"
#include "features/editor/formatting_toolbar_menu.h"
#include "features/onboarding/welcome_onboarding_screen.h"
#include "features/structure/book_structure_pane.h"
#include "features/structure/structure_tree_model.h"
#include "features/structure/structure_tree_view.h"
#include "features/workspace/library_pane.h"
#include "features/workspace/zembra_home.h"
#include "features/workspace/zembra_workspace_app_bar.h"
#include "l10n/icon_button.h"
#include "platform/document_channel_client.h"
#include "support/event_wait.h"
#include "support/fake_platform.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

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
    static constexpr int boundMs = 20000;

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
    // the entry is chosen from the keyboard.
    void choose(const QString &entry)
    {
        add(QStringLiteral("menu entry ") + entry, [entry](QWidget *w) { return entryOf(w, entry) != nullptr; },
            [entry](QWidget *w) {
                auto *menu = static_cast<QMenu *>(w);
                menu->setActiveAction(entryOf(w, entry));
                QTest::keyClick(menu, Qt::Key_Return);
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
            [](QWidget *w) { QTest::keyClick(w, Qt::Key_Escape); });
    }

    // Waits until every step ran; false when one failed or time ran out.
    bool finish(int timeoutMs = boundMs)
    {
        return waitUntil([this]() { return _steps.empty(); }, timeoutMs) && _failures.isEmpty();
    }
    const QStringList &failures() const { return _failures; }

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
            _failures << QStringLiteral("never shown: ") + _steps.front().what + QStringLiteral(" (shown: ")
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
        QTimer::singleShot(0, [this, step = std::move(step), target]() {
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
    QStringList _failures;
};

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

    ZembraHomeState &state() { return app->home()->state(); }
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
        for (const BookNode &n : state().nodes()) {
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
        ASSERT_TRUE(waitUntil([&] { return state().selectedNode() && state().selectedNode()->id == n->id; }));
        ASSERT_TRUE(waitUntil([&] { return body()->isVisible() && !body()->isReadOnly(); }));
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

    // Opens the app bar's project menu and chooses an entry with the mouse's
    // stand-in, the keyboard, so the menu runs the entry's dialog itself.
    void projectMenu(const QString &entry)
    {
        modals.choose(entry);
        click(barButton("AppBarProjectMenu"));
    }

    // Adds an item through the new-item dialog (started by the button).
    void newItem(QWidget *button, BookNodeType type, const QString &title)
    {
        const std::size_t before = state().nodes().size();
        modals.then(QStringLiteral("NodeDraftDialog"), [type, title](QWidget *dialog) {
            auto *types = named<QComboBox>(dialog, QStringLiteral("NodeDraftType"));
            if (types)
                types->setCurrentIndex(types->findData(int(type)));
            typeInto(dialog, QStringLiteral("NodeDraftTitle"), title);
            click(named(dialog, QStringLiteral("NodeDraftCreate")));
        });
        click(button);
        ASSERT_TRUE(modals.finish());
        ASSERT_TRUE(waitUntil([&] { return state().nodes().size() == before + 1 && node(title); }));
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
    ASSERT_TRUE(waitUntil([&] { return state().selectedNode().has_value() && body()->isVisible(); }));
    EXPECT_EQ(state().metadata()->title, QStringLiteral("Zembra user guide"));
    const QString guide = *state().projectPath();
    const qint64 first = state().selectedNode()->id;
    click(navigation("EditorNextItem"));
    ASSERT_TRUE(waitUntil([&] { return state().selectedNode() && state().selectedNode()->id != first; }));

    // A new book through the title question and the save panel.
    const QString bookPath = pathOf(QStringLiteral("Harbour Lights.zembra"));
    files.saveAnswers.push_back(bookPath);
    modals.then(QStringLiteral("textQuestionDialog"), [](QWidget *dialog) {
        typeInto(dialog, QStringLiteral("textQuestionField"), QStringLiteral("Harbour Lights"));
        click(named(dialog, QStringLiteral("textQuestionAction")));
    });
    click(barButton("AppBarNewBook"));
    ASSERT_TRUE(modals.finish());
    ASSERT_TRUE(waitUntil([&] { return state().projectPath() == bookPath; }));
    EXPECT_EQ(state().metadata()->title, QStringLiteral("Harbour Lights"));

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
    {
        const qint64 dragged = node(QStringLiteral("Lantern Night"))->id;
        const qint64 target = node(QStringLiteral("The Quay"))->id;
        const QModelIndex from = tree()->structureModel()->indexOfNode(dragged);
        std::unique_ptr<QMimeData> mime(tree()->structureModel()->mimeData({from}));
        const QRect row = tree()->rowRect(target);
        const QPoint upper(row.center().x(), row.top() + 2);
        QDragEnterEvent enter(upper, Qt::MoveAction, mime.get(), Qt::LeftButton, {});
        QApplication::sendEvent(tree()->viewport(), &enter);
        QDragMoveEvent move(upper, Qt::MoveAction, mime.get(), Qt::LeftButton, {});
        QApplication::sendEvent(tree()->viewport(), &move);
        QDropEvent drop(QPointF(upper), Qt::MoveAction, mime.get(), Qt::LeftButton, {});
        QApplication::sendEvent(tree()->viewport(), &drop);
        ASSERT_TRUE(waitUntil([&] { return node(QStringLiteral("Lantern Night"))->position < node(QStringLiteral("The Quay"))->position; }));
    }

    // Writing with formatting, a table, a callout, a divider and an image.
    selectInTree(QStringLiteral("The Quay"));
    typeAtEnd(QStringLiteral("Gulls circled the quay at dawn"));
    selectWord(QStringLiteral("Gulls"));
    click(formatting("FormatBold"));
    selectWord(QStringLiteral("dawn"));
    click(formatting("FormatItalic"));
    EXPECT_TRUE(state().bodyController().text().contains(QStringLiteral("**Gulls**")));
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
    const QString written = state().bodyController().text();
    EXPECT_TRUE(written.contains(QStringLiteral("[!IMPORTANT]"))) << written.toStdString();
    EXPECT_TRUE(written.contains(QStringLiteral("|"))) << written.toStdString();
    EXPECT_TRUE(written.contains(QStringLiteral("!["))) << written.toStdString();
    ASSERT_TRUE(waitUntil([&] { return state().saved(); }, 15000));

    // A new version, locked and unlocked, compared, commented.
    const std::size_t versionsBefore = state().versions().size();
    click(navigation("EditorNewVersion"));
    ASSERT_TRUE(waitUntil([&] { return state().versions().size() == versionsBefore + 1; }));
    typeAtEnd(QStringLiteral("\nThe second draft adds rain,on the windows."));
    ASSERT_TRUE(waitUntil([&] { return state().saved(); }, 15000));
    click(navigation("EditorToggleLock"));
    ASSERT_TRUE(waitUntil([&] { return state().currentVersionLocked(); }));
    click(navigation("EditorToggleLock"));
    ASSERT_TRUE(waitUntil([&] { return !state().currentVersionLocked(); }));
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
    ASSERT_TRUE(waitUntil([&] { return state().versionComments().size() == 1; }));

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
    ASSERT_TRUE(waitUntil([&] { return state().bodyController().text().contains(QStringLiteral("barrels")); }));

    // The check finds the missing space and applies its suggestion.
    modals.then(QStringLiteral("manuscriptCheckDialog"), [](QWidget *dialog) {
        // The finding at "rain,on": applied from its row, or from the pane
        // beside the list once the row is chosen.
        QWidget *found = nullptr;
        for (QWidget *row : dialog->findChildren<QWidget *>(QStringLiteral("issueRow"))) {
            for (QLabel *label : row->findChildren<QLabel *>()) {
                if (label->text().contains(QStringLiteral("rain,on")))
                    found = row;
            }
        }
        EXPECT_NE(found, nullptr);
        if (!found) {
            QTest::keyClick(dialog, Qt::Key_Escape);
            return;
        }
        if (auto *apply = found->findChild<QAbstractButton *>(QStringLiteral("issueApply"))) {
            click(apply);
            return;
        }
        QTest::mouseClick(found, Qt::LeftButton);
        click(named(dialog, QStringLiteral("contextApply")));
    });
    projectMenu(QStringLiteral("check"));
    ASSERT_TRUE(modals.finish());
    ASSERT_TRUE(waitUntil([&] { return state().bodyController().text().contains(QStringLiteral("rain, on")); }));

    // Every dialog of the project menu, opened and closed.
    for (const char *entry : {"demoBooks", "import", "backupHistory", "trash", "goals", "aiSettings",
                              "appearanceSettings", "languageSettings", "whatsNew"}) {
        SCOPED_TRACE(entry);
        modals.choose(QString::fromLatin1(entry));
        modals.dismissAnyDialog();
        click(barButton("AppBarProjectMenu"));
        ASSERT_TRUE(modals.finish());
        settle();
    }

    // The three publication exports, into the test's folder.
    exportAs("ExportDocx", QStringLiteral("harbour.docx"));
    exportAs("ExportEpub", QStringLiteral("harbour.epub"));
    exportAs("ExportPdf", QStringLiteral("harbour.pdf"));
    QFile pdf(pathOf(QStringLiteral("harbour.pdf")));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.read(4) == "%PDF");

    // Russian, then a dark theme.
    modals.choose(QStringLiteral("languageSettings"));
    modals.then(QStringLiteral("SettingsChoiceDialog"),
                [](QWidget *dialog) { click(named(dialog, QStringLiteral("SettingsChoice_application"))); });
    modals.then(QStringLiteral("SettingsChoiceDialog"),
                [](QWidget *dialog) { click(named(dialog, QStringLiteral("SettingsChoice_russian"))); });
    click(barButton("AppBarProjectMenu"));
    ASSERT_TRUE(modals.finish());
    ASSERT_TRUE(waitUntil([&] { return app->language() == AppLanguage::russian; }));
    modals.choose(QStringLiteral("appearanceSettings"));
    modals.then(QStringLiteral("AppearanceSettingsDialog"), [](QWidget *dialog) {
        click(named(dialog, QStringLiteral("ModeSegment_dark")));
        click(named(dialog, QStringLiteral("PaletteOption_forest")));
        click(named(dialog, QStringLiteral("AppearanceApply")));
    });
    click(barButton("AppBarProjectMenu"));
    ASSERT_TRUE(modals.finish());
    ASSERT_TRUE(waitUntil([&] { return app->themeSettings().mode == AppThemeMode::dark; }));

    // Last words, then quit.
    selectInTree(QStringLiteral("Lantern Night"));
    typeAtEnd(QStringLiteral("Lanterns swayed above the water"));
    app.reset();
    documents.reset();

    // A second connection reads every typed word back from the file.
    SQLite::Database file(bookPath.toStdString(), SQLite::OPEN_READONLY);
    const auto current = [&file](const char *title) {
        SQLite::Statement query(file, "SELECT v.content FROM node_versions v JOIN book_nodes n ON n.id = v.node_id "
                                      "WHERE n.title = ? AND v.is_current = 1");
        query.bind(1, title);
        return query.executeStep() ? QString::fromStdString(query.getColumn(0).getString()) : QString();
    };
    const QString quay = current("The Quay");
    for (const char *words : {"**Gulls**", "*dawn*", "circled the quay at", "The ferryman counted barrels.",
                              "[!IMPORTANT]", "Mind the tide", "Nightfall came early.", "The second draft adds rain, on the windows."}) {
        EXPECT_TRUE(quay.contains(QString::fromUtf8(words))) << words << "\n" << quay.toStdString();
    }
    EXPECT_FALSE(quay.contains(QStringLiteral("crates")));
    EXPECT_EQ(current("Lantern Night").trimmed(), QStringLiteral("Lanterns swayed above the water"));
    SQLite::Statement parts(file, "SELECT COUNT(*) FROM book_nodes WHERE title IN ('Part One', 'The Quay', 'Lantern Night')");
    ASSERT_TRUE(parts.executeStep());
    EXPECT_EQ(parts.getColumn(0).getInt(), 3);
    SQLite::Statement comments(file, "SELECT body FROM version_comments");
    ASSERT_TRUE(comments.executeStep());
    EXPECT_EQ(comments.getColumn(0).getString(), "Name the ferryman");
    EXPECT_TRUE(QFileInfo::exists(guide));
}
