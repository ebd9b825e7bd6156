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
