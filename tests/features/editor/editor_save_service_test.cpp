/*
 * Runs the save service against project files on disk and checks what a save leaves in three
 * places: the editor's draft, the session and the stored project. A typical test opens a project
 * through navigation, loads the result into the editor, types a title or content, and then saves
 * either by calling save() or by firing a hand-driven timer that runs the autosave. Loading must
 * come before typing, because a draft that was not loaded for the selected node is refused. The
 * last tests check word and character counting on bare texts, without a project.
 */
#include "features/editor/editor_save_service.h"

#include "feature_fixture.h"
#include "support/event_wait.h"

#include "data/store/project_database.h"
#include "features/editor/editor_controller.h"
#include "session/project_session_controller.h"
#include "session/workspace_navigation_commands.h"

#include <QTextBoundaryFinder>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <gtest/gtest.h>

using namespace zembra;

namespace {

// The main editor as the workspace window wires it: can save while a node
// with a version is selected, locked when that version is, and the autosave
// runs the save service.
class SaveServiceTest : public ::testing::Test
{
protected:
    // Members are built in this order and destroyed in reverse. The clock and the files must exist
    // before db is created from them, and the session before the navigation that is built on it.
    test::FakeClock clock;
    test::ProjectFiles files;
    std::shared_ptr<ProjectDatabase> db = files.create(QStringLiteral("book"), clock);
    ProjectSessionController session;
    WorkspaceNavigationCommands navigation{session};
    // Points into the timer that SetUp moves into the editor, so it is valid only while that
    // editor lives.
    test::ManualAutosaveTimer *timer = nullptr;
    std::unique_ptr<EditorController> editor;
    // Built from the session and the editor, and declared after both so that it is destroyed
    // first.
    std::unique_ptr<EditorSaveService> service;
    // Results of the saves the timer started, in order. A direct call of service->save() adds
    // nothing here.
    std::vector<EditorSaveResult> autosaves;

    void SetUp() override
    {
        auto manual = std::make_unique<test::ManualAutosaveTimer>();
        timer = manual.get();
        // The editor comes before the service because the service takes a reference to it. The
        // autosave callback reads the service member only when it runs, so the timer must not be
        // fired before SetUp has ended.
        editor = std::make_unique<EditorController>(
            [this] { return session.selectedNodeId() && session.currentVersionId(); },
            [this] { return session.currentVersion() && session.currentVersion()->locked; },
            [this]() -> QCoro::Task<> {
                // The save runs to its end before the coroutine returns, which lets a test read
                // the new entry straight after timer->fire().
                autosaves.push_back(service->save());
                co_return;
            },
            EditorController::kDefaultAutosaveDelay, std::move(manual));
        service = std::make_unique<EditorSaveService>(session, *editor);
    }

    // Opens the project and loads the first node, as the window applies a
    // navigation result.
    void open(const std::shared_ptr<ProjectDatabase> &project)
    {
        apply(navigation.openProject(project, project->path()));
    }
    void apply(const WorkspaceNavigationResult &result)
    {
        // A navigation that did not complete leaves the editor as it was. A completed one without
        // a node or version loads empty strings.
        if (result.status == WorkspaceNavigationStatus::completed)
            editor->load(result.node ? result.node->title : QString(),
                         result.version ? result.version->content : QString());
    }
    void selectAndLoad(qint64 nodeId)
    {
        // The session must select first, since the load reads the title and text from it. Both are
        // dereferenced unchecked, so the node must exist and have a current version.
        session.selectNode(nodeId);
        editor->load(session.selectedNode()->title, session.currentVersion()->content);
    }

    std::pair<qint64, qint64> activity(ProjectDatabase &project)
    {
        // SUM over no rows is NULL, which COALESCE turns into 0, so a project without writing
        // sessions reads as {0, 0}. An aggregate without GROUP BY yields exactly one row, so the
        // result of executeStep() needs no check. The sums run over the whole project, not one
        // node.
        SQLite::Statement query(project.database(),
                                "SELECT COALESCE(SUM(words_added), 0), COALESCE(SUM(characters_added), 0) "
                                "FROM writing_sessions");
        query.executeStep();
        return {query.getColumn(0).getInt64(), query.getColumn(1).getInt64()};
    }
};

} // namespace

