#include "data/ai/ai_clipboard_exchange_service.h"
#include "data/store/project_database.h"
#include "data/util/errors.h"
#include "support/expect_error.h"

#include <QTemporaryDir>
#include <gmock/gmock.h>

using namespace zembra;
using zembra::testing::expectError;
using namespace Qt::StringLiterals;

namespace {

// A book on a temporary file:
//   Chapter            text "  Chapter text  "
//     Scene A          text "A text"
//       Note N         text "Note text"
//         Under note   no version
//       Folder F
//         In folder    text "Hidden"
//     Scene B          three versions, the last "B text"
//   Other              text "Other text" (outside the chapter)
//   Loose note         (a note at the top)
//   Trashed            text "Gone", in the trash
class AiClipboardExchangeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        db = std::make_unique<ProjectDatabase>(dir.filePath(QStringLiteral("book.zembra")));
        db->initializeProject(QStringLiteral("Book"), QStringLiteral("en"));
        chapter = node(QStringLiteral("Chapter"), BookNodeType::chapter, std::nullopt, QStringLiteral("  Chapter text  "));
        sceneA = node(QStringLiteral("Scene A"), BookNodeType::scene, chapter, QStringLiteral("A text"));
        noteN = node(QStringLiteral("Note N"), BookNodeType::note, sceneA, QStringLiteral("Note text"));
        underNote = node(QStringLiteral("Under note"), BookNodeType::scene, noteN);
        folder = node(QStringLiteral("Folder F"), BookNodeType::folder, sceneA);
        inFolder = node(QStringLiteral("In folder"), BookNodeType::scene, folder, QStringLiteral("Hidden"));
        sceneB = node(QStringLiteral("Scene B"), BookNodeType::scene, chapter, QStringLiteral("B one"));
        db->createVersion(QStringLiteral("B two"), QStringLiteral("Draft 2"), sceneB);
        db->createVersion(QStringLiteral("B text"), QStringLiteral("Draft 3"), sceneB);
        other = node(QStringLiteral("Other"), BookNodeType::chapter, std::nullopt, QStringLiteral("Other text"));
        looseNote = node(QStringLiteral("Loose note"), BookNodeType::note, std::nullopt, QStringLiteral("Loose"));
        trashed = node(QStringLiteral("Trashed"), BookNodeType::scene, std::nullopt, QStringLiteral("Gone"));
        for (const BookNode &n : db->listNodes())
            uuids.insert(n.id, n.nodeUuid);
        db->trashNode(trashed);
        uuids.insert(trashed, QStringLiteral("00000000-0000-4000-8000-00000000dead"));
        projectUuid = db->getMetadata()->projectUuid;
    }

    qint64 node(const QString &title, BookNodeType type, std::optional<qint64> parent,
                std::optional<QString> text = std::nullopt)
    {
        const qint64 id = db->createNode(title, type, {.parentId = parent});
        if (text)
            db->createVersion(*text, QStringLiteral("Draft 1"), id);
        return id;
    }

    QString exportPackage(qint64 nodeId, AiClipboardExportScope scope, const QString &task = {}, bool notes = false)
    {
        return service.buildExportPackage(*db, nodeId, scope, task, notes);
    }

    AiClipboardImportResult import(const QString &answer, std::optional<qint64> selected = std::nullopt)
    {
        return service.importResponse(*db, *db, selected.value_or(chapter), answer);
    }

    QString section(qint64 nodeId, const QString &body) const
    {
        return QStringLiteral("<!-- ZEMBRA-SECTION %1 -->\n%2\n<!-- /ZEMBRA-SECTION %1 -->").arg(uuids.value(nodeId), body);
    }

    QString currentText(qint64 nodeId) { return db->getCurrentVersion(nodeId)->content; }
    qsizetype versionCount(qint64 nodeId) { return qsizetype(db->listVersions(nodeId).size()); }

    QTemporaryDir dir;
    std::unique_ptr<ProjectDatabase> db;
    AiClipboardExchangeService service;
    QHash<qint64, QString> uuids;
    QString projectUuid;
    qint64 chapter = 0, sceneA = 0, noteN = 0, underNote = 0, folder = 0, inFolder = 0, sceneB = 0, other = 0,
           looseNote = 0, trashed = 0;
};

