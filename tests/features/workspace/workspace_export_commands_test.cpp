/*
 * Runs the manuscript check, the exports and the preview on real project files, with scripted
 * dialogs and save panels in the user's place. A test sets the answers first, awaits a command,
 * then reads what the fakes recorded: reports, template formats, suggested names and messages. A
 * publication export goes through saving the typed text, the check and its review, the template,
 * the destination and the writing, in that order, so an answer can end it at a chosen step.
 * Answers stay set until replaced, and the recorded lists grow until cleared.
 */
#include "export_road_fixture.h"

#include "data/exchange/export_test_support.h"
#include "data/store/project_database.h"
#include "features/editor/editor_controller.h"
#include "features/editor/editor_text_model.h"
#include "session/project_session_controller.h"
#include "features/workspace/workspace_export_commands.h"
#include "features/editor/editor_controller.h"
#include "features/editor/editor_text_model.h"
#include "features/workspace/workspace_navigation_controller.h"
#include "features/workspace/workspace_services.h"
#include "session/project_session_controller.h"
#include "session/workspace_command_ids.h"
#include "session/workspace_navigation_commands.h"
#include "features/editor/visual/manuscript_visual_editor.h"

#include <QFile>
#include <QFileInfo>
#include <QPdfDocument>

using namespace zembra;
using namespace zembra::test;

namespace {

// A file that is missing or cannot be opened reads as empty, so the checks on its content fail
// instead of the test breaking off here.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Returns the first issue whose whole matched text is the given one, in either case, and passes
// over issues without matched text. The pointer leads into the report and is valid only as long as
// that report; null means no such issue.
const ManuscriptIssue *findIssue(const ManuscriptCheckReport &report, const QString &matched)
{
    for (const ManuscriptIssue &issue : report.issues) {
        if (issue.matchedText && issue.matchedText->compare(matched, Qt::CaseInsensitive) == 0)
            return &issue;
    }
    return nullptr;
}

// The answer of a user who picks an issue: false means not to go on with the export, and the
// section and issue to open follow. The issue is copied, so the answer may outlive the report. A
// result that begins with true and is otherwise empty goes on instead.
ManuscriptCheckResult openAnswer(const ManuscriptIssue &issue, std::optional<QString> suggestion = std::nullopt)
{
    return {false, issue.nodeId, issue, std::move(suggestion)};
}

} // namespace

class ExportCommandsTest : public ExportRoadTest
{
protected:
    // A book in English whose second chapter has a style finding ("utilize").
    QString makeCheckedBook(const QString &name = QStringLiteral("Road"))
    {
        // The title is also the source of the suggested file names: "The Road Book" becomes
        // "The_Road_Book" with the format's suffix.
        auto db = files.open(name, clock);
        db->initializeProject(QStringLiteral("The Road Book"), QStringLiteral("en"));
        addNode(*db, QStringLiteral("Opening"), BookNodeType::chapter, std::nullopt,
                QStringLiteral("The road begins at dawn. It is long and quiet."));
        // The bold marks tell the two text exports apart: Markdown keeps "walk **on** together",
        // plain text has "walk on together".
        addNode(*db, QStringLiteral("Middle"), BookNodeType::chapter, std::nullopt,
                QStringLiteral("They utilize the map. Then they walk **on** together."));
        // Closed before the path is returned, so the window opens the finished file itself and
        // does not share this connection.
        db->close();
        return files.pathOf(name);
    }

    // Gives the first section with the title in the order of the book, so of two sections with the
    // same title the earlier one is meant. Tests that dereference the result directly rely on the
    // title being there.
    std::optional<qint64> nodeId(WorkspaceWindowState &state, const QString &title)
    {
        for (const BookNode &node : state.services().projectSession().nodes())
            if (node.title == title)
                return node.id;
        return std::nullopt;
    }
};

