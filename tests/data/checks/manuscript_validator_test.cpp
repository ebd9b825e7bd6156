/*
 * Runs ManuscriptValidator::check on a project database in a temporary directory and compares the
 * report with the lines expected. The fixture's helpers build nodes, text versions and images; a
 * test then checks the whole project or one subtree, and lines() flattens the issues so that
 * content and order are tested together. The report joins project rules with the proofreader's
 * findings, which carry a version, a span and an excerpt. The last tests need no database: they
 * cut excerpts from plain strings and ask a hand-made issue whether its suggestion can be applied.
 */
#include "data/checks/manuscript_validator.h"

#include "data/util/errors.h"
#include "data/store/project_database.h"

#include <QTemporaryDir>
#include <gmock/gmock.h>

#include <memory>
#include <string>
#include <vector>

using namespace zembra;

namespace {

QString q(const char *utf8) { return QString::fromUtf8(utf8); }

// Tests call initializeProject themselves, since a project without metadata is a case of its own.
class ManuscriptValidatorTest : public ::testing::Test
{
protected:
    // A fatal failure here makes GoogleTest skip the test body, so no test goes on with a null db.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        db = std::make_unique<ProjectDatabase>(dir.filePath(QStringLiteral("book.zembra")));
    }

    // The status defaults to ready because planned and needsRevision raise issues of their own,
    // which would add lines to reports that test something else. Without a parent the node stands
    // at the top level.
    qint64 node(const char *title, BookNodeType type, std::optional<qint64> parent = std::nullopt,
                BookNodeStatus status = BookNodeStatus::ready)
    {
        CreateNodeOptions options;
        options.parentId = parent;
        options.status = status;
        return db->createNode(q(title), type, options);
    }

    // Returns the version's id, not the node's. The tests rely on the new version becoming the
    // node's current one without a further call.
    qint64 text(qint64 nodeId, const char *content)
    {
        return db->createVersion(q(content), QStringLiteral("Draft 1"), nodeId);
    }

    // The bytes are dummies; width and height are stored as given, so a test can place an image
    // right at the print limit. The three optional strings share a type, so mind their order: alt,
    // caption, rights.
    qint64 image(const char *name, qint64 width, qint64 height, std::optional<QString> alt,
                 std::optional<QString> caption, std::optional<QString> rights, bool cover = false)
    {
        return db->createImage(q(name), QStringLiteral("image/png"), QByteArray("png"), QByteArray("thumb"), width,
                               height, alt, caption, rights, cover);
    }

    // "severity | node title or - | message" per issue, in report order.
    static std::vector<std::string> lines(const ManuscriptCheckReport &report)
    {
        std::vector<std::string> out;
        for (const ManuscriptIssue &issue : report.issues) {
            // A blank title differs from no title: three spaces print as themselves between the
            // bars, while an issue without a node title shows "-".
            out.push_back((enumName(issue.severity) + QStringLiteral(" | ")
                           + (issue.nodeTitle ? *issue.nodeTitle : QStringLiteral("-")) + QStringLiteral(" | ")
                           + issue.message)
                              .toStdString());
        }
        return out;
    }

    // Declared before db and so destroyed after it: the database is closed before its directory is
    // removed.
    QTemporaryDir dir;
    std::unique_ptr<ProjectDatabase> db;
};

TEST_F(ManuscriptValidatorTest, EmptyProjectWithTitle)
{
    db->initializeProject(QStringLiteral("My Book"), QStringLiteral("en"));
    const ManuscriptCheckReport report = ManuscriptValidator::check(*db);
    // ElementsAre fixes both the order and the number of issues, so an unexpected extra one fails
    // too.
    EXPECT_THAT(lines(report), ::testing::ElementsAre("error | - | No structure items are included in export.",
                                                      "info | - | No book cover is selected."));
    EXPECT_EQ(report.count(ManuscriptIssueSeverity::error), 1);
    EXPECT_EQ(report.count(ManuscriptIssueSeverity::warning), 0);
    EXPECT_EQ(report.sectionCount, 0);
    EXPECT_EQ(report.wordCount, 0);
    EXPECT_EQ(report.languageCode, QStringLiteral("en"));
}

