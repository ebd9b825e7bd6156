// A manuscript written as DOCX by the exchange's own writer reads back as the
// same sections with the same text.
#include "data/exchange/manuscript_exchange.h"
#include "data/store/project_database.h"
#include "data/text/manuscript_formatting.h"
#include "exchange/docx_test_package.h"
#include "data/util/enum_names.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zembra;

namespace {

// Titles are marked as included because a section's title is written as a heading, and a heading
// is what the import needs in order to find the section again.
ManuscriptSection section(const QString &title, int level, const QString &text, bool newPage = false)
{
    ManuscriptSection s;
    s.title = title;
    s.level = level;
    s.text = text;
    s.includeTitle = true;
    s.startsOnNewPage = newPage;
    return s;
}

// Each block's kind, place and plain text. (The writer dresses links in a
// colour and header cells in bold; those are its presentation, not text.)
std::string blocks(const QString &storedText)
{
    // One line per block makes a mismatch readable, since the failure shows which block differs
    // and in which property.
    QStringList lines;
    for (const ManuscriptBlock &block : ManuscriptFormatting::parse(storedText)) {
        QString line = enumName(block.type);
        // The indent is printed for list items only, so that for other kinds of block a difference
        // in it does not count.
        if (block.type == ManuscriptBlockType::unorderedListItem || block.type == ManuscriptBlockType::orderedListItem)
            line += QStringLiteral(" indent=%1").arg(block.indent);
        // Number and alignment are printed only when set, so a value that gets lost, or one that
        // appears from nowhere, changes the line.
        if (block.number)
            line += QStringLiteral(" n=%1").arg(*block.number);
        if (block.alignment)
            line += QStringLiteral(" align=") + enumName(*block.alignment);
        // Adds one character per column: the first letter of the alignment's name, or a dash where
        // the column has none. The number of columns is compared along with it, so a table with
        // two unaligned columns adds two dashes.
        if (block.table) {
            for (const auto &alignment : block.table->columnAlignments)
                line += alignment ? enumName(*alignment).left(1) : QStringLiteral("-");
        }
        lines << line + QStringLiteral(": ") + block.plainText();
    }
    return lines.join(u'\n').toStdString();
}

} // namespace

// Covers the kinds of block and inline formatting the sections below contain, with heading levels
// 1, 2, 3 and 6. The last section has an empty text and a Cyrillic title, so a heading with
// nothing under it must survive too.
TEST(DocxRoundTrip, ExportedDocumentsImportWithTheSameSectionsAndText)
{
    ManuscriptDocument document;
    document.title = QStringLiteral("Round Trip");
    document.sections = {
        section(QStringLiteral("Chapter One"), 1,
                QStringLiteral("Plain words with **bold**, *italic*, ***both***, ~~struck~~ and `code`.\n\n"
                               "<!-- zembra-align:center -->A centred line with a [link](https://example.com/page).\n\n"
                               "<!-- zembra-color:#C62828 -->Red<!-- /zembra-color --> and "
                               "<!-- zembra-background:#FFF59D -->marked<!-- /zembra-background --> words.\n\n"
                               "Characters of syntax: a\\*b\\_c, \\# not a heading, 1\\. not a list, \\<tag\\>.")),
        section(QStringLiteral("A Scene"), 2,
                QStringLiteral("> A quotation.\n\n"
                               "- first\n"
                               "    - nested\n"
                               "- second\n\n"
                               "3. three\n"
                               "4. four\n\n"
                               "| Name | Age |\n| :--- | ---: |\n| Ann | 7 |\n\n"
                               "```\nlet x = 1;\n```\n\n"
                               "---\n\n"
                               "> [!IMPORTANT]\n> Mind the gap.")),
        section(QStringLiteral("Deeper Still"), 3, QStringLiteral("On its own page."), true),
        section(QStringLiteral("Six"), 6, QStringLiteral("The deepest level.")),
        section(QStringLiteral("Глава вторая"), 1, QString(), true),
    };

    const QByteArray bytes = ManuscriptExchange::exportDocx(document, ManuscriptTemplate::classic);
    const ManuscriptDocument imported = ManuscriptExchange::importBytes(bytes, QStringLiteral("Round Trip.docx"));

    // Asserted because the loop indexes both lists with the same counter. The message prints the
    // imported sections, which shows where one was split or swallowed.
    ASSERT_EQ(imported.sections.size(), document.sections.size()) << zembra::import_testing::describeSections(imported);
    for (std::size_t i = 0; i < document.sections.size(); ++i) {
        const ManuscriptSection &original = document.sections[i];
        const ManuscriptSection &back = imported.sections[i];
        SCOPED_TRACE(original.title.toStdString());
        EXPECT_EQ(back.title, original.title);
        EXPECT_EQ(back.level, original.level);
        EXPECT_EQ(back.includeTitle, original.includeTitle);
        // Compared in both directions: sections that did not ask for a new page must come back
        // without one, so a break belonging to the layout may not be mistaken for theirs.
        EXPECT_EQ(back.startsOnNewPage, original.startsOnNewPage);
        // Compares parsed blocks and not the raw strings, because the same text can be stored with
        // different escapes or spacing. On failure the raw imported text is printed to help find
        // the cause.
        EXPECT_EQ(blocks(back.text), blocks(original.text)) << back.text.toStdString();
        EXPECT_EQ(ManuscriptFormatting::toContentText(back.text), ManuscriptFormatting::toContentText(original.text));
    }
}