// The whole road on a real project: the check's finding opens the editor at
// its text, then every format is written through the scripted save panel and
// read back with a reader of its own.
TEST_F(ExportCommandsTest, TheRoadChecksOpensAFindingAndExportsEveryFormat)
{
    auto state = openRoad(makeCheckedBook());
    // Without the expected finding the script answers like a dismissed review, and the assertion
    // on the issue below reports what was missing.
    dialogs.review = [](const ManuscriptCheckReport &report) -> std::optional<ManuscriptCheckResult> {
        const ManuscriptIssue *issue = findIssue(report, QStringLiteral("utilize"));
        if (!issue)
            return std::nullopt;
        return openAnswer(*issue);
    };
    // False, because the answer picked an issue to open instead of going on.
    EXPECT_FALSE(awaitTask(state->controllers().exportCommands().showManuscriptCheck()));
    ASSERT_EQ(dialogs.reviews.size(), 1u);
    EXPECT_FALSE(dialogs.reviewedBeforeExport.front());
    const ManuscriptIssue *issue = findIssue(dialogs.reviews.front(), QStringLiteral("utilize"));
    ASSERT_TRUE(issue);
    // The section may still be opening when the check has returned, so the test waits for the
    // selection to arrive.
    ASSERT_TRUE(waitUntil([&] { return state->services().projectSession().selectedNodeId() == nodeId(*state, QStringLiteral("Middle")); }));
    EXPECT_EQ(state->workspaceMode(), WorkspaceMode::editor);
    // In "They utilize the map." the word starts at 5 and is 7 long, so the selection should run
    // from 5 to 12. Comparing the selected text checks both ends at once.
    const TextSelection selection = state->services().editorController().contentController().selection();
    EXPECT_EQ(state->services().editorController().contentController().text().mid(selection.start(), selection.end() - selection.start()),
              QStringLiteral("utilize"));
    // Once opened, the issue must not stay pending.
    EXPECT_FALSE(state->controllers().exportCommands().pendingManuscriptIssue());

    // Now go on with every export.
    dialogs.review = [](const ManuscriptCheckReport &) { return ManuscriptCheckResult{true, {}, {}, {}}; };
    dialogs.chooseTemplate = [](ManuscriptExportFormat) { return ManuscriptTemplate::classic; };
    // The names come with and without a suffix on purpose: "road" has to be written as
    // "road.docx", while "road.epub" and "road.md" must not get a second one.
    const QString docx = outPath(QStringLiteral("road"));
    const QString epub = outPath(QStringLiteral("road.epub"));
    const QString pdf = outPath(QStringLiteral("road-print"));
    const QString markdown = outPath(QStringLiteral("road.md"));
    const QString text = outPath(QStringLiteral("road-plain"));
    // The panel hands these out in turn, so their order must be that of the exports below.
    panels.saveAnswers = {docx, epub, pdf, markdown, text};

    awaitTask(state->controllers().exportCommands().exportPublication(ManuscriptExportFormat::docx));
    awaitTask(state->controllers().exportCommands().exportPublication(ManuscriptExportFormat::epub));
    awaitTask(state->controllers().exportCommands().exportPublication(ManuscriptExportFormat::pdf));
    // True writes Markdown and false plain text, as the suggested suffixes below show.
    awaitTask(state->controllers().exportCommands().exportProject(true));
    awaitTask(state->controllers().exportCommands().exportProject(false));

    EXPECT_EQ(panels.suggestedNames,
              (QStringList{QStringLiteral("The_Road_Book.docx"), QStringLiteral("The_Road_Book.epub"),
                           QStringLiteral("The_Road_Book.pdf"), QStringLiteral("The_Road_Book.md"),
                           QStringLiteral("The_Road_Book.txt")}));
    EXPECT_EQ(messages, (QStringList{QStringLiteral("DOCX exported to ") + docx + QStringLiteral(".docx"),
                                     QStringLiteral("EPUB exported to ") + epub,
                                     QStringLiteral("PDF exported to ") + pdf + QStringLiteral(".pdf"),
                                     QStringLiteral("Exported to ") + markdown,
                                     QStringLiteral("Exported to ") + text + QStringLiteral(".txt")}));

    // DOCX and EPUB: the archives open with libzip and hold the text.
    const auto docxEntries = zembra::testing::readZip(readFile(docx + QStringLiteral(".docx")));
    EXPECT_TRUE(zembra::testing::entryData(docxEntries, QStringLiteral("word/document.xml"))
                    .contains("They utilize the map."));
    const auto epubEntries = zembra::testing::readZip(readFile(epub));
    EXPECT_EQ(zembra::testing::entryData(epubEntries, QStringLiteral("mimetype")), "application/epub+zip");
    // Which entry holds the chapter is left open: the text may stand in whichever one, and the
    // test looks through them in turn.
    bool epubHasText = false;
    for (const auto &entry : epubEntries)
        epubHasText = epubHasText || entry.data.contains("The road begins at dawn.");
    EXPECT_TRUE(epubHasText);

    // PDF: Qt PDF reads it and finds the text on its pages.
    QPdfDocument document;
    document.load(pdf + QStringLiteral(".pdf"));
    ASSERT_EQ(document.status(), QPdfDocument::Status::Ready);
    ASSERT_GE(document.pageCount(), 1);
    // The text of the pages is joined first, so the check does not depend on the page the sentence
    // falls on.
    QString pdfText;
    for (int page = 0; page < document.pageCount(); ++page)
        pdfText += document.getAllText(page).text();
    EXPECT_TRUE(pdfText.contains(QStringLiteral("They utilize the map.")));

    // The text exports are the whole book.
    const QString md = QString::fromUtf8(readFile(markdown));
    EXPECT_TRUE(md.contains(QStringLiteral("They utilize the map. Then they walk **on** together.")));
    EXPECT_TRUE(md.contains(QStringLiteral("The road begins at dawn.")));
    const QString plain = QString::fromUtf8(readFile(text + QStringLiteral(".txt")));
    EXPECT_TRUE(plain.contains(QStringLiteral("They utilize the map. Then they walk on together.")));
    EXPECT_FALSE(plain.contains(QStringLiteral("**")));
}