TEST_F(SaveServiceTest, SavesContentTitleAndActivity)
{
    // The saved node sits between two others, so the comparison of the trees below also covers its
    // neighbours and their order.
    test::addNode(*db, QStringLiteral("Before"), BookNodeType::chapter, {}, QStringLiteral("before"));
    const qint64 node = test::addNode(*db, QStringLiteral("One"), BookNodeType::chapter, {}, QStringLiteral("one two"));
    test::addNode(*db, QStringLiteral("After"), BookNodeType::chapter, {}, QStringLiteral("after"));
    open(db);
    selectAndLoad(node);
    editor->titleController().setText(QStringLiteral("  Renamed  "));
    editor->contentController().setText(QStringLiteral("one two three **four**"));

    const auto result = service->save();
    ASSERT_EQ(result.status, EditorSaveStatus::saved) << result.error.value_or(UiText()).english().toStdString();
    EXPECT_TRUE(editor->isSaved());
    EXPECT_EQ(db->getCurrentVersion(node)->content, QStringLiteral("one two three **four**"));
    // The blanks around the typed title are trimmed before it is stored.
    EXPECT_EQ(session.selectedNode()->title, QStringLiteral("Renamed"));
    // The session's tree is the file's tree again, the saved node included.
    EXPECT_EQ(session.nodes(), db->listNodes());
    // The asterisks do not count: one, two, three and four make 4 words.
    EXPECT_EQ(session.currentVersion()->wordCount, 4);
    // Activity is the growth over the old text. Words go from 2 to 4, which adds 2; characters go
    // from 7 in "one two" to 18 in "one two three four", which adds 11.
    EXPECT_EQ(activity(*db), std::make_pair(qint64(2), qint64(11)));
}

TEST_F(SaveServiceTest, TheFirstSaveOfASectionWithoutVersionCreatesDraftOne)
{
    const qint64 node = test::addNode(*db, QStringLiteral("One"), BookNodeType::chapter, {}, std::nullopt);
    session.open(db, db->path());
    // Selected in the session, but without a version (as after a version
    // was removed behind the session's back).
    session.selectNode(node);
    db->database().exec("DELETE FROM node_versions");
    // The delete went straight to the database, so the session must read the project again before
    // it notices that the version is gone.
    session.refreshProject();
    // Loaded by hand, because selectAndLoad() would dereference the version that is not there.
    editor->load(QStringLiteral("One"), QString());
    ASSERT_FALSE(session.currentVersionId());

    editor->contentController().setText(QStringLiteral("Text"));
    // The fixture's first editor callback is false here, as there is no version id, yet a direct
    // save() still writes and creates the version.
    EXPECT_EQ(service->save().status, EditorSaveStatus::saved);
    ASSERT_EQ(db->listVersions(node).size(), 1u);
    EXPECT_EQ(session.currentVersion()->label, QStringLiteral("Draft 1"));
    EXPECT_EQ(session.currentVersion()->content, QStringLiteral("Text"));
}

TEST_F(SaveServiceTest, ABlankTitleIsStoredAsUntitledChapter)
{
    test::addNode(*db, QStringLiteral("One"));
    open(db);
    editor->titleController().setText(QStringLiteral("   "));
    EXPECT_EQ(service->save().status, EditorSaveStatus::saved);
    EXPECT_EQ(session.selectedNode()->title, QStringLiteral("Untitled chapter"));
    // The fallback title goes to the store and the session only. The draft keeps the blanks as
    // typed and still counts as saved, although it differs from the stored title.
    EXPECT_EQ(editor->draft().title, QStringLiteral("   "));
    EXPECT_TRUE(editor->isSaved());
}