TEST_F(ManuscriptValidatorTest, WholeBookRulesInOrder)
{
    db->initializeProject(QStringLiteral("My Book"), QStringLiteral("en"));
    // One pixel short in height, and with a caption of spaces, which counts as none. "Photo" at
    // 1200 x 1200 is not reported for its size, so the limit lies between 1199 and 1200.
    const qint64 map = image("Map", 1200, 1199, std::nullopt, QStringLiteral("  "), std::nullopt);
    image("Photo", 1200, 1200, QStringLiteral("A photo"), QStringLiteral("Caption"), std::nullopt);

    const qint64 part = node("Part One", BookNodeType::part);
    // An empty text in a part gives no issue, whereas the scene "Empty" below is reported for
    // holding nothing but white space.
    text(part, "");
    text(node("Intro", BookNodeType::chapter, part), "Hello world.");
    // Collects four issues: titles are compared without outer spaces and letter case, so this one
    // duplicates "Intro", and the marker, the typo and the status add one each.
    text(node(" intro ", BookNodeType::chapter, part, BookNodeStatus::needsRevision), "TODO: teh end.");
    // Has no version at all. It gets two errors but not the planned notice that "Empty" gets,
    // although both have that status.
    node("   ", BookNodeType::chapter, part, BookNodeStatus::planned);
    text(node("Empty", BookNodeType::scene, part, BookNodeStatus::planned), "  \n ");
    // Both %1 become the id of "Map". 99 and 099 are the same number and give one error; the long
    // number does not fit into 64 bits and is still reported by its digits; a reference without
    // digits is passed over.
    const QString pics = QStringLiteral("![a](zembra-image:%1) ![b](zembra-image:99) zembra-image:%1 zembra-image:099 "
                                        "zembra-image:99999999999999999999999 zembra-image:")
                             .arg(map);
    db->createVersion(pics, QStringLiteral("Draft 1"), node("Pics", BookNodeType::chapter, part));
    // Shares its title with a chapter of "Part One" but has another parent, so no duplicate is
    // reported.
    text(node("Intro", BookNodeType::chapter), "Top level.");
    // The folder and its content stay out of the export: "Hidden" has an empty text and yet adds
    // neither an issue nor a section.
    const qint64 folder = node("Drafts", BookNodeType::folder);
    text(node("Hidden", BookNodeType::chapter, folder), "");

    const ManuscriptCheckReport report = ManuscriptValidator::check(*db);
    EXPECT_THAT(lines(report),
                ::testing::ElementsAre(
                    "warning |  intro  | Duplicate title at the same structure level: \" intro \".",
                    "warning |  intro  | Draft markers such as TODO, FIXME, TBD or ??? remain.",
                    "warning |  intro  | Possible spelling mistake: \"teh\".",
                    "warning |  intro  | The section is marked as needing revision.",
                    "error |     | A structure item has no title.",
                    "error |     | No current text version is selected.",
                    "warning | Empty | The exported section is empty.",
                    "info | Empty | The section is still marked as planned.",
                    "info | - | No book cover is selected.",
                    "warning | - | Alternative text is missing for \"Map\".",
                    "info | - | No caption is specified for \"Map\".",
                    "error | - | The manuscript refers to missing image 99.",
                    "error | - | The manuscript refers to missing image 99999999999999999999999.",
                    // Newest first: both images have the same time, so the higher id leads.
                    "warning | - | Rights or source are not specified for \"Photo\".",
                    "warning | - | Rights or source are not specified for \"Map\".",
                    "warning | - | \"Map\" may be too small for high-quality print (1200 x 1199 px)."));
    // "Part One", its five children and the top-level "Intro": 1 + 5 + 1 = 7.
    EXPECT_EQ(report.sectionCount, 7);
    // Summed from the stored versions, so the test does not depend on how words are counted. Nodes
    // without a current version are skipped.
    qint64 words = 0;
    for (const BookNode &n : db->listNodes()) {
        if (n.title != QStringLiteral("Hidden")) {
            if (auto v = db->getCurrentVersion(n.id))
                words += v->wordCount;
        }
    }
    EXPECT_EQ(report.wordCount, words);

    // Every issue but the spelling finding belongs to the project as a whole.
    int projectIssues = 0;
    for (const ManuscriptIssue &issue : report.issues) {
        if (issue.ruleCode)
            continue;
        ++projectIssues;
        EXPECT_EQ(issue.category, EditorialIssueCategory::project);
        EXPECT_FALSE(issue.versionId || issue.offset || issue.length || issue.excerpt || issue.versionLocked);
        EXPECT_TRUE(issue.suggestions.isEmpty());
        EXPECT_FALSE(issue.canApplySuggestion());
    }
    // The 16 expected lines less the spelling finding. The count also proves that the loop did not
    // skip everything.
    EXPECT_EQ(projectIssues, 15);
}