// Walks the ways an export can end before a file is written: no project, a refusal at a dialog, an
// unwritable destination, and a project or item that changed while a dialog was open.
TEST_F(ExportCommandsTest, EachEndOfTheRoadShowsItsMessageAndWritesNothingButOnCompletion)
{
    {
        // The window without a project lives in its own block, so it is gone before the next one
        // opens. The lists of the fakes are shared by both, hence the clearing after it.
        auto state = startRoad();
        awaitTask(state->controllers().exportCommands().exportPublication(ManuscriptExportFormat::docx));
        EXPECT_EQ(messages, QStringList{QStringLiteral("Open or create a project first")});
        EXPECT_TRUE(dialogs.reviews.empty());
        EXPECT_FALSE(awaitTask(state->controllers().exportCommands().showManuscriptCheck()));
    }
    messages.clear();

    auto state = openRoad(makeCheckedBook());
    const auto exportDocx = [&] {
        awaitTask(state->controllers().exportCommands().exportPublication(ManuscriptExportFormat::docx));
    };
    // The review dismissed, "Back to editor", the template cancelled, the
    // save panel cancelled: nothing is shown and nothing written.
    exportDocx();
    dialogs.review = [](const ManuscriptCheckReport &) { return ManuscriptCheckResult{}; };
    exportDocx();
    dialogs.review = [](const ManuscriptCheckReport &) { return ManuscriptCheckResult{true, {}, {}, {}}; };
    exportDocx();
    // Three exports so far, but one question for a template: the first two ended at the review.
    EXPECT_EQ(dialogs.templateFormats.size(), 1u);
    dialogs.chooseTemplate = [](ManuscriptExportFormat) { return ManuscriptTemplate::manuscript; };
    exportDocx();
    // Only the fourth export reached the save panel. It has no answer to give, which counts as
    // cancelled.
    EXPECT_EQ(panels.suggestedNames.size(), 1);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();

    // A destination that cannot be written fails with the error.
    panels.saveAnswers = {outPath(QStringLiteral("missing-folder/book"))};
    // The answers for the review and the template are still those from above, so the destination
    // is the one thing that differs.
    exportDocx();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.front().startsWith(QStringLiteral("Export failed: "))) << messages.front().toStdString();
    // The export does not create the missing folder for the file.
    EXPECT_FALSE(QFileInfo::exists(outPath(QStringLiteral("missing-folder"))));
    messages.clear();

    // Another project opened while the template dialog is open: stale after
    // the destination, and nothing written.
    const QString other = makeBook(QStringLiteral("Other"));
    // Runs while the export waits for its template. The other project is fully open before the
    // template is returned, so the export continues with a book that is no longer the open one.
    dialogs.chooseTemplate = [&](ManuscriptExportFormat) {
        awaitTask(state->controllers().navigation().openProjectPath(other));
        return std::optional<ManuscriptTemplate>(ManuscriptTemplate::manuscript);
    };
    panels.saveAnswers = {outPath(QStringLiteral("stale"))};
    exportDocx();
    // Only the last message is compared, since opening the other project may have shown one of its
    // own.
    EXPECT_EQ(messages.back(), QStringLiteral("The open project changed; start the export again"));
    EXPECT_FALSE(QFileInfo::exists(outPath(QStringLiteral("stale.docx"))));

    // An item export whose item went to the trash meanwhile is dropped too.
    const std::optional<qint64> one = nodeId(*state, QStringLiteral("One"));
    ASSERT_TRUE(one);
    // The same trick with an item: it goes to the trash in the store, and refreshNodes() lets the
    // session notice before the export goes on.
    dialogs.chooseTemplate = [&](ManuscriptExportFormat) {
        state->services().projectSession().database()->trashNode(*one);
        state->controllers().navigation().refreshNodes();
        return std::optional<ManuscriptTemplate>(ManuscriptTemplate::manuscript);
    };
    panels.saveAnswers = {outPath(QStringLiteral("gone"))};
    messages.clear();
    // The id limits the export to one item; the title passed with it is for the suggested name.
    // The open book is still "Other", where "One" was just found.
    awaitTask(state->controllers().exportCommands().exportPublication(ManuscriptExportFormat::docx, QStringLiteral("One"), *one));
    EXPECT_EQ(messages, QStringList{QStringLiteral("The open project changed; start the export again")});
    EXPECT_FALSE(QFileInfo::exists(outPath(QStringLiteral("gone.docx"))));
}

