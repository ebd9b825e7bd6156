// The stored text keeps the author's writing of every block an edit in the
// visual editor does not touch, and always reads as the editor's writing does.
#include "features/editor/rich/stored_text_keeper.h"
#include "features/editor/rich/zembra_rich_document_codec.h"

#include "editor/rich/rich_test_printers.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace zembra;

namespace {

QString editorWriting(const QString &stored)
{
    return ZembraRichDocumentCodec::toMarkdown(ZembraRichDocumentCodec::fromMarkdown(stored));
}

// Each case: a stored text the editor did not write, a change to the
// editor's writing of it (the first `find` becomes `replace`), and the
// stored text after the change.
TEST(StoredTextKeeper, rewritesOnlyTheBlocksAChangeTouches)
{
    const struct {
        const char *name;
        QString stored;
        QString find;
        QString replace;
        QString expected;
    } cases[] = {
        {"sceneBreakBesideAnEdit", "One.\n\n* * *\n\nTwo.", "Two.", "Two!", "One.\n\n* * *\n\nTwo!"},
        {"editInsideAListWrittenOtherwise", "* apple\n* pear\n\n__end__", "pear", "pears",
         "* apple\n* pears\n\n__end__"},
        {"looseListKeepsItsBlankLine", "- a\n\n- b\n\nEnd", "- b", "- bc", "- a\n\n- bc\n\nEnd"},
        {"touchedBlockIsWrittenAnew", "* * *\n\n__bold__ tail\n\nlast", "**bold**", "**bolder**",
         "* * *\n\n**bolder** tail\n\nlast"},
        {"underlinedHeadingRewrittenAlone", "Title\n=====\n\nText __here__", "# Title", "# New title",
         "# New title\n\nText __here__"},
        {"emptyParagraphBetweenBlocks", "A\n\n* * *\n\nB", "A\n\n", "A\n\n\n", "A\n\n\n* * *\n\nB"},
        {"deletedBlock", "A\n\n* * *\n\nB\n\n__C__", "\n\nB", "", "A\n\n* * *\n\n__C__"},
        {"newBlockAtTheEnd", "***\n\nText  ", "Text", "Text\n\nMore", "***\n\nText\n\nMore  "},
        // The forms the long section of the typing benchmark holds.
        {"boldInBoldAndABoldSceneBreak", "**a **b** c**\n\n*** * *** \n\n**> q** r\n\nTail", "Tail", "Tails",
         "**a **b** c**\n\n*** * *** \n\n**> q** r\n\nTails"},
        {"boldAroundItalicBesideAnEdit", "**a *b* c** d\n\nTail", "Tail", "Tails", "**a *b* c** d\n\nTails"},
        {"trailingBlanksAtTheEndStay", "Text\n\n***\n\n", "Text", "Texts", "Texts\n\n***\n\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString written = editorWriting(c.stored);
        ASSERT_TRUE(written.contains(c.find)) << written.toStdString();
        QString changed = written;
        changed.replace(changed.indexOf(c.find), c.find.size(), c.replace);

        StoredTextKeeper keeper;
        keeper.reset(c.stored, written);
        const QString result = keeper.update(changed);
        EXPECT_EQ(result, c.expected);
        // The editor writes what it reads from the result as it wrote the change.
        EXPECT_EQ(editorWriting(result), editorWriting(changed));
        EXPECT_EQ(keeper.stored(), result);
        EXPECT_EQ(keeper.written(), changed);
        // What it reports changed leads from the stored text to the result.
        ASSERT_TRUE(keeper.lastChanges().has_value());
        EXPECT_TRUE(text_edits::fit(*keeper.lastChanges(), c.stored, result));
    }
}

// The editor tells where its document changed; the keeper changes the stored
// text there, where comparing the writings would put the change elsewhere
// along alike characters, and only as far as the change went where a
// stretch is written anew.
TEST(StoredTextKeeper, theChangeIsWhereTheEditorMadeIt)
{
    const struct {
        const char *name;
        QString stored;
        QString document; // the editor's document text before the change
        qsizetype at;     // where in the document
        qsizetype removed;
        QString typed;
        std::vector<TextEdit> expected; // in the stored text
    } cases[] = {
        {"letterOfTheWordTypedBeforeIt", "A cat sat.", "A cat sat.", 2, 0, "c", {{2, 2, 2, 3}}},
        {"letterTypedBeforeTheSameLetter", "A cat tail.", "A cat tail.", 6, 0, "t", {{6, 6, 6, 7}}},
        {"wordDeletedBeforeItsTwin", "A cat cat sat.", "A cat cat sat.", 2, 4, "", {{2, 6, 2, 2}}},
        // The list's markers become the editor's; the word stays.
        {"inAListWrittenOtherwise", "* a cat\n* b", "a cat\u2029b", 2, 0, "c",
         {{0, 1, 0, 1}, {4, 4, 4, 5}, {8, 9, 9, 10}}},
        {"paragraphsJoined", "One cat.\n\nTwo cat.", "One cat.\u2029Two cat.", 8, 1, "", {{8, 10, 8, 8}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QString document = c.document;
        document.replace(c.at, c.removed, c.typed);
        const QString before = editorWriting(c.stored);
        // The editor's writing of the changed document: its lines as
        // paragraphs, or as the items of a list.
        const bool list = c.stored.startsWith(u'*');
        const QString lineBreak = list ? QStringLiteral("\n* ") : QStringLiteral("\n\n");
        const QString after = editorWriting((list ? QStringLiteral("* ") : QString())
                                            + QString(document).replace(QChar::ParagraphSeparator, lineBreak));
        const TextEdit documentChange{c.at, c.at + c.removed, c.at, c.at + c.typed.size()};
        const auto writtenChange = writtenChangeOf(c.document, document, documentChange, before, after);
        ASSERT_TRUE(writtenChange.has_value()) << before.toStdString() << " -> " << after.toStdString();
        StoredTextKeeper keeper;
        keeper.reset(c.stored, before);
        const QString result = keeper.update(after, writtenChange);
        ASSERT_TRUE(keeper.lastChanges().has_value());
        EXPECT_EQ(*keeper.lastChanges(), c.expected) << result.toStdString();
        EXPECT_TRUE(text_edits::fit(*keeper.lastChanges(), c.stored, result));
    }
}

// Changes one after the other: each keeps what the ones before kept, and
// undoing them all gives the author's text back.
TEST(StoredTextKeeper, successiveChangesAndTheirUndoComeBackToTheAuthorsText)
{
    const QString stored = QStringLiteral("Intro with __strong__ words.\n\n* * *\n\n+ one\n+ two\n\nOutro");
    const QString written = editorWriting(stored);
    StoredTextKeeper keeper;
    keeper.reset(stored, written);

    QStringList writings{written};
    QString next = written;
    for (const auto &[find, replace] : {std::pair{"Outro", "Outro!"}, std::pair{"- two", "- two\n- three"},
                                        std::pair{"Intro", "Intro, slowly,"}, std::pair{"\n\nOutro!", ""}}) {
        next.replace(next.indexOf(QLatin1String(find)), qsizetype(strlen(find)), QLatin1String(replace));
        writings.append(next);
        const QString result = keeper.update(next);
        EXPECT_EQ(editorWriting(result), editorWriting(next)) << result.toStdString();
    }
    EXPECT_EQ(keeper.stored(), "Intro, slowly, with __strong__ words.\n\n* * *\n\n+ one\n+ two\n- three");
    for (qsizetype i = writings.size() - 2; i >= 0; --i)
        keeper.update(writings[i]);
    EXPECT_EQ(keeper.stored(), stored);
}

// Text the editor wrote itself pairs block by block, fences whole.
TEST(StoredTextKeeper, theEditorsOwnWritingPairsBlockByBlock)
{
    const QString text = QStringLiteral("# T\n\n```\na\n\nb\n```\n\n- x\n- y");
    StoredTextKeeper keeper;
    keeper.reset(text, text);
    ASSERT_EQ(keeper.pairs().size(), 3);
    EXPECT_EQ(keeper.pairs()[1], (StoredTextKeeper::Pair{5, 17, 5, 17}));
    EXPECT_EQ(keeper.update(text + QStringLiteral("\n- z")), text + QStringLiteral("\n- z"));
}

} // namespace