TEST_F(ManuscriptValidatorTest, CoverPresentAndSubtreeLimitsImageRules)
{
    db->initializeProject(QStringLiteral("My Book"), QStringLiteral("en"));
    image("Cover", 3000, 3000, QStringLiteral("alt"), QStringLiteral("cap"), QStringLiteral("mine"), true);
    // Complete in alt text, caption and rights, so its size is the one thing left to report.
    const qint64 small = image("Small", 10, 10, QStringLiteral("alt"), QStringLiteral("cap"), QStringLiteral("mine"));
    const qint64 first = node("One", BookNodeType::chapter);
    text(first, "Plain text.");
    const qint64 second = node("Two", BookNodeType::chapter);
    db->createVersion(QStringLiteral("![x](zembra-image:%1)").arg(small), QStringLiteral("Draft 1"), second);

    EXPECT_THAT(lines(ManuscriptValidator::check(*db)),
                ::testing::ElementsAre("warning | - | \"Small\" may be too small for high-quality print (10 x 10 px)."));

    // A subtree without references: no image or cover issues at all.
    const ManuscriptCheckReport one = ManuscriptValidator::check(*db, first);
    EXPECT_TRUE(one.issues.empty());
    EXPECT_EQ(one.sectionCount, 1);

    // A subtree that refers to the small image reports only that image.
    EXPECT_THAT(lines(ManuscriptValidator::check(*db, second)),
                ::testing::ElementsAre("warning | - | \"Small\" may be too small for high-quality print (10 x 10 px)."));
}

TEST_F(ManuscriptValidatorTest, ImageReferencesCountWhereverTheyStandInTheStoredText)
{
    db->initializeProject(QStringLiteral("My Book"), QStringLiteral("en"));
    // Inline code, a code fence, a bare reference glued to text and a reference
    // in another letter case: the scan reads the raw text, not the parsed one.
    const char *content = "Use `zembra-image:71` here.\n\n```\n![x](zembra-image:72)\n```\n\n"
                          "seezembra-image:73x and ZEMBRA-IMAGE:74 and zembra-image: 75";
    text(node("One", BookNodeType::chapter), content);
    // 74 and 75 are absent: the prefix must be in lower case, and the digits must follow the colon
    // directly.
    EXPECT_THAT(lines(ManuscriptValidator::check(*db)),
                ::testing::ElementsAre("info | - | No book cover is selected.",
                                       "error | - | The manuscript refers to missing image 71.",
                                       "error | - | The manuscript refers to missing image 72.",
                                       "error | - | The manuscript refers to missing image 73."));
}