TEST_F(ExportCommandsTest, SuggestedNamesComeFromTheItemOrTheBookAndAreSafe)
{
    {
        auto db = files.open(QStringLiteral("Odd"), clock);
        // A title with nothing usable in a file name: the suggestion falls back to
        // "untitled_book".
        db->initializeProject(QStringLiteral("***"), QStringLiteral("en"));
        // Characters unfit for a file name are dropped and spaces become underscores, so "Part 1:
        // The End?" is suggested as "Part_1_The_End".
        addNode(*db, QStringLiteral("Part 1: The End?"), BookNodeType::chapter, std::nullopt, QStringLiteral("Words."));
        // A title of blanks falls back in the same way, and not to the title of the book.
        addNode(*db, QStringLiteral("  "), BookNodeType::chapter, std::nullopt, QStringLiteral("More words."));
        db->close();
    }
    auto state = openRoad(files.pathOf(QStringLiteral("Odd")));
    dialogs.review = [](const ManuscriptCheckReport &) { return ManuscriptCheckResult{true, {}, {}, {}}; };
    dialogs.chooseTemplate = [](ManuscriptExportFormat) { return ManuscriptTemplate::compact; };

    awaitTask(state->controllers().exportCommands().exportPublication(ManuscriptExportFormat::pdf));
    const qint64 part = *nodeId(*state, QStringLiteral("Part 1: The End?"));
    awaitTask(state->controllers().exportCommands().exportProject(true, QStringLiteral("Part 1: The End?"), part));
    awaitTask(state->controllers().exportCommands().exportPublication(ManuscriptExportFormat::epub, QStringLiteral("  "),
                                                        *nodeId(*state, QStringLiteral("  "))));
    EXPECT_EQ(panels.suggestedNames,
              (QStringList{QStringLiteral("untitled_book.pdf"), QStringLiteral("Part_1_The_End.md"),
                           QStringLiteral("untitled_book.epub")}));
    // Three exports but two questions for a template: the Markdown export does not ask for one.
    EXPECT_EQ(dialogs.templateFormats,
              (std::vector<ManuscriptExportFormat>{ManuscriptExportFormat::pdf, ManuscriptExportFormat::epub}));
}

TEST_F(ExportCommandsTest, AnExportSavesTheTypedTextFirstAndTheCheckSeesIt)
{
    auto state = openRoad(makeCheckedBook());
    state->services().editorController().contentController().setText(QStringLiteral("We utilize everything now."));
    ASSERT_FALSE(state->services().editorController().isSaved());
    // No review answer is scripted, so the export ends at the review. The text is saved all the
    // same, because saving comes before the check.
    awaitTask(state->controllers().exportCommands().exportPublication(ManuscriptExportFormat::docx));
    EXPECT_TRUE(state->services().editorController().isSaved());
    ASSERT_EQ(dialogs.reviews.size(), 1u);
    const ManuscriptIssue *issue = findIssue(dialogs.reviews.front(), QStringLiteral("utilize"));
    ASSERT_TRUE(issue);
    // The finding is in the section just typed into, whose stored text had no such word before, so
    // the check read the text after the save.
    EXPECT_EQ(issue->nodeId, state->services().projectSession().selectedNodeId());
    EXPECT_TRUE(dialogs.reviewedBeforeExport.front());

    // A check without saving first leaves typed text alone.
    state->services().editorController().contentController().setText(QStringLiteral("Nothing to see."));
    awaitTask(state->controllers().exportCommands().showManuscriptCheck(false, std::nullopt, false));
    EXPECT_FALSE(state->services().editorController().isSaved());
    // The word is still found although the editor no longer holds it: the check reads the stored
    // text.
    EXPECT_TRUE(findIssue(dialogs.reviews.back(), QStringLiteral("utilize")));
}