const QString rules = QStringLiteral(
    "OUTPUT RULES:\n"
    "- Edit only text between ZEMBRA-SECTION markers.\n"
    "- Preserve every marker and its identifier exactly.\n"
    "- Keep the sections in the same order.\n"
    "- Keep Markdown formatting where it carries meaning.\n"
    "- Treat ZEMBRA-CONTEXT blocks as read-only reference material.\n"
    "- Preserve context markers and their text unchanged.\n"
    "- Return only this package, without explanations or code fences.\n");

TEST_F(AiClipboardExchangeTest, PackageOfASectionWithChildrenAndNotes)
{
    const QString expected =
        QStringLiteral("<!-- ZEMBRA-AI v1 project=%1 -->\n"
                       "You are editing a manuscript exported from Zembra.\n\n"
                       "TASK:\nReview the manuscript and follow the request written with it in the chat.\n\n")
            .arg(projectUuid)
        + rules
        + QStringLiteral("\n# Chapter\n<!-- ZEMBRA-SECTION %1 -->\nChapter text\n<!-- /ZEMBRA-SECTION %1 -->\n\n"
                         "## Scene A\n<!-- ZEMBRA-SECTION %2 -->\nA text\n<!-- /ZEMBRA-SECTION %2 -->\n\n"
                         "### Context note: Note N\n<!-- ZEMBRA-CONTEXT %3 -->\nNote text\n<!-- /ZEMBRA-CONTEXT %3 -->\n\n"
                         "#### Under note\n<!-- ZEMBRA-SECTION %4 -->\n\n<!-- /ZEMBRA-SECTION %4 -->\n\n"
                         "## Scene B\n<!-- ZEMBRA-SECTION %5 -->\nB text\n<!-- /ZEMBRA-SECTION %5 -->")
              .arg(uuids[chapter], uuids[sceneA], uuids[noteN], uuids[underNote], uuids[sceneB]);
    EXPECT_EQ(exportPackage(chapter, AiClipboardExportScope::sectionWithChildren, QStringLiteral("  \n "), true), expected);
}

TEST_F(AiClipboardExchangeTest, WithoutNotesTheirChildrenMoveUpALevel)
{
    const QString package = exportPackage(chapter, AiClipboardExportScope::sectionWithChildren);
    EXPECT_FALSE(package.contains(u"Note N"));
    EXPECT_FALSE(package.contains(u"ZEMBRA-CONTEXT %1"_s.arg(uuids[noteN])));
    EXPECT_FALSE(package.contains(u"In folder"));
    EXPECT_TRUE(package.contains(u"\n### Under note\n<!-- ZEMBRA-SECTION "_s + uuids[underNote]));
    EXPECT_FALSE(package.contains(u"Other"));
    EXPECT_FALSE(package.endsWith(u'\n'));

    // The notes choice plays no part for the section alone.
    const QString alone = exportPackage(sceneA, AiClipboardExportScope::currentSection,
                                        QStringLiteral("\n  Fix typos.\nKeep names.  \n"), true);
    EXPECT_TRUE(alone.contains(u"TASK:\nFix typos.\nKeep names.\n\nOUTPUT RULES:"));
    EXPECT_TRUE(alone.endsWith(u"# Scene A\n<!-- ZEMBRA-SECTION "_s + uuids[sceneA] + u" -->\nA text\n<!-- /ZEMBRA-SECTION "_s
                               + uuids[sceneA] + u" -->"_s));
    EXPECT_EQ(alone.count(u"ZEMBRA-SECTION"), 3); // one in the rules, two markers
}

TEST_F(AiClipboardExchangeTest, DeepSectionsStopAtSixHashes)
{
    qint64 parent = sceneB;
    for (int level = 1; level <= 7; ++level)
        parent = node(QStringLiteral("Level %1").arg(level), BookNodeType::scene, parent);
    const QString package = exportPackage(sceneB, AiClipboardExportScope::sectionWithChildren);
    EXPECT_TRUE(package.contains(u"\n##### Level 4\n"));
    EXPECT_TRUE(package.contains(u"\n###### Level 5\n"));
    EXPECT_TRUE(package.contains(u"\n###### Level 7\n"));
    EXPECT_FALSE(package.contains(u"#######"));
}