TEST_F(SaveServiceTest, ActivityComparesGraphemesWithGraphemes)
{
    struct Case
    {
        const char *name;
        QString before;
        QString after;
        qint64 words;
        qint64 characters;
    };
    // A thumbs-up with a skin tone is one character of four UTF-16 units.
    const QString thumbs = QString::fromUtf8("\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD");
    // The first text grows from 2 characters to 3, so 1 is recorded; taking the old count in
    // graphemes and the new one in UTF-16 units would give 6 - 2 = 4. Shrinking from 13 characters
    // to 3 records 0, not -10. "**one** two" reads as "one two", so 7 - 3 = 4 characters and one
    // word are added.
    const std::vector<Case> cases{
        {"one more character after an emoji", QStringLiteral("a") + thumbs, QStringLiteral("a") + thumbs + "b", 0, 1},
        {"deleting text records nothing", QStringLiteral("one two three"), QStringLiteral("one"), 0, 0},
        {"markup is not counted", QStringLiteral("one"), QStringLiteral("**one** two"), 1, 4},
    };
    int n = 0;
    for (const Case &c : cases) {
        // A fresh project for each case, because activity() sums all sessions of a file and a
        // shared one would carry the earlier cases along.
        auto project = files.create(QStringLiteral("case%1").arg(n++), clock);
        test::addNode(*project, QStringLiteral("One"), BookNodeType::chapter, {}, c.before);
        open(project);
        editor->contentController().setText(c.after);
        EXPECT_EQ(service->save().status, EditorSaveStatus::saved) << c.name;
        EXPECT_EQ(activity(*project), std::make_pair(c.words, c.characters)) << c.name;
    }
}

// The save measures the text once and hands its counts to the store; they
// must be the counts the store would take itself.
TEST_F(SaveServiceTest, StoredCountsAreTheStoresOwn)
{
    const QString thumbs = QString::fromUtf8("\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD");
    const QString texts[] = {
        QStringLiteral("**one** two <!-- zembra-color:#C62828 -->red<!-- /zembra-color -->"),
        QStringLiteral("# Title\n\n![map](zembra-image:4 \"cap\")\n\n---\n\n- a\n    - b\n"),
        QStringLiteral("| a | b |\n|---|---|\n| c | d<br>e |\n\n> [!IMPORTANT]\n> Keep it.") + thumbs,
        QStringLiteral("   \n\t"),
        QStringLiteral("\u0421\u043b\u043e\u0432\u043e  ```x```"),
    };
    int n = 0;
    for (const QString &text : texts) {
        auto project = files.create(QStringLiteral("counts%1").arg(n++), clock);
        // The node starts with a text that differs from every entry in the list, so each save has
        // a change to write.
        const qint64 node =
            test::addNode(*project, QStringLiteral("One"), BookNodeType::chapter, {}, QStringLiteral("old"));
        open(project);
        editor->contentController().setText(text);
        ASSERT_EQ(service->save().status, EditorSaveStatus::saved);
        // Counted here directly from the raw text, while the stored numbers took the way through
        // the editor and the service. A difference means the two ways no longer measure the same
        // text.
        const ContentTextCounts expected = ManuscriptFormatting::contentCounts(text);
        const auto stored = project->getCurrentVersion(node);
        EXPECT_EQ(stored->wordCount, expected.words) << text.toStdString();
        EXPECT_EQ(stored->characterCount, expected.characters) << text.toStdString();
    }
}