// First a suggestion is applied to text that has not changed, then an issue is offered whose words
// are no longer at its place, which must open nothing.
TEST_F(ExportCommandsTest, AChosenSuggestionIsAppliedOnlyWhileTheTextIsTheCheckedOne)
{
    auto state = openRoad(makeCheckedBook());
    const qint64 middle = *nodeId(*state, QStringLiteral("Middle"));
    dialogs.review = [](const ManuscriptCheckReport &report) -> std::optional<ManuscriptCheckResult> {
        const ManuscriptIssue *issue = findIssue(report, QStringLiteral("utilize"));
        return issue ? std::optional(openAnswer(*issue, QStringLiteral("use"))) : std::nullopt;
    };
    // Picking an issue ends the export, here a PDF: the suggestion is applied, and no template is
    // asked for below.
    awaitTask(state->controllers().exportCommands().exportPublication(ManuscriptExportFormat::pdf));
    // The suggestion goes in after the section has opened, so its message is the sign that the
    // text can be compared.
    ASSERT_TRUE(waitUntil([&] { return messages.contains(QStringLiteral("Suggestion applied")); }));
    EXPECT_EQ(state->services().projectSession().selectedNodeId(), middle);
    EXPECT_EQ(state->services().editorController().contentController().text(), QStringLiteral("They use the map. Then they walk **on** together."));
    // The new word is left selected: "use" from 5 to 8, where "utilize" stood from 5 to 12.
    const TextSelection selection = state->services().editorController().contentController().selection();
    EXPECT_EQ(state->services().editorController().contentController().text().mid(selection.start(), selection.end() - selection.start()),
              QStringLiteral("use"));
    // The change is made in the editor and left unsaved, like typed text.
    EXPECT_FALSE(state->services().editorController().isSaved());
    EXPECT_TRUE(dialogs.templateFormats.empty());

    // The text edited after the check: the issue is not opened.
    awaitTask(state->controllers().navigation().saveCurrentNode(false));
    ASSERT_TRUE(state->services().editorController().isSaved());
    messages.clear();
    dialogs.review = [&](const ManuscriptCheckReport &report) -> std::optional<ManuscriptCheckResult> {
        // An issue as an earlier check would have made it. It carries the current version, so just
        // the text can give it away: the 7 characters from 5 now read "use the" and not "utilize".
        ManuscriptIssue issue;
        issue.nodeId = middle;
        issue.versionId = state->services().projectSession().currentVersionId();
        issue.offset = 5;
        issue.length = 7;
        issue.matchedText = QStringLiteral("utilize");
        issue.suggestions = {QStringLiteral("use")};
        (void)report;
        return openAnswer(issue);
    };
    EXPECT_FALSE(awaitTask(state->controllers().exportCommands().showManuscriptCheck()));
    ASSERT_TRUE(waitUntil([&] { return !messages.isEmpty(); }));
    EXPECT_EQ(messages, QStringList{QStringLiteral("The text changed; run the manuscript check again")});
}

namespace {

// A book whose sections each draw one issue about the whole section, beside
// an opening chapter with a style finding ("utilize").
QString makeSectionIssueBook(ProjectFiles &files, const FakeClock &clock)
{
    auto db = files.open(QStringLiteral("Sections"), clock);
    db->initializeProject(QStringLiteral("Sections"), QStringLiteral("en"));
    // The status is set in a second step, after the section has been added. The content moves into
    // the store, so the lambda may not use it again.
    const auto section = [&](const QString &title, std::optional<QString> content, BookNodeStatus status) {
        const qint64 id = addNode(*db, title, BookNodeType::chapter, std::nullopt, std::move(content));
        NodeChanges changes;
        changes.status = status;
        db->updateNode(id, changes);
    };
    section(QStringLiteral("Opening"), QStringLiteral("We utilize the map. The road begins at dawn."),
            BookNodeStatus::ready);
    // An empty string, not a missing one: the section gets a version without text. A section
    // without a version draws a different issue.
    section(QStringLiteral("Hollow"), QString(), BookNodeStatus::ready);
    section(QStringLiteral("Rough"), QStringLiteral("Words to rework later."), BookNodeStatus::needsRevision);
    section(QStringLiteral("Sketch"), QStringLiteral("An outline only."), BookNodeStatus::planned);
    section(QStringLiteral("Marked"), QStringLiteral("The bridge is out. TODO check the river."),
            BookNodeStatus::ready);
    section(QStringLiteral("  "), QStringLiteral("Nameless words."), BookNodeStatus::ready);
    // A second "Opening" at the same level makes the duplicate. A lookup by title still gives the
    // first one.
    section(QStringLiteral("Opening"), QStringLiteral("Another opening."), BookNodeStatus::ready);
    db->close();
    return files.pathOf(QStringLiteral("Sections"));
}

// The editor of the section's text in the window.
ManuscriptVisualEditor *bodyEditor(ZembraHome &home)
{
    // Found by its object name; null when the window has no such editor, so callers assert on it
    // before use.
    return home.findChild<ManuscriptVisualEditor *>(QStringLiteral("EditorBodyField"));
}

// The issue of the report with the message (its beginning) about the section
// with the title.
std::optional<ManuscriptIssue> sectionIssue(const ManuscriptCheckReport &report, const QString &message,
                                            const QString &title)
{
    // Compares the beginning of the message, because some expected messages are given only in
    // part. Returns a copy, so the issue can be kept after the report is gone.
    for (const ManuscriptIssue &issue : report.issues) {
        if (issue.message.startsWith(message) && issue.nodeTitle == title)
            return issue;
    }
    return std::nullopt;
}

} // namespace

