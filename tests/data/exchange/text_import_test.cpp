// Import of plain text and Markdown files, and the choice of reader.
#include "data/exchange/manuscript_exchange.h"
#include "data/exchange/manuscript_import.h"
#include "exchange/docx_test_package.h"
#include "support/expect_error.h"

#include <gtest/gtest.h>

using namespace zembra;
using zembra::import_testing::describeSections;
using zembra::testing::expectError;

namespace {

// These tests hand raw bytes and a file name to ManuscriptExchange::importBytes and check what
// comes back. Successful imports are flattened by describeSections into one string, where each
// section shows its heading level, its title and, after the bar, its body, so one comparison
// covers count, order and content. Refused imports are checked by exception type and exact
// message. The file name matters twice: its extension picks the reader, and its base name becomes
// the title of text that has no heading.
std::string importedSections(const QByteArray &bytes, const QString &fileName)
{
    return describeSections(ManuscriptExchange::importBytes(bytes, fileName));
}

const QString unsupported = QStringLiteral("Supported import formats: TXT, Markdown and DOCX.");
const QString noSections = QStringLiteral("The imported document has no sections.");

} // namespace

TEST(ManuscriptImportDispatch, ChoosesTheReaderByTheLastExtensionInAnyCase)
{
    // The same bytes serve every case, so only the file name can change the result: read as
    // Markdown the first line becomes the title, read as plain text it stays in the body with its
    // hash.
    const QByteArray markdown = "# Heading\n\nText";
    struct Case
    {
        const char *fileName;
        const char *expected;
    };
    // The last case has dots in its folder and in its base name; only the final ".txt" is cut off,
    // which leaves "Draft.final" as the title.
    const Case cases[] = {
        // Markdown is read as Markdown, plain text as one section.
        {"Draft.md", "1 'Heading' title | Text\n"},
        {"Draft.MARKDOWN", "1 'Heading' title | Text\n"},
        {"Draft.Md", "1 'Heading' title | Text\n"},
        {"Draft.TXT", "1 'Draft' title | # Heading\n\nText\n"},
        {"/home/me/notes.v2/Draft.final.txt", "1 'Draft.final' title | # Heading\n\nText\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fileName);
        EXPECT_EQ(importedSections(markdown, QString::fromUtf8(c.fileName)), c.expected);
    }

    // Plain text carries no metadata, so the title comes from the base name of the path and the
    // language is the expected default, "ru".
    const ManuscriptDocument document = ManuscriptExchange::importBytes(markdown, QStringLiteral("a/Novel.txt"));
    EXPECT_EQ(document.title, QStringLiteral("Novel"));
    EXPECT_EQ(document.languageCode, QStringLiteral("ru"));
    EXPECT_TRUE(document.images.empty());
    EXPECT_FALSE(document.cover.has_value());
}

TEST(ManuscriptImportDispatch, RefusesOtherExtensions)
{
    // A dot in a folder name does not count as an extension, an inner ".txt" does not rescue
    // "Draft.txt.bak", and ".md" with nothing before it is refused as well.
    for (const char *name : {"Draft", "Draft.rtf", "Draft.doc", "Draft.", ".md", "dir.md/Draft", "Draft.txt.bak"}) {
        SCOPED_TRACE(name);
        expectError<FormatError>([&] { ManuscriptExchange::importBytes("text", QString::fromUtf8(name)); },
                                 unsupported);
    }
}

TEST(ManuscriptImportDispatch, DocxInCapitalsReachesTheWordReader)
{
    // The bytes are deliberately no archive: an error about the zip, rather than about supported
    // formats, proves that the capitals were matched.
    expectError<FormatError>([] { ManuscriptExchange::importBytes("not a zip", QStringLiteral("Draft.DOCX")); },
                             QStringLiteral("The DOCX archive could not be read: Not a zip archive"));
}

TEST(ManuscriptImportText, TextMustBeStrictUtf8)
{
    struct Case
    {
        const char *label;
        QByteArray bytes;
        // Counted in bytes from zero, to the start of the malformed sequence and not to the byte
        // that breaks it: F4 90 80 80 is reported at 0, and the cut-off E2 82 after "ok " at 3.
        qsizetype offset;
    };
    // The UTF-16 case passes its length, 6, because its zero bytes would otherwise end the array
    // early.
    const Case cases[] = {
        {"Latin-1", QByteArray("caf\xE9 au lait"), 3},
        {"Windows-1251", QByteArray("\xCF\xF0\xE8\xE2\xE5\xF2"), 0},
        {"UTF-16 with byte order mark", QByteArray("\xFF\xFEh\0i\0", 6), 0},
        {"overlong slash", QByteArray("a\xC0\xAF"), 1},
        {"encoded surrogate", QByteArray("ab\xED\xA0\x80"), 2},
        {"past U+10FFFF", QByteArray("\xF4\x90\x80\x80"), 0},
        {"cut off at the end", QByteArray("ok \xE2\x82"), 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        for (const char *name : {"Draft.txt", "Draft.md"}) {
            expectError<FormatError>(
                [&] { ManuscriptExchange::importBytes(c.bytes, QString::fromUtf8(name)); },
                QStringLiteral("The file is not valid UTF-8 text (invalid byte at offset %1). "
                               "Save it as UTF-8 and import it again.")
                    .arg(c.offset));
        }
    }
}

TEST(ManuscriptImportText, ReadsUtf8IncludingFourByteCharactersAndDropsAByteOrderMark)
{
    // If the leading byte order mark were kept, the line would no longer start with a hash and the
    // heading would be lost.
    const QByteArray text = "\xEF\xBB\xBF# \xD0\x93\xD0\xBB\xD0\xB0\xD0\xB2\xD0\xB0 \xF0\x9F\x93\x96\n\nText";
    EXPECT_EQ(importedSections(text, QStringLiteral("Draft.md")), "1 'Глава 📖' title | Text\n");
}

TEST(ManuscriptImportText, PlainTextIsOneTrimmedSectionTakenAsItStands)
{
    // Only the outer whitespace goes; the CRLF pairs inside the text survive, unlike in Markdown.
    EXPECT_EQ(importedSections("\n\n  *Chapter* one\r\n\r\n# not a heading  \n\t", QStringLiteral("Draft.txt")),
              "1 'Draft' title | *Chapter* one\r\n\r\n# not a heading\n");
}

TEST(ManuscriptImportText, EmptyOrBlankFilesAreRefused)
{
    for (const char *name : {"Empty.txt", "Empty.md", "Empty.markdown"}) {
        // The third input is U+3000 and U+00A0 in UTF-8, so blank means Unicode whitespace, not
        // just ASCII.
        for (const QByteArray &bytes : {QByteArray(), QByteArray(" \n\t\r\n"), QByteArray("\xE3\x80\x80\xC2\xA0")}) {
            SCOPED_TRACE(name);
            expectError<FormatError>([&] { ManuscriptExchange::importBytes(bytes, QString::fromUtf8(name)); },
                                     noSections);
        }
    }
}

TEST(ManuscriptImportMarkdown, HeadingsMakeSections)
{
    struct Case
    {
        const char *label;
        const char *markdown;
        const char *expected;
    };
    // Text before the first heading gets level 1 and the file's base name as title. A heading with
    // no text under it still makes a section, with an empty body.
    const Case cases[] = {
        {"heading with text, then a heading without",
         "# A\nA line.\n## B\n",
         "1 'A' title | A line.\n"
         "2 'B' title | \n"},
        {"text before the first heading is named after the file",
         "Opening words.\n\n# One\nBody",
         "1 'Draft' title | Opening words.\n"
         "1 'One' title | Body\n"},
        {"seven hashes or no blank make ordinary lines",
         "# Real\n####### Seven\n#Tight\n",
         "1 'Real' title | ####### Seven\n#Tight\n"},
        {"blanks and tabs around the title are dropped; the level is the count",
         "###\t  Spaced \t \n text\n###### Six",
         "3 'Spaced' title | text\n"
         "6 'Six' title | \n"},
        {"a lone hash with one blank is text, with two blanks an untitled heading",
         "# \nbody\n#  \nmore",
         "1 'Draft' title | # \nbody\n"
         "1 '' title | more\n"},
        {"headings count inside code fences too",
         "# A\n```\n# inside\n```\n",
         "1 'A' title | ```\n"
         "1 'inside' title | ```\n"},
        {"a lone carriage return stays in its line, which is then no heading",
         "# A\rB\ntext",
         "1 'Draft' title | # A\rB\ntext\n"},
        {"a file of headings only",
         "# A\n## B",
         "1 'A' title | \n"
         "2 'B' title | \n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(importedSections(QByteArray(c.markdown), QStringLiteral("Draft.md")), c.expected);
    }
}

TEST(ManuscriptImportMarkdown, LongRunsOfBlanksAfterAHashAreReadInLinearTime)
{
    // Lines a backtracking matcher would take hours over: the test's time
    // limit would end it (read in linear time, they take milliseconds).
    const QByteArray blanks(300'000, ' ');
    // The first line is a heading whose title trims to "x". The second has U+2028 after its blanks
    // and must stay body text; as a heading it would make a second section.
    const QByteArray markdown = "# " + blanks + "x\n#" + blanks + "\u2028x\n" + "text";
    const ManuscriptDocument document = ManuscriptExchange::importBytes(markdown, QStringLiteral("Draft.md"));
    ASSERT_EQ(document.sections.size(), 1u);
    EXPECT_EQ(document.sections[0].title, QStringLiteral("x"));
}

TEST(ManuscriptImportMarkdown, CrLfGivesTheSameSectionsAsLf)
{
    const QByteArray lf = "Intro\n\n# One\nFirst line\nsecond line\n\n## Two\n\nMore\n";
    QByteArray crlf = lf;
    crlf.replace("\n", "\r\n");
    // Equality alone would also hold if both imports were wrong in the same way, so the next check
    // pins the LF result itself.
    EXPECT_EQ(importedSections(crlf, QStringLiteral("Draft.md")), importedSections(lf, QStringLiteral("Draft.md")));
    EXPECT_EQ(importedSections(lf, QStringLiteral("Draft.md")),
              "1 'Draft' title | Intro\n"
              "1 'One' title | First line\nsecond line\n"
              "2 'Two' title | More\n");
}