TEST_F(SaveServiceTest, OutcomesThatDoNotWrite)
{
    // Nothing open, nothing selected.
    EXPECT_EQ(service->save().status, EditorSaveStatus::unavailable);
    const qint64 node = test::addNode(*db, QStringLiteral("One"), BookNodeType::chapter, {}, QStringLiteral("kept"));
    // Opens the project in the session alone. The fixture's open() would also select a node, and
    // the save would no longer be unavailable.
    session.open(db, db->path());
    EXPECT_EQ(service->save().status, EditorSaveStatus::unavailable);

    // A locked version reverts the draft even without a change.
    selectAndLoad(node);
    // Locked through the session, so the service learns of it and answers locked. A lock set
    // directly in the store ends as failed instead, as AStoreErrorFailsAndRetriesLater shows.
    session.setVersionLocked(true, *session.currentVersionId());
    editor->contentController().setText(QStringLiteral("changed"));
    EXPECT_EQ(service->save().status, EditorSaveStatus::locked);
    EXPECT_EQ(editor->draft().content, QStringLiteral("kept"));
    // Unlocked again, or the next save would be turned away for the lock and not for the save
    // already running.
    session.setVersionLocked(false, *session.currentVersionId());

    // A save already running.
    editor->contentController().setText(QStringLiteral("changed"));
    // Puts the editor into its saving state without the service. abortSave() below has to end that
    // state, since nothing else here would.
    ASSERT_TRUE(editor->beginSave());
    EXPECT_EQ(service->save().status, EditorSaveStatus::alreadySaving);
    editor->abortSave();
    EXPECT_EQ(db->getCurrentVersion(node)->content, QStringLiteral("kept"));
}

TEST_F(SaveServiceTest, ASectionSwitchDuringTheSaveSupersedesIt)
{
    // Section One is the one open() loads, as the first node. Two is there to be switched to.
    const qint64 one = test::addNode(*db, QStringLiteral("One"), BookNodeType::chapter, {}, QStringLiteral("a"));
    const qint64 two = test::addNode(*db, QStringLiteral("Two"), BookNodeType::chapter, {}, QStringLiteral("b"));
    open(db);
    editor->contentController().setText(QStringLiteral("a changed"));

    // Another screen reacts to the reload by selecting another section.
    bool switched = false;
    // The session emits this signal while save() is still running, so the handler changes the
    // selection in the middle of the save. The flag is set before selectNode() so that a signal
    // raised by the switch itself does not select again.
    auto connection = QObject::connect(&session, &ProjectSessionController::changed, [&] {
        if (!switched) {
            switched = true;
            session.selectNode(two);
        }
    });
    EXPECT_EQ(service->save().status, EditorSaveStatus::superseded);
    // The handler captures local variables by reference and the session outlives them, so the
    // connection must end within this test.
    QObject::disconnect(connection);
    EXPECT_FALSE(editor->isSaving());
    EXPECT_FALSE(editor->isSaved());
    // The editor keeps its old baseline although the file already holds the new text: a superseded
    // save is not acknowledged to a draft whose section is no longer selected.
    EXPECT_EQ(editor->persistedContent(), QStringLiteral("a"));
    // What was written stays written.
    EXPECT_EQ(db->getCurrentVersion(one)->content, QStringLiteral("a changed"));
    EXPECT_EQ(db->getCurrentVersion(two)->content, QStringLiteral("b"));
}

TEST_F(SaveServiceTest, AStoreErrorFailsAndRetriesLater)
{
    const qint64 node = test::addNode(*db, QStringLiteral("One"), BookNodeType::chapter, {}, QStringLiteral("a"));
    open(db);
    // Locked behind the session's back: the store refuses the write.
    const qint64 version = *session.currentVersionId();
    // Going past the session leaves it believing the version is unlocked, so the save gets as far
    // as the store.
    db->setVersionLocked(true, version);
    editor->titleController().setText(QStringLiteral("Renamed"));
    editor->contentController().setText(QStringLiteral("b"));

    const auto result = service->save();
    EXPECT_EQ(result.status, EditorSaveStatus::failed);
    ASSERT_TRUE(result.error);
    // The store's own message reaches the caller, with the version's id filled in.
    EXPECT_EQ(result.error->english(), QStringLiteral("Version %1 is locked.").arg(version));
    EXPECT_FALSE(editor->isSaving());
    EXPECT_TRUE(timer->isActive());
    // Nothing of the save is written: neither text, title nor activity.
    EXPECT_EQ(db->getCurrentVersion(node)->content, QStringLiteral("a"));
    EXPECT_EQ(db->listNodes().front().title, QStringLiteral("One"));
    EXPECT_EQ(activity(*db), std::make_pair(qint64(0), qint64(0)));
}