TEST_F(ManuscriptValidatorTest, ProofreaderFindingsCarryVersionSpanAndExcerpt)
{
    db->initializeProject(QStringLiteral("Книга"), QStringLiteral("ru"));
    const qint64 open = node("Открыт", BookNodeType::chapter);
    // The emoji takes two UTF-16 units, so the typo starts at 6 + 1 + 2 + 1 = 10.
    const qint64 openVersion = text(open, "Привет 😀 вообщем тут.");
    const qint64 locked = node("Закрыт", BookNodeType::chapter);
    const qint64 lockedVersion = text(locked, "Вообщем.");
    db->setVersionLocked(true, lockedVersion);

    const ManuscriptCheckReport report = ManuscriptValidator::check(*db);
    EXPECT_EQ(report.languageCode, QStringLiteral("ru"));
    std::vector<const ManuscriptIssue *> findings;
    for (const ManuscriptIssue &issue : report.issues) {
        if (issue.ruleCode == QStringLiteral("known_typo"))
            findings.push_back(&issue);
    }
    ASSERT_EQ(findings.size(), 2u);

    const ManuscriptIssue &a = *findings[0];
    EXPECT_EQ(a.severity, ManuscriptIssueSeverity::warning);
    EXPECT_EQ(a.category, EditorialIssueCategory::spelling);
    EXPECT_EQ(a.message.toStdString(), "Возможная орфографическая ошибка: \"вообщем\".");
    EXPECT_EQ(a.nodeId, open);
    EXPECT_EQ(a.nodeTitle, q("Открыт"));
    EXPECT_EQ(a.versionId, openVersion);
    EXPECT_FALSE(a.versionLocked);
    EXPECT_EQ(a.offset, 10);
    EXPECT_EQ(a.length, 7);
    EXPECT_EQ(a.matchedText, q("вообщем"));
    EXPECT_EQ(a.excerpt, q("Привет 😀 вообщем тут."));
    EXPECT_EQ(a.suggestions, QStringList{q("в общем")});
    EXPECT_TRUE(a.canApplySuggestion());

    const ManuscriptIssue &b = *findings[1];
    EXPECT_EQ(b.versionId, lockedVersion);
    EXPECT_TRUE(b.versionLocked);
    EXPECT_EQ(b.suggestions, QStringList{q("В общем")});
    // A locked version still gets its finding and its suggestion; what the lock rules out is
    // applying it.
    EXPECT_FALSE(b.canApplySuggestion());
}

// The sections are proofread side by side; their findings still come in
// reading order, each with its own section.
TEST_F(ManuscriptValidatorTest, FindingsOfManySectionsComeInReadingOrder)
{
    db->initializeProject(QStringLiteral("Book"), QStringLiteral("en"));
    std::vector<qint64> sections;
    for (int n = 0; n < 60; ++n) {
        const QByteArray title = "Chapter " + QByteArray::number(n);
        sections.push_back(node(title.constData(), BookNodeType::chapter));
        // Puts n % 7 copies of "Word " before the typo, so its place differs between neighbours.
        // For n = 9 the body is "Word Word teh end 9".
        const QByteArray body = QByteArray(n % 7, 'x').replace("x", "Word ") + "teh end " + QByteArray::number(n);
        text(sections.back(), body.constData());
    }

    const ManuscriptCheckReport report = ManuscriptValidator::check(*db);
    std::vector<qint64> typoSections;
    for (const ManuscriptIssue &issue : report.issues) {
        if (issue.ruleCode == QStringLiteral("known_typo")) {
            typoSections.push_back(*issue.nodeId);
            // The position of the node in sections gives back n, and "Word " is five units long:
            // for n = 9 the offset is 9 % 7 * 5 = 10. A finding filed under a neighbouring section
            // would not fit this formula.
            EXPECT_EQ(issue.offset, (std::find(sections.begin(), sections.end(), *issue.nodeId) - sections.begin()) % 7 * 5);
        }
    }
    EXPECT_EQ(typoSections, sections);
}

TEST_F(ManuscriptValidatorTest, WithoutMetadataTheTitleIsMissingAndRussianRulesApply)
{
    // Holds a typo of each language, so the report shows which rules ran.
    text(node("One", BookNodeType::chapter), "Вообщем teh.");
    const ManuscriptCheckReport report = ManuscriptValidator::check(*db);
    // The report's languageCode does not tell which rules ran here: it is en, while "Вообщем" is
    // reported in Russian and "teh" is not reported.
    EXPECT_EQ(report.languageCode, QStringLiteral("en"));
    EXPECT_THAT(lines(report), ::testing::ElementsAre(
                                   "error | - | The book title is missing.",
                                   "warning | One | Возможная орфографическая ошибка: \"Вообщем\".",
                                   "info | - | No book cover is selected."));
}