TEST_F(AiClipboardExchangeTest, ExportNeedsATextSection)
{
    for (qint64 id : {folder, noteN, trashed, qint64(99999)}) {
        expectError<StateError>([&] { exportPackage(id, AiClipboardExportScope::currentSection); },
                                QStringLiteral("Select a manuscript section first."));
    }
}

TEST_F(AiClipboardExchangeTest, ProjectWithoutMetadataIsUnknown)
{
    QTemporaryDir otherDir;
    ProjectDatabase bare(otherDir.filePath(QStringLiteral("bare.zembra")));
    const qint64 id = bare.createNode(QStringLiteral("Lone"), BookNodeType::chapter);
    ASSERT_FALSE(bare.getMetadata());
    const QString package = service.buildExportPackage(bare, id, AiClipboardExportScope::currentSection, {}, false);
    EXPECT_TRUE(package.startsWith(u"<!-- ZEMBRA-AI v1 project=unknown -->\n"));
    EXPECT_TRUE(package.endsWith(u" -->\n\n<!-- /ZEMBRA-SECTION "_s + bare.listNodes().front().nodeUuid + u" -->"_s));

    // "unknown" is accepted by any project; a named project is not.
    const QString answer = u"<!-- ZEMBRA-AI v1 project=unknown -->\n"_s + section(sceneA, QStringLiteral("A new"));
    EXPECT_EQ(import(answer), (AiClipboardImportResult{1, 0}));
    expectError<FormatError>(
        [&] { service.importResponse(bare, bare, id, u"<!-- ZEMBRA-AI v1 project=abc -->\nText"_s); },
        QStringLiteral("This AI response belongs to another Zembra project."));
}

TEST(AiClipboardParse, AnswersAsTheyAreUnderstood)
{
    const QString invalid = QStringLiteral("The Zembra section markers are invalid.");
    struct Case
    {
        const char *name;
        QString answer;
        std::optional<AiClipboardPackage> package; // none: the error below
        QString error = {};
    };
    const auto sections = [](std::vector<AiClipboardSection> list, std::optional<QString> project = std::nullopt) {
        return AiClipboardPackage{std::move(project), std::move(list), std::nullopt};
    };
    const Case cases[] = {
        {"two sections and a header",
         u"Sure!\n<!-- ZEMBRA-AI v1 project=p-1 -->\n# T\n<!-- ZEMBRA-SECTION a -->\n\n  One  \n\n<!-- /ZEMBRA-SECTION a -->\n"
         "<!-- ZEMBRA-SECTION b -->Two<!-- /ZEMBRA-SECTION b -->"_s,
         sections({{u"a"_s, u"One"_s}, {u"b"_s, u"Two"_s}}, u"p-1"_s)},
        {"lower case, tight and loose blanks",
         u"<!--zembra-section x_1-->\nBody\n<!--/zembra-section   x_1   -->"_s, sections({{u"x_1"_s, u"Body"_s}})},
        {"fence tagged md in any case",
         u"  ```MarkDown\n<!-- ZEMBRA-SECTION a -->\nIn fence\n<!-- /ZEMBRA-SECTION a -->\n```\n"_s,
         sections({{u"a"_s, u"In fence"_s}})},
        {"fence without a tag around plain text", u"```\nJust text\n```"_s,
         AiClipboardPackage{std::nullopt, {}, u"Just text"_s}},
        {"fence of another language stays, markers inside still count",
         u"```python\n<!-- ZEMBRA-SECTION a -->\nx\n<!-- /ZEMBRA-SECTION a -->\n```"_s, sections({{u"a"_s, u"x"_s}})},
        {"context blocks are passed over",
         u"<!-- ZEMBRA-CONTEXT n -->\nNote\n<!-- /ZEMBRA-CONTEXT n -->\n<!-- ZEMBRA-SECTION a -->\nA\n<!-- /ZEMBRA-SECTION a -->"_s,
         sections({{u"a"_s, u"A"_s}})},
        {"an empty section", u"<!-- ZEMBRA-SECTION a -->\n\n<!-- /ZEMBRA-SECTION a -->"_s, sections({{u"a"_s, QString()}})},
        {"plain text keeps its header", u"\n<!-- ZEMBRA-AI v1 project=p -->\nHello\n"_s,
         AiClipboardPackage{u"p"_s, {}, u"<!-- ZEMBRA-AI v1 project=p -->\nHello"_s}},
        {"ids differ in case", u"<!-- ZEMBRA-SECTION ABC -->\nx\n<!-- /ZEMBRA-SECTION abc -->"_s, std::nullopt, invalid},
        {"repeated id",
         u"<!-- ZEMBRA-SECTION a -->1<!-- /ZEMBRA-SECTION a --><!-- ZEMBRA-SECTION a -->2<!-- /ZEMBRA-SECTION a -->"_s,
         std::nullopt, invalid},
        {"dropped closing marker",
         u"<!-- ZEMBRA-SECTION a -->1<!-- /ZEMBRA-SECTION a -->\n<!-- ZEMBRA-SECTION b -->2"_s, std::nullopt, invalid},
        {"stray closing marker", u"text <!-- /ZEMBRA-SECTION a -->"_s, std::nullopt, invalid},
        {"nested sections",
         u"<!-- ZEMBRA-SECTION a -->1<!-- ZEMBRA-SECTION b -->2<!-- /ZEMBRA-SECTION b --><!-- /ZEMBRA-SECTION a -->"_s,
         std::nullopt, invalid},
        {"blank", u" \n\t "_s, std::nullopt, u"The AI response is empty."_s},
        {"an empty fence", u"```text\n\n```"_s, std::nullopt, u"The AI response is empty."_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.package) {
            EXPECT_EQ(AiClipboardExchangeService::parseResponse(c.answer), *c.package);
        } else {
            expectError<FormatError>([&] { AiClipboardExchangeService::parseResponse(c.answer); }, c.error);
        }
    }
}