TEST_F(SaveServiceTest, ASaveMeetingAReaderIsHeldBackWithTheWordsAndGoesThroughOnceTheReaderLetsGo)
{
    const qint64 node = test::addNode(*db, QStringLiteral("One"), BookNodeType::chapter, {}, QStringLiteral("a"));
    // The window's opening: a write gives up where another program reads.
    db->setWriteBusyWait(kWindowWriteBusyWait);
    open(db);
    // Another program holds a read transaction on the book, as a backup
    // tool does.
    SQLite::Database reader(db->path().toStdString(), SQLite::OPEN_READONLY);
    // In SQLite a plain BEGIN is deferred and takes no lock yet. The SELECT after it starts the
    // read, and the open transaction keeps that read lock until COMMIT, even though the statement
    // itself is finished.
    reader.exec("BEGIN");
    reader.execAndGet("SELECT count(*) FROM sqlite_master");

    editor->titleController().setText(QStringLiteral("Renamed"));
    editor->contentController().setText(QStringLiteral("typed while read"));
    // fire() tells whether a pending timer ran, so this also proves that typing had armed it.
    ASSERT_TRUE(timer->fire());
    ASSERT_EQ(autosaves.size(), 1u);
    // A busy file is reported apart from a failed save, because waiting is enough to cure it.
    EXPECT_EQ(autosaves[0].status, EditorSaveStatus::heldBack) << autosaves[0].error.value_or(UiText()).english().toStdString();
    ASSERT_TRUE(autosaves[0].error);
    EXPECT_EQ(autosaves[0].error->english(), QStringLiteral("Another program is reading the book"));
    // The words stay, unsaved, and are tried again soon.
    EXPECT_FALSE(editor->isSaved());
    EXPECT_FALSE(editor->isSaving());
    EXPECT_EQ(editor->contentController().text(), QStringLiteral("typed while read"));
    EXPECT_TRUE(timer->isActive());
    // A held-back save is retried after its own delay, not after the default one the editor was
    // built with.
    EXPECT_EQ(timer->delay(), EditorController::kHeldBackRetryDelay);
    // Nothing of the save is in the file.
    EXPECT_EQ(db->getCurrentVersion(node)->content, QStringLiteral("a"));
    EXPECT_EQ(db->listNodes().front().title, QStringLiteral("One"));
    EXPECT_EQ(activity(*db), std::make_pair(qint64(0), qint64(0)));

    // Still read: held back again.
    ASSERT_TRUE(timer->fire());
    ASSERT_EQ(autosaves.size(), 2u);
    EXPECT_EQ(autosaves[1].status, EditorSaveStatus::heldBack);

    reader.exec("COMMIT");
    ASSERT_TRUE(timer->fire());
    ASSERT_EQ(autosaves.size(), 3u);
    EXPECT_EQ(autosaves[2].status, EditorSaveStatus::saved) << autosaves[2].error.value_or(UiText()).english().toStdString();
    EXPECT_TRUE(editor->isSaved());
    EXPECT_FALSE(editor->isHeldBack());
    EXPECT_EQ(db->getCurrentVersion(node)->content, QStringLiteral("typed while read"));
    EXPECT_EQ(db->listNodes().front().title, QStringLiteral("Renamed"));
    // The words added are counted once.
    EXPECT_EQ(activity(*db).first, 2);
}

TEST_F(SaveServiceTest, TheAutosaveWritesAfterTheTimer)
{
    const qint64 node = test::addNode(*db, QStringLiteral("One"), BookNodeType::chapter, {}, QStringLiteral("a"));
    open(db);
    editor->contentController().setText(QStringLiteral("typed"));
    ASSERT_TRUE(timer->fire());
    ASSERT_EQ(autosaves.size(), 1u);
    EXPECT_EQ(autosaves[0].status, EditorSaveStatus::saved);
    EXPECT_EQ(db->getCurrentVersion(node)->content, QStringLiteral("typed"));
    // A successful save leaves nothing pending, unlike a failed or held-back one, which arms the
    // timer again.
    EXPECT_FALSE(timer->isActive());
}

