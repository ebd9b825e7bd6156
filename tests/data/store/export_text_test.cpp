/*
 * Checks the text buildExportText makes of a small book, in Markdown and in plain text, against
 * exact expected strings. Each test builds a tree with the fixture's helpers and then exports the
 * whole book or the subtree under one node. Heading levels depend on that scope: the book title
 * takes level 1 in a whole export, while a subtree's root takes it otherwise.
 */
#include "data/util/errors.h"
#include "project_fixture.h"

namespace zembra::testing {
namespace {

class ExportTextTest : public ProjectFixture
{
protected:
    std::string exportText(bool markdown, std::optional<qint64> root = std::nullopt)
    {
        return db->buildExportText(markdown, root).toStdString();
    }
};

TEST_F(ExportTextTest, WholeBookInMarkdownAndPlainText)
{
    setMetadataTitle(QStringLiteral("The Book"));
    const qint64 part = addNode({.type = QStringLiteral("part"), .title = QStringLiteral("Part One")});
    const qint64 chapter = addNode({.parent = part, .title = QStringLiteral("Chapter 1")});
    // The blank lines around this text must go, while the one between its two paragraphs stays.
    addVersion(chapter, QStringLiteral("\n\n**It** began.\n\n<!-- zembra-align:center -->Centred\n\n  "));
    // A hidden title drops the heading only: the page break and the body are still exported.
    const qint64 untitled = addNode({.parent = part, .title = QStringLiteral("Hidden title"), .position = 1,
                                     .includeTitleInExport = false, .startOnNewPage = true});
    addVersion(untitled, QStringLiteral("Body only."));
    const qint64 excluded = addNode({.parent = part, .title = QStringLiteral("Excluded"), .position = 2,
                                     .includeInExport = false});
    addVersion(excluded, QStringLiteral("secret"));
    // With no version a node still gives its title, here with nothing after it as the text ends
    // there.
    addNode({.parent = part, .title = QStringLiteral("Empty"), .position = 3});
    // The folder has a version, yet neither its title nor that text may appear in either format.
    addVersion(addNode({.type = QStringLiteral("folder"), .title = QStringLiteral("Folder"), .position = 1}),
               QStringLiteral("never"));

    EXPECT_EQ(exportText(true),
              "# The Book\n\n"
              "## Part One\n\n"
              "### Chapter 1\n\n"
              "**It** began.\n\n<!-- zembra-align:center -->Centred\n\n"
              "<div style=\"page-break-before: always;\"></div>\n\n"
              "Body only.\n\n"
              "### Empty");
    // Plain text: titles alone, the body rendered (markers and emphasis gone),
    // a form feed line for the page break, no trailing empty lines.
    EXPECT_EQ(exportText(false),
              "The Book\n\n"
              "Part One\n\n"
              "Chapter 1\n\n"
              "It began.\n\nCentred\n\n"
              "\f\n\n"
              "Body only.\n\n"
              "Empty");
}

TEST_F(ExportTextTest, SubtreeStartsAtLevelOneAndCapsAtSix)
{
    setMetadataTitle(QStringLiteral("Ignored in a subtree"));
    std::optional<qint64> parent;
    std::vector<qint64> chain;
    for (int depth = 0; depth < 8; ++depth) {
        parent = addNode({.parent = parent, .type = QString::fromLatin1(depth == 0 ? "chapter" : "scene"),
                          .title = QStringLiteral("D%1").arg(depth), .startOnNewPage = true});
        chain.push_back(*parent);
    }
    // D0 gets level 1, so D5 reaches level 6 and D6 and D7 stay there.
    const std::string text = exportText(true, chain.front());
    // The root has no page break before it; every node below has one.
    EXPECT_EQ(text.substr(0, 6), "# D0\n\n");
    EXPECT_NE(text.find("\n\n###### D5\n\n"), std::string::npos);
    EXPECT_NE(text.find("\n\n###### D7"), std::string::npos); // depth 7 still level 6
    EXPECT_EQ(text.find("Ignored"), std::string::npos);

    // Without metadata the whole book has no title line; in the whole book
    // even the first node starts with its page break.
    sql::execute(raw(), "DELETE FROM project_metadata");
    // The 55 characters are the 46 of the div, two line ends and the 7 of the heading. D0 is at
    // level 2 even with no title line above it.
    EXPECT_EQ(exportText(true).substr(0, 55), "<div style=\"page-break-before: always;\"></div>\n\n## D0\n\n");
}

TEST_F(ExportTextTest, ScopeErrorsReachTheCaller)
{
    const qint64 folder = addNode({.type = QStringLiteral("folder"), .title = QStringLiteral("F")});
    const qint64 trashed = addNode({.title = QStringLiteral("T"), .position = 1, .trashedAt = 2});
    struct Case
    {
        qint64 root;
        const char *message;
    };
    for (const Case &c : {Case{folder, "Folders cannot be exported."},
                          Case{trashed, "The selected structure item no longer exists."}}) {
        // The message is compared as well as the type, so the error is caught here; a call that
        // throws nothing reaches ADD_FAILURE.
        try {
            db->buildExportText(true, c.root);
            ADD_FAILURE() << "exported " << c.root;
        } catch (const StateError &error) {
            EXPECT_EQ(error.message(), QString::fromLatin1(c.message));
        }
    }
}

} // namespace
} // namespace zembra::testing