// Takes the longer way round, from database nodes to a manuscript, to DOCX and back, and uses the
// other template than the test above.
TEST(DocxRoundTrip, ABookExportedFromTheProjectImportsBackWithItsTitlesLevelsAndText)
{
    // Declared before the database, so it is destroyed after it: the database object is gone
    // before the directory and its file are removed.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ProjectDatabase db(dir.filePath(QStringLiteral("book.zembra")));
    // Creates a node and stores its text as a version belonging to that node, skipping the version
    // when the text is empty. The returned id serves as parent for the next level down.
    auto node = [&](const QString &title, BookNodeType type, std::optional<qint64> parent, const QString &text,
                    bool newPage) {
        CreateNodeOptions options;
        options.parentId = parent;
        // Without this the title could be missing from the exported manuscript, and the import
        // would have no heading to split on.
        options.includeTitleInExport = true;
        options.startOnNewPage = newPage;
        const qint64 id = db.createNode(title, type, options);
        if (!text.isEmpty())
            db.createVersion(text, QStringLiteral("Draft"), id);
        return id;
    };
    // The parents form a chain of chapter, subchapter and scene, so three heading levels are
    // exercised, followed by a second chapter back at the top.
    const qint64 one = node(QStringLiteral("Chapter One"), BookNodeType::chapter, std::nullopt,
                            QStringLiteral("It was *late*, and the **lamp** was lit.\n\n- a list\n- of two"), false);
    const qint64 sub = node(QStringLiteral("Evening"), BookNodeType::subchapter, one,
                            QStringLiteral("> Quiet.\n\n| a | b |\n| --- | --- |\n| 1 | 2 |"), false);
    node(QStringLiteral("The Walk"), BookNodeType::scene, sub, QStringLiteral("Steps_on_gravel and 2\\*3."), true);
    node(QStringLiteral("Chapter Two"), BookNodeType::chapter, std::nullopt, QStringLiteral("The end."), true);

    // The exported manuscript is the reference for everything below, so titles and levels are
    // compared with what was handed to the writer and not with numbers spelled out here.
    const ManuscriptDocument exported = ManuscriptExchange::fromProject(db, db.path(), std::nullopt);
    const ManuscriptDocument imported = ManuscriptExchange::importBytes(
        ManuscriptExchange::exportDocx(exported, ManuscriptTemplate::manuscript), QStringLiteral("book.docx"));

    ASSERT_EQ(imported.sections.size(), exported.sections.size()) << zembra::import_testing::describeSections(imported);
    for (std::size_t i = 0; i < exported.sections.size(); ++i) {
        SCOPED_TRACE(exported.sections[i].title.toStdString());
        EXPECT_EQ(imported.sections[i].title, exported.sections[i].title);
        EXPECT_EQ(imported.sections[i].level, exported.sections[i].level);
        EXPECT_EQ(imported.sections[i].startsOnNewPage, exported.sections[i].startsOnNewPage);
        // Uses the same block comparison as the first test, so list indents and table columns
        // count while differences in escaping do not.
        EXPECT_EQ(blocks(imported.sections[i].text), blocks(exported.sections[i].text));
    }
}