// An issue about a whole section has no span to compare with the text: from
// the review of a check or of an export, started in the editor or on the
// manuscript board, it opens its section in the editor with nothing selected
// and no message. In the window the user sees: a passage the user had
// selected in the editor before, in that same section too, is selected no
// more (a copy would take it).
TEST_F(ExportCommandsTest, AnIssueAboutAWholeSectionOpensThatSectionInTheEditorFromAnyMode)
{
    ZembraHomeInputs inputs;
    inputs.initialProjectPath = makeSectionIssueBook(files, clock);
    inputs.updateService = &updates;
    ZembraHomeEnvironment env = environment();
    // The window takes the fakes by pointer. They belong to the fixture and so outlive the window,
    // which is local to the test.
    env.dialogs = &dialogs;
    env.filePanels = &panels;
    auto home = showWindow(std::move(inputs), std::move(env), QSize(1400, 900));
    WorkspaceWindowState *state = &home->state();
    // These references point into the window's services and are good as long as home lives.
    ProjectSessionController &session = state->services().projectSession();
    EditorTextModel &content = state->services().editorController().contentController();
    const qint64 opening = *nodeId(*state, QStringLiteral("Opening"));

    struct Kind
    {
        const char *message;
        const char *title;
        bool versionless = false;
    };
    // The titles are those of the book made above, except "Unwritten", which is added during the
    // loop.
    const Kind kinds[] = {
        {"The exported section is empty.", "Hollow"},
        {"The section is marked as needing revision.", "Rough"},
        {"The section is still marked as planned.", "Sketch"},
        {"Draft markers such as TODO", "Marked"},
        {"A structure item has no title.", "  "},
        {"Duplicate title at the same structure level", "Opening"},
        {"No current text version is selected.", "Unwritten", true},
    };
    // The third start has the section of the issue open already, so no change of section can clear
    // the selection on the way.
    enum class Start { editor, board, editorOnTheSection };
    // Alternates between the export and the plain check. A kind with three starts shifts the turn
    // for the next: Hollow goes export, check, export, and Rough check, export, check. So the
    // starts are met both ways without doubling the runs.
    int run = 0;
    for (const Kind &kind : kinds) {
        for (const Start start : {Start::editor, Start::board, Start::editorOnTheSection}) {
            if (kind.versionless) {
                // Opening a section without a version gives it its first
                // one: each opening gets a section of its own.
                if (start == Start::editorOnTheSection)
                    continue;
                // Made directly in the store without content, so it has no version. The list must
                // be refreshed before the session knows the section.
                CreateNodeOptions options;
                options.status = BookNodeStatus::ready;
                session.database()->createNode(QString::fromUtf8(kind.title), BookNodeType::chapter, options);
                state->controllers().navigation().refreshNodes();
            }
            const bool byExport = run++ % 2 == 0;
            SCOPED_TRACE(std::string(kind.message) + " of \"" + kind.title + "\", from "
                         + (start == Start::board ? "the board" : start == Start::editor ? "the editor" : "its section")
                         + (byExport ? " through the DOCX export" : " through the check"));
            // Kept outside the script, so the issue it picked can be compared after the command
            // has ended.
            std::optional<ManuscriptIssue> chosen;
            // The script refers to locals of this round. It stays set after the round, so it must
            // be replaced before another check runs, as the next round and the part after the loop
            // do.
            dialogs.review = [&](const ManuscriptCheckReport &report) -> std::optional<ManuscriptCheckResult> {
                chosen = sectionIssue(report, QString::fromUtf8(kind.message), QString::fromUtf8(kind.title));
                return chosen ? std::optional(openAnswer(*chosen)) : std::nullopt;
            };
            dialogs.reviews.clear();

            // Where the user stands when the review opens, a word selected.
            std::optional<qint64> from = opening;
            // The id of the section is not known beforehand. A first check finds the issue, and
            // its section becomes the starting place; the real run comes further down.
            if (start == Start::editorOnTheSection) {
                awaitTask(state->controllers().exportCommands().showManuscriptCheck());
                ASSERT_TRUE(chosen);
                from = chosen->nodeId;
            }
            awaitTask(state->switchMode(enumName(WorkspaceMode::editor)));
            awaitTask(state->controllers().navigation().selectNode(*from, true));
            ASSERT_EQ(session.selectedNodeId(), from);
            // Lets the editor take over the text of the new section before a cursor is placed in
            // its document.
            settle();
            // An empty section, such as "Hollow" when started from itself, has no word to select.
            if (!content.text().isEmpty()) {
                // The section's first word and the space after it, selected
                // in the editor as the user selects it.
                ManuscriptVisualEditor *body = bodyEditor(*home);
                ASSERT_TRUE(body);
                // Moves from the start to the next word with the anchor kept: in "Words to rework
                // later." that selects "Words " from 0 to 6.
                QTextCursor cursor(body->document());
                cursor.movePosition(QTextCursor::NextWord, QTextCursor::KeepAnchor);
                body->setTextCursor(cursor);
                ASSERT_TRUE(body->textCursor().hasSelection());
                // The selection made in the widget must have reached the text model too, or the
                // check after the run would prove nothing.
                ASSERT_FALSE(content.selection().isCollapsed());
            }
            // Switched only now, so the board is entered with the word still selected in the
            // editor behind it.
            if (start == Start::board) {
                awaitTask(state->switchMode(enumName(WorkspaceMode::board)));
                ASSERT_EQ(state->workspaceMode(), WorkspaceMode::board);
            }
            // Drops what the preparation may have shown; from here on a message counts as a
            // failure.
            messages.clear();

            if (byExport)
                awaitTask(state->controllers().exportCommands().exportPublication(ManuscriptExportFormat::docx));
            else
                awaitTask(state->controllers().exportCommands().showManuscriptCheck());
            ASSERT_TRUE(chosen) << dialogs.reviews.size() << " reviews; " << messages.join(u'|').toStdString();
            // No offset means no span in the text, which sets these issues apart from findings
            // such as "utilize".
            EXPECT_FALSE(chosen->offset);
            EXPECT_EQ(state->workspaceMode(), WorkspaceMode::editor);
            EXPECT_EQ(session.selectedNodeId(), chosen->nodeId);
            const std::optional<NodeVersion> version = session.currentVersion();
            // The editor must show the stored text of the section. For a section without a version
            // that is an empty text.
            EXPECT_EQ(content.text(), version ? version->content : QString());
            // A selection that is not valid passes as well as a collapsed one: both mean that
            // nothing is selected.
            EXPECT_TRUE(!content.selection().isValid() || content.selection().isCollapsed())
                << content.selection().base << ".." << content.selection().extent;
            settle();
            // The model has been checked; the widget has a cursor of its own and could still show
            // the old selection, so it is checked separately after the events have run.
            ManuscriptVisualEditor *shown = bodyEditor(*home);
            ASSERT_TRUE(shown);
            EXPECT_TRUE(shown->isVisible());
            EXPECT_FALSE(shown->textCursor().hasSelection())
                << '"' << shown->textCursor().selectedText().toStdString() << "\" is still selected";
            EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
            // Picking an issue ended the export at the review, before the template.
            EXPECT_TRUE(dialogs.templateFormats.empty());
            EXPECT_FALSE(state->controllers().exportCommands().pendingManuscriptIssue());
        }
    }

    // A finding whose text was typed over after the check still says so, in
    // whichever mode, and opens nothing.
    awaitTask(state->switchMode(enumName(WorkspaceMode::editor)));
    awaitTask(state->controllers().navigation().selectNode(opening, true));
    dialogs.review = [&](const ManuscriptCheckReport &report) -> std::optional<ManuscriptCheckResult> {
        const ManuscriptIssue *issue = findIssue(report, QStringLiteral("utilize"));
        if (!issue)
            return std::nullopt;
        // Typed while the review is open, after the report was made: the finding still names
        // "utilize", but the editor now has "use" in its place.
        content.setText(QStringLiteral("We use the map. The road begins at dawn."));
        return openAnswer(*issue);
    };
    awaitTask(state->switchMode(enumName(WorkspaceMode::board)));
    messages.clear();
    awaitTask(state->controllers().exportCommands().showManuscriptCheck());
    EXPECT_EQ(messages, QStringList{QStringLiteral("The text changed; run the manuscript check again")});
    // The text is compared before the window changes its mode, so a refused issue leaves the user
    // on the board.
    EXPECT_EQ(state->workspaceMode(), WorkspaceMode::board);
}