TEST_F(ManuscriptValidatorTest, DraftMarkers)
{
    db->initializeProject(QStringLiteral("My Book"), QStringLiteral("en"));
    struct Case { const char *content; bool marked; };
    const std::vector<Case> table = {
        {"Finish this todo later", true},
        {"Fix me: FIXME.", true},
        {"Wait, TBD", true},
        {"xXx marks the spot", true},
        {"Really???", true},
        {"МойTODO", true}, // a Cyrillic letter is no word character for the boundary
        {"Really??", false},
        {"TODOs and FIXMEd", false},
        {"TODO_1 and 2TODO", false},
    };
    // The content doubles as the title, so the loop below can find a row's issues by nodeTitle.
    for (const Case &c : table)
        text(node(c.content, BookNodeType::chapter), c.content);

    const ManuscriptCheckReport report = ManuscriptValidator::check(*db);
    for (const Case &c : table) {
        bool marked = false;
        for (const ManuscriptIssue &issue : report.issues) {
            marked = marked
                || (issue.nodeTitle == q(c.content)
                    && issue.message == QStringLiteral("Draft markers such as TODO, FIXME, TBD or ??? remain."));
        }
        EXPECT_EQ(marked, c.marked) << c.content;
    }
}

TEST_F(ManuscriptValidatorTest, ScopeErrorsReachTheCaller)
{
    db->initializeProject(QStringLiteral("My Book"), QStringLiteral("en"));
    const qint64 folder = node("Folder", BookNodeType::folder);
    const qint64 note = node("Note", BookNodeType::note);
    // The return type is spelled out because the two return statements have different types. An
    // exception other than StateError passes through and fails the test.
    auto messageOf = [&](qint64 root) -> std::string {
        try {
            ManuscriptValidator::check(*db, root);
        } catch (const StateError &error) {
            return error.message().toStdString();
        }
        return "no error";
    };
    EXPECT_EQ(messageOf(9999), "The selected structure item no longer exists.");
    EXPECT_EQ(messageOf(folder), "Folders cannot be exported.");
    EXPECT_EQ(messageOf(note), "Notes cannot be exported.");
}

TEST(ManuscriptExcerptTest, CutsCollapsesAndMarksTheEnds)
{
    struct Case { QString content; qsizetype offset; qsizetype length; QString expected; };
    const QString thirty = QStringLiteral("abcdefghij klmnopqrst uvwxyz12");
    const QString longText = QString(60, u'a') + QStringLiteral("  \n\t TARGET \u00a0 ") + QString(60, u'b');
    const qsizetype target = longText.indexOf(QStringLiteral("TARGET"));
    // An emoji (two code units) straddles the cut 48 units before the span.
    const QString emoji = QStringLiteral("x") + q("😀") + QString(47, u'c') + QStringLiteral("SPAN");
    // The window reaches 48 units to either side of the span, measured before white space is
    // collapsed. In longText the span is at 65, so the window starts at 17 and keeps 60 - 17 = 43
    // letters a; after the span three units are white space, which leaves 45 letters b. In the
    // emoji row the cut at 50 - 48 = 2 would split the pair, so it moves back to 1. Dots mark an
    // end where text was cut away, so the short strings have none.
    const std::vector<Case> table = {
        {thirty, 10, 3, thirty},
        {longText, target, 6,
         QStringLiteral("... ") + QString(60 - (target - 48), u'a') + QStringLiteral(" TARGET ")
             + QString(48 - (longText.size() - 60 - (target + 6)), u'b') + QStringLiteral(" ...")},
        {QStringLiteral("  \n spaced   out \t "), 4, 6, QStringLiteral("spaced out")},
        {emoji, emoji.size() - 4, 4, QStringLiteral("... ") + q("😀") + QString(47, u'c') + QStringLiteral("SPAN")},
    };
    for (const Case &c : table)
        EXPECT_EQ(ManuscriptValidator::_excerpt(c.content, c.offset, c.length).toStdString(), c.expected.toStdString());
}