TEST_F(SaveServiceTest, ADraftNeverReachesAnotherProject)
{
    test::addNode(*db, QStringLiteral("One"), BookNodeType::chapter, {}, QStringLiteral("first book"));
    open(db);
    editor->contentController().setText(QStringLiteral("unsaved words of the first book"));
    ASSERT_TRUE(timer->isActive());

    // Another project replaces the first while the autosave is pending: the
    // draft goes with the old project in the same step.
    auto other = files.create(QStringLiteral("other"), clock);
    const qint64 otherNode = test::addNode(*other, QStringLiteral("A"), BookNodeType::chapter, {}, QStringLiteral("b"));
    // The result is deliberately not applied yet. The session is already on the new node while the
    // editor has not been loaded for it.
    const auto result = navigation.openProject(other, other->path());
    ASSERT_EQ(result.status, WorkspaceNavigationStatus::completed);
    // Since apply() has not run, the emptied draft and the stopped timer come from the change of
    // project itself and not from a load.
    EXPECT_FALSE(timer->isActive());
    EXPECT_TRUE(editor->isSaved());
    EXPECT_EQ(editor->draft().content, QString());
    EXPECT_FALSE(timer->fire());

    // Even typed into before it was loaded for the new node, the editor's
    // text is not written there.
    editor->contentController().setText(QStringLiteral("stray"));
    // A node and a version are selected, so the save is not unavailable. It is refused because the
    // editor was never loaded for them.
    EXPECT_EQ(service->save().status, EditorSaveStatus::superseded);
    EXPECT_EQ(other->getCurrentVersion(otherNode)->content, QStringLiteral("b"));

    // Once loaded for the node, saving works again.
    apply(result);
    editor->contentController().setText(QStringLiteral("b2"));
    EXPECT_EQ(service->save().status, EditorSaveStatus::saved);
    EXPECT_EQ(other->getCurrentVersion(otherNode)->content, QStringLiteral("b2"));
}

TEST_F(SaveServiceTest, ARestoreReloadDropsTheDraft)
{
    const qint64 node = test::addNode(*db, QStringLiteral("One"), BookNodeType::chapter, {}, QStringLiteral("a"));
    open(db);
    editor->contentController().setText(QStringLiteral("typed before the restore"));
    // After a backup is restored the session reloads the file from scratch.
    session.refreshProject(true);
    EXPECT_TRUE(editor->isSaved());
    EXPECT_FALSE(timer->isActive());
    // The reload only dropped the draft. Selecting the node again and applying the result brings
    // the file's text back into the editor.
    apply(test::awaitTask(navigation.selectNode(node, AsyncDecision(), true)));
    EXPECT_EQ(editor->draft().content, QStringLiteral("a"));
    EXPECT_EQ(db->getCurrentVersion(node)->content, QStringLiteral("a"));
}

TEST_F(SaveServiceTest, ReopeningTheSameFileKeepsSaving)
{
    const qint64 node = test::addNode(*db, QStringLiteral("One"), BookNodeType::chapter, {}, QStringLiteral("a"));
    open(db);
    // A second database object on the same file, while the test still holds the first.
    auto again = files.open(QStringLiteral("book"), clock);
    open(again);
    editor->contentController().setText(QStringLiteral("after reopening"));
    EXPECT_EQ(service->save().status, EditorSaveStatus::saved);
    EXPECT_EQ(again->getCurrentVersion(node)->content, QStringLiteral("after reopening"));
    // The session closed the first database when it moved to the second, although db still shares
    // ownership of it here.
    EXPECT_FALSE(db->isOpen());
}