TEST(AiClipboardParse, AnAnswerTakesAtMostWhatTheAiServiceTakes)
{
    const qint64 limit = AiClipboardExchangeService::maxResponseBytes;
    EXPECT_EQ(limit, 8 * 1024 * 1024);
    const QString plain(qsizetype(limit), u'a');
    const struct {
        const char *name;
        QString answer;
        bool fits;
    } cases[] = {
        {"exactly the limit", plain, true},
        {"one byte more", plain + u'a', false},
        // Counted in UTF-8: two bytes a letter here, fewer units than bytes.
        {"Cyrillic at the limit", QString(qsizetype(limit / 2), u'\u044f'), true},
        {"Cyrillic over it", QString(qsizetype(limit / 2) + 1, u'\u044f'), false},
        // A surrogate pair is four bytes.
        {"emoji over it", QString(qsizetype(limit / 4), u'x').replace(u'x', QStringLiteral("\U0001F600")) + u'a', false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AiClipboardExchangeService::fitsResponseLimit(c.answer), c.fits);
        if (!c.fits) {
            expectError<FormatError>([&] { AiClipboardExchangeService::parseResponse(c.answer); },
                                     QStringLiteral("The AI response is larger than 8 MiB."));
        }
    }
    EXPECT_EQ(AiClipboardExchangeService::parseResponse(plain).plainText->size(), limit);
}

TEST_F(AiClipboardExchangeTest, ExportedPackageComesBackAsNewVersions)
{
    QString answer = exportPackage(chapter, AiClipboardExportScope::sectionWithChildren, QStringLiteral("Edit"), true);
    answer.replace(u"\nA text\n"_s, u"\nA text, revised.\n"_s);
    answer.replace(u"\nB text\n"_s, u"\n\n\nB text\n\n"_s); // only surrounding blank lines
    answer.replace(u"\nChapter text\n"_s, u"\n\n"_s);        // emptied
    answer.replace(u"\nNote text\n"_s, u"\nNote edited\n"_s); // context is never imported

    const qsizetype bVersions = versionCount(sceneB);
    EXPECT_EQ(import(answer), (AiClipboardImportResult{2, 0}));
    EXPECT_EQ(currentText(sceneA), QStringLiteral("A text, revised."));
    EXPECT_EQ(currentText(chapter), QString());
    EXPECT_EQ(versionCount(sceneB), bVersions);
    EXPECT_EQ(currentText(noteN), QStringLiteral("Note text"));
    EXPECT_EQ(versionCount(underNote), 0); // empty before and after

    const NodeVersion version = *db->getCurrentVersion(sceneA);
    EXPECT_EQ(version.label, QStringLiteral("AI import 2"));
    EXPECT_EQ(version.changeNote, QStringLiteral("Imported from an external AI chat"));
    EXPECT_EQ(version.source, VersionSource::ai);
    EXPECT_EQ(versionCount(sceneA), 2); // the old version stays
}