// Where the span lands in its excerpt, through the cut, the collapsed white
// space and the trim: the excerpt's text there is the span's own.
TEST(ManuscriptExcerptTest, FollowsTheSpanIntoTheExcerpt)
{
    struct Case { const char *name; QString content; qsizetype offset; qsizetype length; QString text; QString span; };
    const QString longText = QString(60, u'a') + QStringLiteral("  \n\t TARGET \u00a0 ") + QString(60, u'b');
    const qsizetype target = longText.indexOf(QStringLiteral("TARGET"));
    const QString cut = QStringLiteral("... ") + QString(60 - (target - 48), u'a') + QStringLiteral(" TARGET ")
                        + QString(48 - (longText.size() - 60 - (target + 6)), u'b') + QStringLiteral(" ...");
    const QString twice = QStringLiteral("to the the sea");
    // Collapsing can shrink a span: five white-space units plus TARGET, 11 in the source, become
    // 7. A span inside a run of spaces takes the one space that is left, and one that is trimmed
    // away becomes empty. In the last row the span moves from 50 to 4 + 2 + 47 = 53, behind the
    // dots and the emoji.
    const std::vector<Case> table = {
        {"the second of a repeated word", twice, 6, 4, twice, QStringLiteral(" the")},
        {"cut and collapsed before it", longText, target, 6, cut, QStringLiteral("TARGET")},
        {"white space inside it", longText, target - 5, 11,
         QStringLiteral("... ") + QString(48, u'a') + QStringLiteral(" TARGET ")
             + QString(45, u'b') + QStringLiteral(" ..."),
         QStringLiteral(" TARGET")},
        {"a double space", QStringLiteral("one  two"), 3, 2, QStringLiteral("one two"), QStringLiteral(" ")},
        {"inside a run of spaces", QStringLiteral("one   two"), 4, 1, QStringLiteral("one two"), QStringLiteral(" ")},
        {"trimmed at the start", QStringLiteral("  \n word"), 0, 3, QStringLiteral("word"), QString()},
        {"at the very end", QStringLiteral("end."), 3, 1, QStringLiteral("end."), QStringLiteral(".")},
        {"empty", QStringLiteral("a b"), 1, 0, QStringLiteral("a b"), QString()},
        {"after an emoji cut whole", QStringLiteral("x") + q("😀") + QString(47, u'c') + QStringLiteral("SPAN"), 50, 4,
         QStringLiteral("... ") + q("😀") + QString(47, u'c') + QStringLiteral("SPAN"), QStringLiteral("SPAN")},
    };
    for (const Case &c : table) {
        SCOPED_TRACE(c.name);
        const ManuscriptValidator::Excerpt excerpt = ManuscriptValidator::_excerptWithSpan(c.content, c.offset, c.length);
        EXPECT_EQ(excerpt.text.toStdString(), c.text.toStdString());
        EXPECT_EQ(excerpt.text.mid(excerpt.spanOffset, excerpt.spanLength).toStdString(), c.span.toStdString());
        // mid() clips a range that runs past the string and could hide a wrong span, so the bounds
        // are checked separately.
        EXPECT_GE(excerpt.spanOffset, 0);
        EXPECT_LE(excerpt.spanOffset + excerpt.spanLength, excerpt.text.size());
    }
}

TEST(ManuscriptIssueTest, CanApplySuggestionNeedsNodeSpanUnlockedAndSuggestion)
{
    // versionId, excerpt and ruleCode are left unset, so the first expectation also shows that
    // they are not needed.
    ManuscriptIssue issue;
    issue.nodeId = 1;
    issue.offset = 0;
    issue.length = 2;
    issue.suggestions = {QString()};
    EXPECT_TRUE(issue.canApplySuggestion()); // an empty suggestion deletes the span
    // Works on a copy, so each line below breaks one condition of an issue that could otherwise be
    // applied.
    auto without = [&](auto change) {
        ManuscriptIssue copy = issue;
        change(copy);
        return copy.canApplySuggestion();
    };
    EXPECT_FALSE(without([](ManuscriptIssue &i) { i.nodeId.reset(); }));
    EXPECT_FALSE(without([](ManuscriptIssue &i) { i.offset.reset(); }));
    EXPECT_FALSE(without([](ManuscriptIssue &i) { i.length.reset(); }));
    EXPECT_FALSE(without([](ManuscriptIssue &i) { i.versionLocked = true; }));
    EXPECT_FALSE(without([](ManuscriptIssue &i) { i.suggestions.clear(); }));
}

} // namespace