// The same in the window the user sees: an empty chapter's issue chosen in
// the review of Export → DOCX, started on the manuscript board, shows that
// chapter in the editor.
TEST_F(ExportCommandsTest, TheWindowShowsASectionIssueInTheEditorAfterAnExportFromTheBoard)
{
    // Differs from the test above in that the export is started as a command by its id, the way
    // the window itself starts it, and not by awaiting the controller.
    ZembraHomeInputs inputs;
    inputs.initialProjectPath = makeSectionIssueBook(files, clock);
    inputs.updateService = &updates;
    ZembraHomeEnvironment env = environment();
    env.dialogs = &dialogs;
    env.filePanels = &panels;
    auto home = showWindow(std::move(inputs), std::move(env), QSize(1400, 900));
    WorkspaceWindowState &state = home->state();
    ASSERT_TRUE(awaitTask(state.switchMode(enumName(WorkspaceMode::board))));
    settle();
    dialogs.review = [](const ManuscriptCheckReport &report) -> std::optional<ManuscriptCheckResult> {
        const std::optional<ManuscriptIssue> issue =
            sectionIssue(report, QStringLiteral("The section is marked as needing revision."), QStringLiteral("Rough"));
        return issue ? std::optional(openAnswer(*issue)) : std::nullopt;
    };
    messages.clear();
    // run() tells that the command was started, not that it has ended, so the change to the editor
    // is waited for.
    ASSERT_TRUE(state.commands().run(QString::fromLatin1(command_ids::exportDocx)));
    ASSERT_TRUE(waitUntil([&] { return state.workspaceModeId() == QStringLiteral("editor"); }))
        << messages.join(u'|').toStdString();
    settle();
    const std::optional<BookNode> shown = state.services().projectSession().selectedNode();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->title, QStringLiteral("Rough"));
    auto *body = home->findChild<ManuscriptVisualEditor *>(QStringLiteral("EditorBodyField"));
    ASSERT_TRUE(body);
    EXPECT_TRUE(body->isVisible());
    // Trimmed, so an end of line added by the editor makes no difference.
    EXPECT_EQ(body->plainText().trimmed(), QStringLiteral("Words to rework later."));
    EXPECT_FALSE(body->textCursor().hasSelection());
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