TEST(EditorTextMetricsTest, CountsByTheSharedRule)
{
    struct Case
    {
        const char *name;
        QString text;
        EditorTextMetrics expected;
    };
    // Ends in a blank that is trimmed before counting: 220 letters and 219 blanks between them
    // make 439 characters. One more "w" keeps that last blank, giving 221 + 220 = 441.
    QString words220;
    for (int i = 0; i < 220; ++i)
        words220 += QStringLiteral("w ");
    const QString family = QString::fromUtf8("\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7");
    // The expected figures are words, characters and a third that is 0 without words, 1 up to 220
    // words and 2 from 221. Blanks and line breaks inside the text count as characters: dropping
    // the divider and the image leaves "one" and "two" with two breaks between, 3 + 2 + 3 = 8. A
    // carriage return with its line feed counts once, so "one\r\ntwo" has 7.
    const std::vector<Case> cases{
        {"empty", QString(), {0, 0, 0}},
        {"blank", QStringLiteral(" \n\t "), {0, 0, 0}},
        {"one word", QStringLiteral("word"), {1, 4, 1}},
        {"220 words", words220, {220, 439, 1}},
        {"221 words", words220 + QStringLiteral("w"), {221, 441, 2}},
        {"markup and markers are not counted", QStringLiteral("<!-- zembra-align:center -->**bold** text"),
         {2, 9, 1}},
        {"images and dividers are dropped", QStringLiteral("one\n\n---\n\n![alt](zembra-image:4)\n\ntwo"),
         {2, 8, 1}},
        {"a family emoji is one character", family, {1, 1, 1}},
        {"ideographic space separates words", QStringLiteral("a") + QChar(0x3000) + QStringLiteral("b"), {2, 3, 1}},
        // The ends of the content text are trimmed before counting.
        {"an indented code block", QStringLiteral("    code  here  \n\ntext"), {3, 16, 1}},
        {"a line break at the end", QStringLiteral("one  \ntwo  "), {2, 7, 1}},
        {"a carriage return", QStringLiteral("one\r\ntwo"), {2, 7, 1}},
        {"a combining accent", QStringLiteral("cafe") + QChar(0x0301), {1, 4, 1}},
    };
    for (const Case &c : cases) {
        // Counting from the stored markup and counting from text already converted must agree, so
        // both ways are held to the same figures.
        EXPECT_EQ(EditorSaveService::calculateMetrics(c.text), c.expected) << c.name;
        EXPECT_EQ(EditorTextMetrics::ofContentText(ManuscriptFormatting::toContentText(c.text)), c.expected) << c.name;
    }
}

// Texts of letters and punctuation are counted without the boundary finder;
// each character counted that way must stand alone exactly as the finder says.
TEST(EditorTextMetricsTest, StandaloneCharactersCountLikeTheBoundaryFinder)
{
    // Each step to a boundary past the start closes one cluster. The finder returns -1 at the end,
    // which stops the loop.
    const auto finderCount = [](const QString &text) {
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
        qint64 clusters = 0;
        while (finder.toNextBoundary() > 0)
            ++clusters;
        return clusters;
    };
    // Ends at U+20FF and so takes in the combining accents from U+0300 on, which must not be
    // counted as standing alone.
    for (char16_t c = 1; c < 0x2100; ++c) {
        if (QChar(c).isSurrogate())
            continue;
        // With a letter on both sides, joining to either neighbour shows in the count: "xax" gives
        // 3, but an accent in the middle merges with the first x and gives 2.
        const QString probe = QStringLiteral("x") + QChar(c) + QStringLiteral("x");
        EXPECT_EQ(countGraphemes(probe), finderCount(probe)) << "U+" << std::hex << int(c);
    }
    // Pairs the loop cannot form, as it puts one character between two letters: a carriage return
    // with a line feed is one cluster, so 3 in all.
    EXPECT_EQ(countGraphemes(QStringLiteral("a\r\nb")), 3);
    EXPECT_EQ(countGraphemes(QStringLiteral("e") + QChar(0x0301)), 1);
}