TEST_F(AiClipboardExchangeTest, SectionsAnywhereInTheBookAreImportedOthersSkipped)
{
    const QString answer = u"<!-- ZEMBRA-AI v1 project="_s + projectUuid + u" -->\n"_s
                           + section(other, QStringLiteral("Other, outside the export")) + u"\n"_s
                           + section(sceneB, QStringLiteral("B four")) + u"\n"_s
                           + section(looseNote, QStringLiteral("Note")) + u"\n"_s
                           + section(folder, QStringLiteral("Folder")) + u"\n"_s
                           + section(trashed, QStringLiteral("Back")) + u"\n"_s
                           + u"<!-- ZEMBRA-SECTION 11111111-2222-4333-8444-555555555555 -->x<!-- /ZEMBRA-SECTION 11111111-2222-4333-8444-555555555555 -->"_s;
    EXPECT_EQ(import(answer, sceneA), (AiClipboardImportResult{2, 4}));
    EXPECT_EQ(currentText(other), QStringLiteral("Other, outside the export"));
    EXPECT_EQ(db->getCurrentVersion(sceneB)->label, QStringLiteral("AI import 4"));
    EXPECT_EQ(currentText(sceneA), QStringLiteral("A text"));
    EXPECT_EQ(versionCount(looseNote), 1);
    EXPECT_EQ(versionCount(folder), 0);
}

TEST_F(AiClipboardExchangeTest, RefusedAnswersImportNothing)
{
    struct Case
    {
        const char *name;
        QString answer;
        QString message;
    };
    const Case cases[] = {
        {"only sections of notes, folders and unknown nodes",
         section(noteN, u"x"_s) + section(folder, u"y"_s) + section(trashed, u"z"_s),
         u"The response does not contain sections from this project."_s},
        {"another project", u"<!-- ZEMBRA-AI v1 project=0f0f0f0f-0000-4000-8000-000000000000 -->\n"_s + section(sceneA, u"New"_s),
         u"This AI response belongs to another Zembra project."_s},
        {"one good section beside a broken one",
         section(sceneA, u"New"_s) + u"\n<!-- ZEMBRA-SECTION "_s + uuids[sceneB] + u" -->\nNo end"_s,
         u"The Zembra section markers are invalid."_s},
        {"a repeated section", section(sceneA, u"New"_s) + section(sceneA, u"Newer"_s),
         u"The Zembra section markers are invalid."_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        expectError<FormatError>([&] { import(c.answer); }, c.message);
    }
    EXPECT_EQ(currentText(sceneA), QStringLiteral("A text"));
    EXPECT_EQ(versionCount(sceneA), 1);
}

TEST_F(AiClipboardExchangeTest, PlainAnswerGoesToTheSelectedSection)
{
    const QString answer = u"<!-- ZEMBRA-AI v1 project="_s + projectUuid + u" -->\n\nA rewritten whole.\n"_s;
    EXPECT_EQ(import(answer, sceneA), (AiClipboardImportResult{1, 0}));
    EXPECT_EQ(currentText(sceneA), u"<!-- ZEMBRA-AI v1 project="_s + projectUuid + u" -->\n\nA rewritten whole."_s);

    // The same text again changes nothing.
    EXPECT_EQ(import(answer, sceneA), (AiClipboardImportResult{0, 0}));
    EXPECT_EQ(import(u"  Chapter text "_s, chapter), (AiClipboardImportResult{0, 0}));
    EXPECT_EQ(import(u"```md\nFor the scene with no version\n```"_s, underNote), (AiClipboardImportResult{1, 0}));
    EXPECT_EQ(currentText(underNote), QStringLiteral("For the scene with no version"));
    EXPECT_EQ(db->getCurrentVersion(underNote)->label, QStringLiteral("AI import 1"));

    for (qint64 id : {folder, noteN, trashed}) {
        expectError<StateError>([&] { import(u"Text"_s, id); }, QStringLiteral("Select a manuscript section first."));
    }
}

} // namespace