// The preview saves the typed text before it opens, and hands the dialog a function that tells
// whether its book is still the open one.
TEST_F(ExportCommandsTest, ThePreviewOpensOnStoredTextOnly)
{
    auto state = openRoad(makeCheckedBook());
    state->services().editorController().contentController().setText(QStringLiteral("Fresh words."));
    awaitTask(state->controllers().exportCommands().showFullBookPreview());
    EXPECT_TRUE(state->services().editorController().isSaved());
    const qint64 middle = *nodeId(*state, QStringLiteral("Middle"));
    awaitTask(state->controllers().exportCommands().showPreview(middle));
    // No id stands for the whole book, an id for one section; the previews are recorded in the
    // order they were opened.
    EXPECT_EQ(dialogs.previews, (std::vector<std::optional<qint64>>{std::nullopt, middle}));
    // The preview's builds count only while its project is open.
    ASSERT_TRUE(dialogs.previewCurrent);
    EXPECT_TRUE(dialogs.previewCurrent());
    awaitTask(state->controllers().navigation().openProjectPath(makeBook(QStringLiteral("Another"))));
    // The function is asked again after another book was opened: it looks at the session at the
    // time of the call and does not keep its first answer.
    EXPECT_FALSE(dialogs.previewCurrent());
}

TEST_F(ExportCommandsTest, ASectionThatCannotBeSavedStopsTheExportAndThePreview)
{
    auto state = openRoad(makeCheckedBook());
    // Locked behind the session's back: the store refuses the save.
    state->services().projectSession().database()->setVersionLocked(true, *state->services().projectSession().currentVersionId());
    // Typed text makes a save necessary; without it the lock would not come into play.
    state->services().editorController().contentController().setText(QStringLiteral("Typed and not storable."));
    // The review, the template and the destination are scripted to go through, so the refused save
    // is the one thing that can stop this export.
    dialogs.review = [](const ManuscriptCheckReport &) { return ManuscriptCheckResult{true, {}, {}, {}}; };
    dialogs.chooseTemplate = [](ManuscriptExportFormat) { return ManuscriptTemplate::manuscript; };
    panels.saveAnswers = {outPath(QStringLiteral("never"))};

    awaitTask(state->controllers().exportCommands().exportPublication(ManuscriptExportFormat::docx));
    EXPECT_EQ(messages, QStringList{QStringLiteral("Export was cancelled because the chapter was not saved")});
    // The save comes before the check, so a refused save means no review was shown.
    EXPECT_TRUE(dialogs.reviews.empty());
    EXPECT_FALSE(QFileInfo::exists(outPath(QStringLiteral("never.docx"))));

    awaitTask(state->controllers().exportCommands().showFullBookPreview());
    // The preview stops at the same step: it would otherwise show the stored text without what was
    // typed.
    EXPECT_TRUE(dialogs.previews.empty());
}
