/*
 * Drives the visual editor with keys, mouse, clipboard and commands, and checks the stored text
 * that comes out. A rig opens an editor on given stored text, answers its dialogs from values set
 * beforehand, and counts the writes to the stored text. Positions given to the rig count shown
 * characters, where an embed takes one and a line end takes one, while comments and the
 * controller's selection use offsets in the stored text, markup included. Dialog answers must be
 * set before the command that asks for them. The theme and the clipboard are shared by the whole
 * process.
 */
#include "visual_editor_rig.h"
#include "editor/rich/rich_test_printers.h"

#include "data/text/manuscript_formatting.h"
#include "features/editor/rich/zembra_rich_document_codec.h"
#include "features/editor/visual/block_embed_views.h"
#include "features/editor/visual/rich_text_bridge.h"
#include "theme/app_theme.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QTextBlock>
#include <QTextLayout>

#include <functional>

using namespace zembra;
using zembra::test::VisualEditorRig;

namespace {

// ---- Typing and the binding ------------------------------------------------------------

TEST(ManuscriptVisualEditor, typingWritesTheStoredTextOncePerKey)
{
    VisualEditorRig rig(QStringLiteral("Hello **world**"));
    rig.caretAtEnd();
    // One mark is sent as a key with Shift and the other as text; each is one key press and so one
    // write, which makes two.
    QTest::keyClick(rig.editor.get(), Qt::Key_Exclam, Qt::ShiftModifier, 0);
    QTest::keyClicks(rig.editor.get(), QStringLiteral("!"));
    // Typed text takes the formatting at the caret.
    EXPECT_EQ(rig.stored(), "Hello **world!!**");
    EXPECT_EQ(rig.writes, 2);
    EXPECT_FALSE(rig.session->isSaved());

    QTest::keyClick(rig.editor.get(), Qt::Key_Return);
    // Bold carries over to the new line, so it is switched off before typing. The dot is then
    // stored escaped, since a plain "1. Intro" would be read back as a numbered list.
    rig.editor->toggleBold();
    QTest::keyClicks(rig.editor.get(), QStringLiteral("1. Intro"));
    EXPECT_EQ(rig.stored(), "Hello **world!!**\n\n1\\. Intro");
    // Stored text read back gives the same document.
    EXPECT_EQ(ZembraRichDocumentCodec::fromMarkdown(rig.stored()), rig.editor->richDocument());
}

TEST(ManuscriptVisualEditor, enterAtTheEndOfAHeadingStartsABodyParagraph)
{
    // Caret positions leave out the heading marks: "Chapter one" has 11 characters, so 11 is its
    // end, while 3 in "Prologue" stands after "Pro".
    const struct {
        const char *stored;
        int caret; // -1: the end of the heading
        const char *typed;
        const char *expected;
    } cases[] = {
        {"# Chapter one", -1, "A woman returns.", "# Chapter one\n\nA woman returns."},
        {"## Part *two*", -1, "Body", "## Part *two*\n\nBody"},
        {"# Chapter one\n\nText", 11, "More", "# Chapter one\n\nMore\n\nText"},
        // Inside the heading, Enter splits it into two headings.
        {"# Prologue", 3, "", "# Pro\n\n# logue"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored);
        VisualEditorRig rig(QString::fromUtf8(c.stored));
        if (c.caret < 0)
            rig.caretAtEnd();
        else
            rig.caretAt(c.caret);
        QTest::keyClick(rig.editor.get(), Qt::Key_Return);
        QTest::keyClicks(rig.editor.get(), QString::fromUtf8(c.typed));
        EXPECT_EQ(rig.stored(), QString::fromUtf8(c.expected));
    }
}

TEST(ManuscriptVisualEditor, textFromOutsideRebuildsTheDocumentAndClearsUndo)
{
    VisualEditorRig rig(QStringLiteral("First"));
    rig.caretAtEnd();
    QTest::keyClicks(rig.editor.get(), QStringLiteral(" edit"));
    // Makes sure there is history to lose; otherwise the later check that undo is gone would prove
    // nothing.
    ASSERT_TRUE(rig.editor->document()->isUndoAvailable());

    // The same text again keeps the document, the caret and the history.
    rig.session->contentController().setText(QStringLiteral("First edit"));
    EXPECT_TRUE(rig.editor->document()->isUndoAvailable());

    rig.session->load(QStringLiteral("Other"), QStringLiteral("# Other section"));
    // The plain text ends with the line end of the last paragraph, though the stored text has
    // none.
    EXPECT_EQ(rig.editor->plainText(), "Other section\n");
    EXPECT_EQ(rig.editor->textCursor().position(), 0);
    EXPECT_FALSE(rig.editor->document()->isUndoAvailable());
    EXPECT_EQ(rig.stored(), "# Other section");
}

TEST(ManuscriptVisualEditor, undoAndRedoWriteTheStoredText)
{
    VisualEditorRig rig(QStringLiteral("word"));
    rig.selectAll();
    rig.editor->toggleBold();
    EXPECT_EQ(rig.stored(), "**word**");
    rig.editor->undo();
    EXPECT_EQ(rig.stored(), "word");
    rig.editor->redo();
    EXPECT_EQ(rig.stored(), "**word**");
    rig.caretAtEnd();
    QTest::keyClicks(rig.editor.get(), QStringLiteral("s"));
    // The letter typed at the end joins the bold run, so it is stored before the closing marks.
    EXPECT_EQ(rig.stored(), "**words**");
    // Formatting and typing are separate steps of the history: this undo takes the letter and
    // leaves the bold.
    rig.editor->undo();
    EXPECT_EQ(rig.stored(), "**word**");
}

TEST(ManuscriptVisualEditor, selectionsAreMirroredWhereTheSameCharactersStand)
{
    VisualEditorRig rig(QStringLiteral("the cat and **the** dog and the end"));
    // "the" in bold, in the middle of the text.
    rig.select(12, 15);
    // Twelve characters stand before the word in the editor. The stored text has the two opening
    // asterisks there as well, so 12 to 15 becomes 14 to 17.
    EXPECT_EQ(rig.session->contentController().selection(), (TextSelection{14, 17}));

    // A stored selection holding markup selects nothing in the editor.
    rig.caretAt(0);
    // The range covers "**the**" with its marks, seven characters that the editor does not show as
    // such.
    rig.session->contentController().setSelection({12, 19});
    EXPECT_FALSE(rig.editor->textCursor().hasSelection());
    // A plain fragment is found where it stands.
    rig.session->contentController().setSelection({4, 7});
    EXPECT_EQ(rig.editor->textCursor().selectedText(), "cat");
}

// One word in a bold word, a list item, a table cell and a callout, after a
// heading and a link whose address is longer than the words around it: the
// stored text is much longer than the editor's plain text, and longest after
// the list.
const QString kRepeatedWordSection = QStringLiteral(
    "# Дорога\n\n"
    "Мы выехали в **Тверь** рано утром, по "
    "[карте](https://maps.example.com/route?from=moscow&to=tver&via=klin&stops=3&mode=car).\n\n"
    "- Тверь\n- Торжок\n- Старица\n\n"
    "| Город | Дни | Заметки |\n| --- | --- | --- |\n| Тверь | 2 | набережная |\n| Торжок | 1 | монастырь |\n\n"
    "> [!IMPORTANT]\n> Тверь — первая остановка.");
const QString kWord = QStringLiteral("Тверь");

// One way for the section to reach its stored text. The edit may be left empty, which the test
// checks before the call because calling an empty std::function throws.
struct RepeatedWordCase
{
    const char *name;
    QString stored;
    // Edits made in the editor before the word is selected.
    std::function<void(VisualEditorRig &)> edit;
    // What stands right before the word in the stored text, per occurrence
    // the editor shows (the bold word, the list item).
    QStringList before;
};

std::vector<RepeatedWordCase> repeatedWordCases()
{
    // Respells the bold word and the bullets. The table's rule line begins with a bar, so
    // replacing a line break followed by a dash and a blank changes list items only.
    QString imported = kRepeatedWordSection;
    imported.replace(QStringLiteral("**Тверь**"), QStringLiteral("__Тверь__"));
    imported.replace(QStringLiteral("\n- "), QStringLiteral("\n* "));
    return {
        {"as loaded", kRepeatedWordSection, {}, {QStringLiteral("**"), QStringLiteral("- ")}},
        {"after typing and formatting",
         kRepeatedWordSection,
         [](VisualEditorRig &rig) {
             // Block 0 is the heading, so block 1 is the paragraph with the bold word. A block's
             // length counts its separator, hence the minus one to reach the end of its text.
             const QTextBlock paragraph = rig.editor->document()->findBlockByNumber(1);
             rig.caretAt(paragraph.position() + paragraph.length() - 1);
             QTest::keyClicks(rig.editor.get(), QStringLiteral(" And on."));
             // Both edits come after the bold word and before the list. The bold word keeps its
             // stored offset, while the list item's moves by the typed text and the italic marks.
             const int morning = int(rig.editor->plainText().indexOf(QStringLiteral("утром")));
             rig.select(morning, morning + 5);
             rig.editor->toggleItalic();
         },
         {QStringLiteral("**"), QStringLiteral("- ")}},
        // Spelled as an import spells it, which the editor would write in its
        // own way: the author's spelling stays where nothing changed.
        {"spelled otherwise",
         imported,
         [](VisualEditorRig &rig) {
             // Typing at the very start moves everything behind it, so the mirrored offsets must
             // follow the edit while the unusual marks stay as they were.
             rig.caretAt(0);
             QTest::keyClicks(rig.editor.get(), QStringLiteral("Far: "));
         },
         {QStringLiteral("__"), QStringLiteral("* ")}},
    };
}

// The occurrence the stored text holds right after `before`.
int storedOccurrence(const QString &stored, const QString &before)
{
    // Looks for the word together with its mark, because the word alone would be found in the bold
    // run first. The mark's length is then added, so the answer is the word's own first letter.
    const qsizetype at = stored.indexOf(before + kWord);
    EXPECT_GE(at, 0) << before.toStdString();
    return int(at + before.size());
}

TEST(ManuscriptVisualEditor, aSelectedWordIsMirroredOnItsOwnOccurrenceInTheStoredText)
{
    for (const RepeatedWordCase &c : repeatedWordCases()) {
        SCOPED_TRACE(c.name);
        VisualEditorRig rig(c.stored);
        if (c.edit)
            c.edit(rig);
        const QString plain = rig.editor->plainText();
        const int bold = int(plain.indexOf(kWord));
        // The search goes on one character past the bold word, so it finds the next one shown, in
        // the list.
        const int item = int(plain.indexOf(kWord, bold + 1));
        ASSERT_GT(item, bold);
        ASSERT_EQ(plain.indexOf(kWord, item + 1), -1); // the table and the callout are embeds
        const QString stored = rig.stored();
        const int storedItem = storedOccurrence(stored, c.before[1]);
        for (const auto &[shown, expected] : {std::pair{bold, storedOccurrence(stored, c.before[0])},
                                              std::pair{item, storedItem}}) {
            rig.select(shown, shown + int(kWord.size()));
            EXPECT_EQ(rig.session->contentController().selection(),
                      (TextSelection{expected, expected + int(kWord.size())}));
        }
        // Back: the stored list item selects the list item in the editor.
        rig.caretAt(0);
        // The caret was just put at the start, so the selection found below can only come from
        // this call and not from the loop above.
        rig.session->contentController().setSelection({storedItem, storedItem + int(kWord.size())});
        EXPECT_EQ(rig.editor->textCursor().selectionStart(), item);
        EXPECT_EQ(rig.editor->textCursor().selectedText(), kWord);

        // A comment on the list item is highlighted there.
        VersionComment comment;
        comment.id = 7;
        comment.anchorText = kWord;
        // Comments are anchored by stored offsets. The highlight has to be translated to the
        // editor's position, which is smaller here because of the markup before it.
        comment.anchorStart = storedItem;
        comment.anchorEnd = storedItem + kWord.size();
        // setInputs takes the whole set of inputs, so the present ones are copied and only the
        // comments changed; this keeps the binding to the session.
        ManuscriptVisualEditorInputs inputs = rig.editor->inputs();
        inputs.comments = {comment};
        rig.editor->setInputs(inputs);
        const auto highlights = rig.editor->extraSelections();
        ASSERT_EQ(highlights.size(), 1);
        EXPECT_EQ(highlights[0].cursor.selectionStart(), item);
    }
}

// A caret, or a selection the stored text does not hold as it stands, leaves
// no selection in the stored text: a comment made then quotes nothing rather
// than what was selected before.
TEST(ManuscriptVisualEditor, aSelectionTheStoredTextCannotMirrorLeavesNoneBehind)
{
    VisualEditorRig rig(QStringLiteral("Plain and **bold** words"));
    rig.select(0, 5);
    // Confirms that there is a selection to clear, so the invalid one after the caret moves is a
    // real change.
    ASSERT_EQ(rig.session->contentController().selection(), (TextSelection{0, 5}));
    rig.caretAt(3);
    EXPECT_FALSE(rig.session->contentController().selection().isValid());
    rig.select(0, 5);
    rig.select(6, 12); // "and bo": across the bold markers
    EXPECT_FALSE(rig.session->contentController().selection().isValid());
}

TEST(ManuscriptVisualEditor, commentHighlightsAreNeverWritten)
{
    VisualEditorRig rig(QStringLiteral("One fine day, one fine night."));
    VersionComment open;
    open.id = 1;
    open.anchorText = QStringLiteral("fine");
    // The second "fine": the first stands at 4, so a highlight placed by the text alone would land
    // on the wrong word.
    open.anchorStart = 18;
    VersionComment resolved = open;
    // The other comments are copies that each differ in one respect, so what keeps each from being
    // highlighted is that one difference.
    resolved.id = 2;
    resolved.resolved = true;
    VersionComment missing = open;
    missing.id = 3;
    missing.anchorText = QStringLiteral("nowhere");
    // Its passage gone, a comment marks no other words alike.
    VersionComment unanchored = open;
    unanchored.id = 4;
    unanchored.anchorStart.reset();
    ManuscriptVisualEditorInputs inputs = rig.editor->inputs();
    inputs.comments = {open, resolved, missing, unanchored};
    rig.editor->setInputs(inputs);
    const auto highlights = rig.editor->extraSelections();
    // Only the open comment is left: a resolved one, one whose text is not there and one without a
    // start are passed over.
    ASSERT_EQ(highlights.size(), 1);
    EXPECT_EQ(highlights[0].cursor.selectionStart(), 18);
    EXPECT_EQ(rig.stored(), "One fine day, one fine night.");
    // Highlights are extra selections laid over the text and not formats in the document, so
    // showing them must not count as an edit.
    EXPECT_EQ(rig.writes, 0);
}

// ---- Shortcuts ----------------------------------------------------------------------------

struct ShortcutCase
{
    // Also becomes the test's name through the function given to the suite, so it must be unique
    // and hold only letters and digits.
    const char *name;
    QString stored;
    Qt::Key key;
    // The keys held besides Control or Meta; the test adds each of those two itself.
    Qt::KeyboardModifiers modifiers;
    QString expected;
};

// One case per shortcut; the fixture needs no state because each run builds its own editor.
class ShortcutTest : public ::testing::TestWithParam<ShortcutCase> {};

TEST_P(ShortcutTest, runsItsCommandWithControlAndWithMeta)
{
    const ShortcutCase &c = GetParam();
    for (Qt::KeyboardModifier command : {Qt::ControlModifier, Qt::MetaModifier}) {
        // A fresh editor for each of the two keys: most of these commands toggle, so pressing the
        // second in the same editor could undo the first.
        VisualEditorRig rig(c.stored);
        // The answer is ready for every case, but it matters only where the command asks for a
        // link.
        rig.dialogs.link = VisualEditorLink{QStringLiteral("word"), QStringLiteral("https://x.example")};
        rig.selectAll();
        QTest::keyClick(rig.editor.get(), c.key, c.modifiers | command);
        EXPECT_EQ(rig.stored(), c.expected) << (command == Qt::ControlModifier ? "Control" : "Meta");
    }
    // Nothing happens in a locked version.
    VisualEditorRig locked(c.stored, true);
    // The editor was opened as locked, so the same keys on the same selection have to leave the
    // stored text as it was.
    locked.selectAll();
    QTest::keyClick(locked.editor.get(), c.key, c.modifiers | Qt::ControlModifier);
    EXPECT_EQ(locked.stored(), c.stored);
}

// The indent cases select both lines, yet the first item stays at the top level. One level is four
// spaces in the stored text, so "- word" becomes "    - word" and back.
INSTANTIATE_TEST_SUITE_P(
    Keys, ShortcutTest,
    ::testing::Values(
        ShortcutCase{"bold", "word", Qt::Key_B, Qt::NoModifier, "**word**"},
        ShortcutCase{"italic", "word", Qt::Key_I, Qt::NoModifier, "*word*"},
        ShortcutCase{"strike", "word", Qt::Key_X, Qt::ShiftModifier, "~~word~~"},
        ShortcutCase{"link", "word", Qt::Key_K, Qt::NoModifier, "[word](https://x.example)"},
        ShortcutCase{"heading", "word", Qt::Key_1, Qt::AltModifier, "# word"},
        ShortcutCase{"ordered", "word", Qt::Key_7, Qt::ShiftModifier, "1. word"},
        ShortcutCase{"bullet", "word", Qt::Key_8, Qt::ShiftModifier, "- word"},
        ShortcutCase{"quote", "word", Qt::Key_Q, Qt::ShiftModifier, "> word"},
        ShortcutCase{"indent", "- a\n- word", Qt::Key_BracketRight, Qt::NoModifier, "- a\n    - word"},
        ShortcutCase{"outdent", "- a\n    - word", Qt::Key_BracketLeft, Qt::NoModifier, "- a\n- word"}),
    [](const auto &testInfo) { return std::string(testInfo.param.name); });

// ---- Formatting commands ---------------------------------------------------------------------

struct CommandCase
{
    // Used as the test's name as well, so letters and digits only and no duplicates.
    const char *name;
    QString stored;
    TextFormatAction action;
    // The whole stored text after the command has run once with everything selected.
    QString expected;
};

// Runs one command per case on a new editor, so no case depends on the formatting another left.
class FormatCommandTest : public ::testing::TestWithParam<CommandCase> {};

TEST_P(FormatCommandTest, changesTheStoredText)
{
    const CommandCase &c = GetParam();
    VisualEditorRig rig(c.stored);
    rig.dialogs.color = QStringLiteral("#B42318");
    // The text is blank and the address has blanks around it. The trimmed address then serves as
    // the shown text too, where its colon is escaped, while the address in the parentheses is not.
    rig.dialogs.link = VisualEditorLink{QStringLiteral("  "), QStringLiteral("  https://x.example  ")};
    rig.dialogs.important = QStringLiteral("  Take **care**  ");
    rig.dialogs.table = [](const ManuscriptTable &table) { return table; };
    rig.selectAll();
    rig.editor->apply(c.action);
    EXPECT_EQ(rig.stored(), c.expected);
    // The text written must be what the codec makes of the shown document, so that the editor and
    // the stored text cannot drift apart after a command.
    EXPECT_EQ(ZembraRichDocumentCodec::toMarkdown(rig.editor->richDocument()), rig.stored());
}

// Toggles depend on the whole selection: partly bold text becomes bold throughout, and only fully
// bold text loses it. In the same way a level 3 heading first becomes level 1, and only level 1 is
// turned off. A divider or a callout takes the place of the selected text, so "a" is gone from
// those results.
INSTANTIATE_TEST_SUITE_P(
    Commands, FormatCommandTest,
    ::testing::Values(
        CommandCase{"boldPartly", "**a** b", TextFormatAction::bold, "**a b**"},
        CommandCase{"boldAll", "**a b**", TextFormatAction::bold, "a b"},
        CommandCase{"italic", "a", TextFormatAction::italic, "*a*"},
        CommandCase{"strike", "a", TextFormatAction::strikethrough, "~~a~~"},
        CommandCase{"linkWithBlankText", "a", TextFormatAction::link, "[https\\://x.example](https://x.example)"},
        CommandCase{"headingFromLevel3", "### a", TextFormatAction::heading, "# a"},
        CommandCase{"headingOff", "# a", TextFormatAction::heading, "a"},
        CommandCase{"bulletsToNumbers", "- a\n- b", TextFormatAction::orderedList, "1. a\n2. b"},
        CommandCase{"numbersOff", "1. a\n2. b", TextFormatAction::orderedList, "a\n\nb"},
        CommandCase{"bullets", "a\n\nb", TextFormatAction::unorderedList, "- a\n- b"},
        CommandCase{"outdentFromOne", "- x\n    - a", TextFormatAction::decreaseListLevel, "- x\n- a"},
        CommandCase{"quote", "a", TextFormatAction::quote, "> a"},
        CommandCase{"important", "a", TextFormatAction::important, "> [!IMPORTANT]\n> Take **care**"},
        CommandCase{"divider", "a", TextFormatAction::divider, "---"},
        CommandCase{"clear", "## [a](https://x.example) <!-- zembra-color:#B42318 -->b<!-- /zembra-color -->",
                    TextFormatAction::clearFormatting, "a b"},
        CommandCase{"textColor", "a", TextFormatAction::textColor,
                    "<!-- zembra-color:#B42318 -->a<!-- /zembra-color -->"},
        CommandCase{"highlight", "a", TextFormatAction::highlightColor,
                    "<!-- zembra-background:#B42318 -->a<!-- /zembra-background -->"},
        CommandCase{"alignLeft", "a", TextFormatAction::alignLeft, "<!-- zembra-align:left -->a"},
        CommandCase{"alignCenter", "# a", TextFormatAction::alignCenter, "# <!-- zembra-align:center -->a"},
        CommandCase{"alignRight", "1. a", TextFormatAction::alignRight, "1. <!-- zembra-align:right -->a"},
        CommandCase{"alignJustify", "a", TextFormatAction::alignJustify, "<!-- zembra-align:justify -->a"}),
    [](const auto &testInfo) { return std::string(testInfo.param.name); });

// Raising stops at level 5; a line read deeper is not lowered by it.
TEST(ManuscriptVisualEditor, listLevelsAreCommandedUpToFive)
{
    // Builds nested items at levels 0 to 4 with four spaces for each level. An item can only be
    // read as deep as the chain above it allows.
    QString chain;
    for (int depth = 0; depth <= 4; ++depth)
        chain += QString(depth * 4, u' ') + QStringLiteral("- l%1\n").arg(depth);
    // The last line has 16 spaces, which is level 4, one below the highest level the command
    // gives.
    VisualEditorRig rig(chain + QString(16, u' ') + "- last");
    rig.caretAtEnd();
    // The first call raises the item to 5 and the other two change nothing, so the stored line has
    // 20 spaces and not 28.
    for (int i = 0; i < 3; ++i)
        rig.editor->adjustListIndent(true);
    EXPECT_TRUE(rig.stored().endsWith("\n" + QString(20, u' ') + "- last"));
    EXPECT_EQ(rig.editor->richDocument().operations().last().attributes.value("indent").toInt(), 5);

    // This chain reaches level 7 by reading alone, deeper than the command would go.
    QString deep;
    for (int depth = 0; depth <= 7; ++depth)
        deep += QString(depth * 4, u' ') + QStringLiteral("- l%1\n").arg(depth);
    // Trimming drops the final line break, so the end of the text is the level 7 item and not an
    // empty line after it.
    VisualEditorRig deeper(deep.trimmed());
    deeper.caretAtEnd();
    deeper.editor->adjustListIndent(true);
    EXPECT_EQ(deeper.writes, 0);
    // Lowering still works from above the limit and goes one level at a time: 7 becomes 6, which
    // is 24 spaces.
    deeper.editor->adjustListIndent(false);
    EXPECT_TRUE(deeper.stored().endsWith(QString(24, u' ') + "- l7"));
}

TEST(ManuscriptVisualEditor, defaultColorRemovesTheColourAndCancelChangesNothing)
{
    VisualEditorRig rig(QStringLiteral("<!-- zembra-color:#B42318 -->a<!-- /zembra-color --> b"));
    rig.selectAll();
    // No value means that the dialog was cancelled. The selection stays, so the next call works on
    // the same text.
    rig.dialogs.color = std::nullopt;
    rig.editor->chooseTextColor();
    EXPECT_EQ(rig.writes, 0);
    // An empty string is an answer, the default colour, and removes the colour marks instead of
    // writing new ones.
    rig.dialogs.color = QString();
    rig.editor->chooseTextColor();
    EXPECT_EQ(rig.stored(), "a b");
}

TEST(ManuscriptVisualEditor, chosenColoursAreDrawnReadableInEveryThemeAndStoredUnchanged)
{
    // The text colours the colour dialog offers, stored with the text.
    const char *const offered[] = {"#1E2D2F", "#B42318", "#176B73", "#3758A6", "#7A4D9C", "#8A5A14"};
    // The theme belongs to the whole process, so the present one is kept and put back after the
    // loops.
    const AppTheme before = ThemeScope::instance().theme();
    for (const AppThemePalette palette : {AppThemePalette::classic, AppThemePalette::ink, AppThemePalette::forest,
                                           AppThemePalette::burgundy, AppThemePalette::graphite}) {
        for (const Brightness brightness : {Brightness::light, Brightness::dark}) {
            // Set before the editor is built, so the editor and the surface colour read next
            // belong to the same theme.
            ThemeScope::instance().setTheme(AppTheme::build(palette, brightness));
            // The editor stands framed on the lowest surface.
            const QColor surface = ThemeScope::instance().theme().color(ColorRole::surfaceContainerLowest);
            for (const char *code : offered) {
                SCOPED_TRACE(QStringLiteral("%1 %2 %3")
                                 .arg(int(palette))
                                 .arg(brightness == Brightness::dark ? "dark" : "light", QLatin1String(code))
                                 .toStdString());
                const QString stored = QStringLiteral("<!-- zembra-color:%1 -->coloured<!-- /zembra-color --> plain")
                                           .arg(QLatin1String(code));
                VisualEditorRig rig(stored);
                const QTextBlock block = rig.editor->document()->firstBlock();
                QColor drawn;
                // The drawn colour is read from the layout's ranges and not from the document's
                // formats, since it may differ from the chosen one. The coloured word begins the
                // block, so its range starts at 0.
                for (const QTextLayout::FormatRange &range : block.layout()->formats()) {
                    if (range.start == 0 && range.format.hasProperty(QTextFormat::ForegroundBrush))
                        drawn = range.format.foreground().color();
                }
                ASSERT_TRUE(drawn.isValid());
                // 4.5 to 1 is the least contrast WCAG asks for at level AA for text of normal
                // size.
                EXPECT_GE(contrastRatio(drawn, surface), 4.5) << drawn.name().toStdString();
                // Typing and saving keep the colour the user chose.
                rig.caretAtEnd();
                QTest::keyClicks(rig.editor.get(), QStringLiteral("!"));
                // The mark is typed after "plain", outside the coloured run, so it follows the old
                // text and the colour code must come back letter for letter.
                EXPECT_EQ(rig.stored(), stored + QStringLiteral("!"));
            }
        }
    }
    ThemeScope::instance().setTheme(before);
}

TEST(ManuscriptVisualEditor, linkReplacesTheSelectedWordWithTheTrimmedAddress)
{
    VisualEditorRig rig(QStringLiteral("go here now"));
    rig.select(3, 7);
    // Blanks around the address are dropped but the one inside it is kept, and an address with a
    // blank is stored between angle brackets.
    rig.dialogs.link = VisualEditorLink{QStringLiteral("here"), QStringLiteral(" https://x.example/a b ")};
    rig.editor->insertLink();
    EXPECT_EQ(rig.dialogs.lastLinkText, "here");
    EXPECT_EQ(rig.stored(), "go [here](<https://x.example/a b>) now");
    // The link text is as long as the word it replaced, so its end is at 7, and the caret stands
    // right after it.
    EXPECT_EQ(rig.editor->textCursor().position(), 7);
}

// The address is stored as the author typed it, through a reopening of the
// section and an edit elsewhere (the exports percent-encode it).
TEST(ManuscriptVisualEditor, aLinkKeepsItsAddressAsTypedThroughLaterEdits)
{
    const QString address = QStringLiteral("https://ru.wikipedia.org/wiki/Тверская_губерния");
    // The Cyrillic letters are expected as they are, with no percent signs in the stored text.
    const QString linked = QStringLiteral("Intro\n\nsee [here](") + address + u')';
    {
        VisualEditorRig rig(QStringLiteral("Intro\n\nsee here"));
        // "Intro" and its line end take 6 positions and "see " takes 4, so "here" runs from 10 to
        // 14.
        rig.select(10, 14);
        rig.dialogs.link = VisualEditorLink{QStringLiteral("here"), address};
        rig.editor->insertLink();
        EXPECT_EQ(rig.stored(), linked);
    }
    VisualEditorRig reopened(linked);
    // The edit is made in the first paragraph, so the link's own paragraph must come through a
    // write it had no part in.
    reopened.caretAt(5);
    QTest::keyClicks(reopened.editor.get(), QStringLiteral("!"));
    EXPECT_EQ(reopened.stored(), QStringLiteral("Intro!\n\nsee [here](") + address + u')');
}

TEST(ManuscriptVisualEditor, importantReplacesTheSelectionBlanksIncluded)
{
    VisualEditorRig rig(QStringLiteral("A Note here"));
    // Takes " Note " with the blank on either side. They go with the selection, so neither "A" nor
    // "here" is left with a stray blank at its edge.
    rig.select(1, 7);
    rig.dialogs.important = QStringLiteral("Note");
    rig.editor->insertImportant();
    // The dialog is offered the selected text without those blanks.
    EXPECT_EQ(rig.dialogs.lastImportantText, "Note");
    EXPECT_EQ(rig.dialogs.lastConfirmLabel, "Insert");
    EXPECT_EQ(rig.stored(), "A\n\n> [!IMPORTANT]\n> Note\n\nhere");

    // A blank answer inserts nothing.
    rig.dialogs.important = QStringLiteral("   ");
    rig.editor->insertImportant();
    EXPECT_EQ(rig.stored(), "A\n\n> [!IMPORTANT]\n> Note\n\nhere");
}

TEST(ManuscriptVisualEditor, insertTableOffersTheDefaultTable)
{
    VisualEditorRig rig(QStringLiteral("Text"));
    rig.caretAtEnd();
    // Accepts the offered table as it is, so the stored text shows the default contents.
    rig.dialogs.table = [](const ManuscriptTable &table) { return table; };
    rig.editor->insertTable();
    ASSERT_TRUE(rig.dialogs.lastTable);
    // The two rows are the header and one empty row below it.
    EXPECT_EQ(rig.dialogs.lastTable->rows.size(), 2);
    EXPECT_EQ(rig.stored(), "Text\n\n| Column 1 | Column 2 | Column 3 |\n| --- | --- | --- |\n|  |  |  |");
}

TEST(ManuscriptVisualEditor, embedsAreEditedInPlace)
{
    VisualEditorRig rig(QStringLiteral("> [!IMPORTANT]\n> Be **bold**\n\n| a | b |\n| --- | --- |\n| 1 | 2 |"));
    rig.dialogs.important = QStringLiteral("Be calm");
    // Embeds are addressed by position: the callout is at 0 and its line end at 1, so the table is
    // at 2.
    rig.editor->editEmbedAt(0);
    EXPECT_EQ(rig.dialogs.lastImportantText, "Be **bold**");
    // Editing an embed that is already there asks to save, while a new callout asks to insert.
    EXPECT_EQ(rig.dialogs.lastConfirmLabel, "Save");
    rig.dialogs.table = [](ManuscriptTable table) {
        // Row 0 is the header, so this is the second cell of the first body row, the one that
        // holds "2".
        table.rows[1][1].runs = {ManuscriptTextRun{QStringLiteral("two")}};
        return table;
    };
    rig.editor->editEmbedAt(2);
    EXPECT_EQ(rig.stored(), "> [!IMPORTANT]\n> Be calm\n\n| a | b |\n| --- | --- |\n| 1 | two |");
}

TEST(ManuscriptVisualEditor, typingBesideAnEmbedStartsALineOfItsOwn)
{
    VisualEditorRig rig(QStringLiteral("---"));
    // The divider takes one position, so 1 is right behind it and 0 right before it.
    rig.caretAt(1);
    QTest::keyClicks(rig.editor.get(), QStringLiteral("after"));
    // The text typed behind the divider did not move it, so 0 is still the place before it.
    rig.caretAt(0);
    QTest::keyClicks(rig.editor.get(), QStringLiteral("before"));
    EXPECT_EQ(rig.stored(), "before\n\n---\n\nafter");
}

// ---- Clipboard -------------------------------------------------------------------------------

TEST(ManuscriptVisualEditor, pastedHtmlArrivesAsPlainTextAndCrLfAsLines)
{
    VisualEditorRig rig(QStringLiteral("x"));
    rig.caretAtEnd();
    // The clipboard takes ownership of this object in setMimeData, so the test does not delete it.
    auto *html = new QMimeData;
    html->setHtml(QStringLiteral("<b>Bold</b> <h1>big</h1>"));
    // The two forms differ on purpose: the stored result shows that the plain text was pasted and
    // the HTML was left aside.
    html->setText(QStringLiteral(" plain"));
    QApplication::clipboard()->setMimeData(html);
    rig.editor->paste();
    EXPECT_EQ(rig.stored(), "x plain");

    // A CR LF pair is one break and so is a lone CR. The break at the front ends the line "x
    // plain", so "one" starts a paragraph of its own.
    QApplication::clipboard()->setText(QStringLiteral("\r\none\r\ntwo\rthree"));
    rig.editor->paste();
    EXPECT_EQ(rig.stored(), "x plain\n\none\n\ntwo\n\nthree");
}

TEST(ManuscriptVisualEditor, ownCopiesKeepTheirFormatting)
{
    VisualEditorRig rig(QStringLiteral("# Title\n\n**bold** and ---\n\n---\n\nend"));
    rig.selectAll();
    rig.editor->copy();
    // The copy carries a format of the editor's own beside the plain text; a paste can restore
    // formatting from it that plain text would lose.
    EXPECT_TRUE(QApplication::clipboard()->mimeData()->hasFormat(ManuscriptVisualEditor::kRichMimeType));
    rig.caretAtEnd();
    // A new line is made first, so the pasted heading starts its own block and is not joined to
    // "end".
    QTest::keyClick(rig.editor.get(), Qt::Key_Return);
    rig.editor->paste();
    // The dashes after "and" are plain text while those on their own line are a divider, and the
    // paste has to keep the two apart.
    const QString original = QStringLiteral("# Title\n\n**bold** and ---\n\n---\n\nend");
    EXPECT_EQ(rig.stored(), original + "\n\n" + original);
}

TEST(ManuscriptVisualEditor, copyAsTextWritesEachEmbedsText)
{
    VisualEditorRig rig(QStringLiteral("![Alt](zembra-image:4 \"Cap\")\n\n![Alt](zembra-image:5)\n\n"
                                       "| a | b |\n| --- | --- |\n| 1 | 2 |\n\n> [!IMPORTANT]\n> **Be** calm"));
    rig.selectAll();
    rig.editor->copy();
    // An image gives its caption, or its alternative text if it has none. Table cells are parted
    // by tabs and rows by line breaks, and the callout loses its bold marks.
    EXPECT_EQ(QApplication::clipboard()->text(), "Cap\nAlt\na\tb\n1\t2\nBe calm");
    // Selecting across the embeds leaves them as they are.
    EXPECT_EQ(rig.writes, 0);
}

// ---- Embeds -----------------------------------------------------------------------------------

TEST(ManuscriptVisualEditor, insertedImageWritesItsReference)
{
    VisualEditorRig rig(QStringLiteral("Before"));
    rig.caretAtEnd();
    // The asset is filled in by hand and not stored in a library: the reference needs just its id,
    // alternative text and caption.
    BookImageAsset asset;
    asset.id = 12;
    asset.name = QStringLiteral("photo.png");
    asset.altText = QStringLiteral("A [boat]");
    asset.caption = QStringLiteral("The \"Aurora\"");
    rig.editor->insertImage(asset);
    // Brackets are escaped in the alternative text and quotes in the caption, since either would
    // otherwise end its part of the reference early.
    EXPECT_EQ(rig.stored(), "Before\n\n![A \\[boat\\]](zembra-image:12 \"The \\\"Aurora\\\"\")");
    // "Before" takes 6 positions and its line end one, so the image is at 7 and the caret stands
    // behind it at 8.
    EXPECT_EQ(rig.editor->textCursor().position(), 8);
}

TEST(ManuscriptVisualEditor, dividerBeforeAnyCaretGoesAtTheEnd)
{
    VisualEditorRig rig(QStringLiteral("One\n\nTwo"));
    // No caret has been set here, so the divider is added after the last paragraph and not at
    // position 0, where a new text cursor starts.
    rig.editor->insertDivider();
    EXPECT_EQ(rig.stored(), "One\n\nTwo\n\n---");
}

TEST(ManuscriptVisualEditor, dividerWithoutSelectionGoesAtTheCaret)
{
    VisualEditorRig rig(QStringLiteral("One"));
    rig.caretAtEnd();
    rig.editor->insertDivider();
    // The caret is left behind the divider, and what is typed there gets a paragraph of its own.
    QTest::keyClicks(rig.editor.get(), QStringLiteral("Two"));
    EXPECT_EQ(rig.stored(), "One\n\n---\n\nTwo");
}

// ---- Pointer and scale ---------------------------------------------------------------------

TEST(ManuscriptVisualEditor, tripleClickSelectsTheLine)
{
    VisualEditorRig rig(QStringLiteral("First line\n\nSecond line here"));
    // The place is worked out from the start of the second line, and 30 pixels to the right of
    // that is within its text.
    const QRect second = rig.editor->cursorRect(QTextCursor(rig.editor->document()->findBlockByNumber(1)));
    const QPoint at = second.center() + QPoint(30, 0);
    QTest::mouseClick(rig.editor->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(rig.editor->viewport(), Qt::LeftButton, {}, at);
    // A third press soon after the double click and at the same point makes it a triple click.
    QTest::mouseClick(rig.editor->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(rig.editor->textCursor().selectedText(), "Second line here");

    // Offset 3 lies inside "First", and the whole line is selected without its line end.
    rig.editor->selectLineAtOffset(3);
    EXPECT_EQ(rig.editor->textCursor().selectedText(), "First line");
}

TEST(ManuscriptVisualEditor, textScaleScalesTheFont)
{
    VisualEditorRig rig(QStringLiteral("Text"));
    const QFont before = rig.editor->document()->defaultFont();
    ManuscriptVisualEditorInputs inputs = rig.editor->inputs();
    inputs.textScale = 1.5;
    rig.editor->setInputs(inputs);
    const QFont after = rig.editor->document()->defaultFont();
    // A QFont holds its size in pixels or in points and gives -1 for the unit not used, so the
    // comparison follows the one that is set. Pixel sizes are whole numbers, hence the wider
    // tolerance.
    if (before.pixelSize() > 0)
        EXPECT_NEAR(after.pixelSize(), before.pixelSize() * 1.5, 1);
    else
        EXPECT_NEAR(after.pointSizeF(), before.pointSizeF() * 1.5, 0.01);
    EXPECT_EQ(rig.writes, 0);
}

// ---- Embed views -------------------------------------------------------------------------------

TEST(BlockEmbedViews, plainTextsAndEmptyViews)
{
    BlockEmbedViews views;
    // Without a caption or an alternative text, a general word stands for the picture.
    EXPECT_EQ(views.plainText(ZembraImageEmbed::make(1, std::nullopt, std::nullopt)), "Image");
    EXPECT_EQ(views.plainText(ZembraImageEmbed::make(1, QStringLiteral("alt"), std::nullopt)), "alt");
    EXPECT_EQ(views.plainText(ZembraImportantEmbed::make(QStringLiteral("**Be** calm"))), "Be calm");
    EXPECT_EQ(views.plainText(ZembraTableEmbed::make(QStringLiteral("nothing"))), "");
    // U+FFFC is Unicode's object replacement character, which stands for an object within text.
    EXPECT_EQ(views.plainText(ZembraDividerEmbed::shared()), QString(QChar(0xFFFC)));
    // No image source, or a table embed without a table: nothing is drawn.
    EXPECT_EQ(views.sizeOf(ZembraImageEmbed::make(1, std::nullopt, std::nullopt)), QSizeF(0, 0));
    // Text that cannot be read as a table takes no room, just as it gave an empty plain text
    // above.
    EXPECT_EQ(views.sizeOf(ZembraTableEmbed::make(QStringLiteral("nothing"))), QSizeF(0, 0));
    // Read-only views offer no edit buttons.
    views.setReadOnly(true);
    EXPECT_FALSE(views.editButtonRect(ZembraTableEmbed::make("| a |\n| --- |"), QRectF(0, 0, 500, 100)));
    views.setReadOnly(false);
    // With the same table and the same rectangle, the button is back, so its absence before was
    // due to the read-only state alone.
    EXPECT_TRUE(views.editButtonRect(ZembraTableEmbed::make("| a |\n| --- |"), QRectF(0, 0, 500, 100)));
}

} // namespace

namespace {

TEST(ManuscriptVisualEditor, aClickFarFromThePreviousStartsANewSequence)
{
    VisualEditorRig rig(QStringLiteral("First line\n\nSecond line here"));
    const QRect second = rig.editor->cursorRect(QTextCursor(rig.editor->document()->findBlockByNumber(1)));
    const QPoint at = second.center() + QPoint(30, 0);
    QTest::mouseClick(rig.editor->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(rig.editor->viewport(), Qt::LeftButton, {}, at);
    // The time fits a triple click but the place is 150 pixels away, so this press has to count as
    // a first click and not select the line.
    QTest::mouseClick(rig.editor->viewport(), Qt::LeftButton, {}, at + QPoint(150, 0));
    EXPECT_NE(rig.editor->textCursor().selectedText(), "Second line here");
}

TEST(ManuscriptVisualEditor, resolvingACommentRedrawsTheHighlights)
{
    VisualEditorRig rig(QStringLiteral("Alpha beta gamma"));
    VersionComment comment;
    comment.id = 4;
    comment.anchorText = QStringLiteral("beta");
    // "Alpha" and the blank take 6 characters, so "beta" starts at 6; "gamma", used further down,
    // starts at 11.
    comment.anchorStart = 6;
    ManuscriptVisualEditorInputs inputs = rig.editor->inputs();
    inputs.comments = {comment};
    rig.editor->setInputs(inputs);
    ASSERT_EQ(rig.editor->extraSelections().size(), 1);
    rig.caretAt(5);
    // The same inputs again change nothing.
    rig.editor->setInputs(inputs);
    // The caret serves as a witness: if the inputs made the editor rebuild its document, it would
    // not be sure to stay at 5.
    EXPECT_EQ(rig.editor->textCursor().position(), 5);
    // A save moves the anchor with the text: the highlight moves, the caret
    // stays where the author writes.
    inputs.comments[0].anchorText = QStringLiteral("gamma");
    inputs.comments[0].anchorStart = 11;
    rig.editor->setInputs(inputs);
    ASSERT_EQ(rig.editor->extraSelections().size(), 1);
    EXPECT_EQ(rig.editor->extraSelections().front().cursor.selectionStart(), 11);
    EXPECT_EQ(rig.editor->textCursor().position(), 5);
    // Only the resolved flag changes, while the text and the offset stay, so the comparison of old
    // and new comments has to take the flag in.
    inputs.comments[0].resolved = true;
    rig.editor->setInputs(inputs);
    EXPECT_TRUE(rig.editor->extraSelections().isEmpty());
    EXPECT_EQ(rig.editor->textCursor().position(), 5);
    EXPECT_EQ(rig.writes, 0);
}

TEST(ManuscriptVisualEditor, focusChangesAreReported)
{
    VisualEditorRig rig(QStringLiteral("Text"));
    QList<bool> changes;
    ManuscriptVisualEditorInputs inputs = rig.editor->inputs();
    inputs.onFocusChanged = [&](bool focused) { changes.append(focused); };
    rig.editor->setInputs(inputs);
    QWidget other;
    other.setFocusPolicy(Qt::StrongFocus);
    other.show();
    rig.editor->activateWindow();
    rig.editor->setFocus();
    // The events are sent straight to the editor, so the result does not hang on whether the
    // window system gives the test's window the focus.
    QFocusEvent out(QEvent::FocusOut);
    QApplication::sendEvent(rig.editor.get(), &out);
    QFocusEvent in(QEvent::FocusIn);
    QApplication::sendEvent(rig.editor.get(), &in);
    // One report per change and in order: first the focus lost, then the focus regained.
    EXPECT_EQ(changes, (QList<bool>{false, true}));
}

} // namespace

namespace {

TEST(ManuscriptVisualEditor, backspaceAfterAnEmbedRemovesItsLine)
{
    VisualEditorRig rig(QStringLiteral("# Top\n\n---\n\n> Text"));
    // "Top" and its line end take 0 to 3, the divider is at 4 and its line end at 5.
    rig.caretAt(6); // the start of "Text"
    QTest::keyClick(rig.editor.get(), Qt::Key_Backspace);
    // The divider goes together with its line, so no empty paragraph is left and the quote stays a
    // quote.
    EXPECT_EQ(rig.stored(), "# Top\n\n> Text");
    // The divider and its line come back in a single step.
    rig.editor->undo();
    EXPECT_EQ(rig.stored(), "# Top\n\n---\n\n> Text");
    rig.caretAt(3); // the end of "Top"
    // Delete from the line above must give the same result as Backspace from the line below.
    QTest::keyClick(rig.editor.get(), Qt::Key_Delete);
    EXPECT_EQ(rig.stored(), "# Top\n\n> Text");
}

} // namespace

namespace {

// The space between the block before the last one and the last one ("After").
double spaceAboveLastBlock(const QString &stored)
{
    VisualEditorRig rig(stored);
    QTextDocument *document = rig.editor->document();
    QAbstractTextDocumentLayout *layout = document->documentLayout();
    const QTextBlock last = document->lastBlock();
    // The stored text passed in must end in a block that reads "After", or another pair of blocks
    // would be measured.
    EXPECT_EQ(last.text(), QStringLiteral("After"));
    const QRectF above = layout->blockBoundingRect(last.previous());
    // Measures from the bottom of one block's rectangle to the top of the next, so the height of
    // the lines themselves does not count.
    return layout->blockBoundingRect(last).top() - above.bottom();
}

// A paragraph has the paragraph spacing above it whatever block it follows:
// lists and code blocks keep no space between their own lines, which left a
// paragraph after them touching their last line.
TEST(ManuscriptVisualEditor, aParagraphAfterAListOrCodeHasTheParagraphSpacingAboveIt)
{
    // The distance between two plain paragraphs is measured and not written as a number, so the
    // test holds for whatever spacing the editor uses.
    const double betweenParagraphs = spaceAboveLastBlock(QStringLiteral("Before\n\nAfter"));
    for (const char *stored : {"- one\n- two\n\nAfter", "1. one\n2. two\n\nAfter", "- one\n    - nested\n\nAfter",
                               "> quoted\n\nAfter"}) {
        SCOPED_TRACE(stored);
        EXPECT_DOUBLE_EQ(spaceAboveLastBlock(QString::fromUtf8(stored)), betweenParagraphs);
    }
    // Code lines are set in another face, so only the spacing is compared.
    EXPECT_GE(spaceAboveLastBlock(QStringLiteral("```\ncode\n```\n\nAfter")),
              ManuscriptVisualEditorInputs().paragraphSpacing);
    // The lines of a list stay closer together than paragraphs.
    EXPECT_LT(spaceAboveLastBlock(QStringLiteral("- one\n- After")), betweenParagraphs);
}

// The shown document holds the codec's document unchanged, with the same
// offsets, for a section that holds every kind of block.
TEST(RichTextBridge, theShownDocumentIsTheCodecsDocument)
{
    // The text is written just as the codec writes it, since it has to come back character for
    // character at the end.
    const QString stored = QStringLiteral(
        "# Title\n\nSome **bold** and *italic* text with a [link](https://x.example) and "
        "<!-- zembra-color:#B42318 -->colour<!-- /zembra-color -->.\n\n"
        "## <!-- zembra-align:center -->Centred\n\n- one\n- two\n    1. nested\n\n> quoted\n> across lines\n\n"
        "> [!IMPORTANT]\n> Note this\n\n![Alt](zembra-image:3 \"Cap\")\n\n| a | b |\n| --- | --- |\n| 1 | 2 |\n\n"
        "---\n\n```\ncode *raw*\n```\n\n\n\nПривет 🙂");
    VisualEditorRig rig(stored);
    const RichDocument expected = ZembraRichDocumentCodec::fromMarkdown(stored);
    EXPECT_EQ(rig.editor->richDocument(), expected);
    EXPECT_EQ(rig.editor->plainText(), expected.plainText());
    EXPECT_EQ(ZembraRichDocumentCodec::toMarkdown(rig.editor->richDocument()), stored);
    // Qt counts the separator of the last block too, and so does the codec's length with the final
    // line end. Equal lengths let one offset be used in both.
    EXPECT_EQ(rig.editor->document()->characterCount(), expected.length());
}

} // namespace

namespace {

// What the layout makes of one line: where it stands and the format it has.
struct LineLook
{
    // The text comes first so that a line can be found by it; the rest is its place and spacing.
    QString text;
    double top = 0;
    double height = 0;
    double topMargin = 0;
    double bottomMargin = 0;
    double leftMargin = 0;
    double lineHeight = 0;
    int lineHeightType = 0;
    // Compares every field, the doubles exactly, so two documents look alike only if the layout
    // put each line in the same place.
    bool operator==(const LineLook &) const = default;
};

// GoogleTest finds this function by its name and the type's namespace, and prints the lines
// readably when a comparison fails.
void PrintTo(const LineLook &line, std::ostream *out)
{
    *out << "{" << line.text.toStdString() << " top " << line.top << " height " << line.height << " margins "
         << line.topMargin << "/" << line.bottomMargin << "/" << line.leftMargin << " line " << line.lineHeight
         << ":" << line.lineHeightType << "}";
}

QList<LineLook> lineLooks(ManuscriptVisualEditor &editor)
{
    QList<LineLook> looks;
    QAbstractTextDocumentLayout *layout = editor.document()->documentLayout();
    for (QTextBlock block = editor.document()->begin(); block.isValid(); block = block.next()) {
        const QRectF rect = layout->blockBoundingRect(block);
        const QTextBlockFormat format = block.blockFormat();
        // The values fill the struct by position, so their order must follow the order of its
        // fields.
        looks.append({block.text(), rect.top(), rect.height(), format.topMargin(), format.bottomMargin(),
                      format.leftMargin(), format.lineHeight(), format.lineHeightType()});
    }
    return looks;
}

// The space between the bottom of the line holding `above` and the top of
// the one holding `below`.
double gapBetween(ManuscriptVisualEditor &editor, const QString &above, const QString &below)
{
    const QList<LineLook> looks = lineLooks(editor);
    const auto find = [&](const QString &text) {
        // Takes the first line whose whole text matches, so the texts asked for should occur once.
        return std::find_if(looks.begin(), looks.end(), [&](const LineLook &line) { return line.text == text; });
    };
    const auto first = find(above);
    const auto second = find(below);
    EXPECT_NE(first, looks.end());
    EXPECT_NE(second, looks.end());
    // The failure is already recorded above; returning here keeps the end iterator from being
    // read. A real gap in these tests is not negative.
    if (first == looks.end() || second == looks.end())
        return -1;
    return second->top - (first->top + first->height);
}

// The editor shows a list, a quote or an empty line as it was typed the same
// way as after the section is opened again: a line that Enter on an empty
// line ended a list on kept no spacing, and two lists of different kinds
// stood with no space between them.
TEST(ManuscriptVisualEditor, typedListsAndTheLinesAfterThemLookAsWhenReadAgain)
{
    using Rig = VisualEditorRig;
    auto type = [](Rig &rig, const char *text) { QTest::keyClicks(rig.editor.get(), QString::fromUtf8(text)); };
    auto enter = [](Rig &rig) { QTest::keyClick(rig.editor.get(), Qt::Key_Return); };
    const struct
    {
        const char *name;
        // The keys and commands that produce the section, run on an empty editor.
        std::function<void(Rig &)> typing;
        const char *stored;
    } cases[] = {
        {"a paragraph after a list ended with Enter twice",
         [&](Rig &rig) {
             rig.editor->toggleUnorderedList();
             type(rig, "one");
             enter(rig);
             type(rig, "two");
             enter(rig);
             // The first Enter after "two" makes an empty item, and this second one ends the list
             // on that line, which "After" then fills.
             enter(rig);
             type(rig, "After");
         },
         "- one\n- two\n\nAfter"},
        {"a numbered list after a bulleted one ended with Enter twice",
         [&](Rig &rig) {
             rig.editor->toggleUnorderedList();
             type(rig, "one");
             enter(rig);
             type(rig, "two");
             enter(rig);
             enter(rig);
             // The caret is on the line that has just left the bulleted list, so the new kind
             // applies to that line alone.
             rig.editor->toggleOrderedList();
             type(rig, "first");
             enter(rig);
             type(rig, "second");
         },
         "- one\n- two\n1. first\n2. second"},
        {"a bulleted item made numbered",
         [&](Rig &rig) {
             rig.editor->toggleUnorderedList();
             type(rig, "one");
             enter(rig);
             // Here the empty item is still part of the list, and the command changes its kind
             // without ending the list first.
             rig.editor->toggleOrderedList();
             type(rig, "first");
             enter(rig);
             type(rig, "second");
         },
         "- one\n1. first\n2. second"},
        {"a nested numbered list inside a bulleted one",
         [&](Rig &rig) {
             rig.editor->toggleUnorderedList();
             type(rig, "one");
             enter(rig);
             // The item is moved one level in before it is made numbered, so the number belongs to
             // the nested list.
             rig.editor->adjustListIndent(true);
             rig.editor->toggleOrderedList();
             type(rig, "nested");
             enter(rig);
             rig.editor->adjustListIndent(false);
             // Moving the line out leaves it numbered, so it has to be made a bullet again to go
             // on with the outer list.
             rig.editor->toggleUnorderedList();
             type(rig, "two");
         },
         "- one\n    1. nested\n- two"},
        {"a paragraph after a quote ended with Enter twice",
         [&](Rig &rig) {
             rig.editor->toggleQuote();
             type(rig, "quoted");
             enter(rig);
             enter(rig);
             type(rig, "After");
         },
         "> quoted\n\nAfter"},
        {"an empty line between paragraphs",
         [&](Rig &rig) {
             type(rig, "Before");
             enter(rig);
             // In body text the second Enter adds an empty paragraph, which is stored as a third
             // line break between the two texts.
             enter(rig);
             type(rig, "After");
         },
         "Before\n\n\nAfter"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Rig typed;
        typed.caretAtEnd();
        c.typing(typed);
        EXPECT_EQ(typed.stored(), QString::fromUtf8(c.stored));
        // Opens what the first editor stored, so both show the same text and can differ only in
        // how the lines were formatted on the way.
        Rig read(typed.stored());
        EXPECT_EQ(lineLooks(*typed.editor), lineLooks(*read.editor));
    }

    // Two lists of different kinds stand as far apart as two paragraphs; the
    // lines of one list stay closer.
    Rig paragraphs(QStringLiteral("one\n\nfirst"));
    // Uses the same words as the two lists below, so the distance can be compared directly.
    const double paragraphGap = gapBetween(*paragraphs.editor, QStringLiteral("one"), QStringLiteral("first"));
    Rig lists(QStringLiteral("- one\n1. first\n2. second"));
    EXPECT_DOUBLE_EQ(gapBetween(*lists.editor, QStringLiteral("one"), QStringLiteral("first")), paragraphGap);
    EXPECT_LT(gapBetween(*lists.editor, QStringLiteral("first"), QStringLiteral("second")), paragraphGap);
    // Undo takes the spacing back with the change that asked for it.
    Rig undone(QStringLiteral("- one\n- two"));
    undone.caretAtEnd();
    // The caret is in "two", so only that item becomes numbered. The one list is now two of
    // different kinds, and the gap grows to that of paragraphs.
    undone.editor->toggleOrderedList();
    EXPECT_DOUBLE_EQ(gapBetween(*undone.editor, QStringLiteral("one"), QStringLiteral("two")), paragraphGap);
    undone.editor->undo();
    EXPECT_EQ(undone.stored(), QStringLiteral("- one\n- two"));
    // One undo must restore the kind and the spacing together. The editor made within this line
    // lives until the comparison is done, so its lines can be read.
    EXPECT_EQ(lineLooks(*undone.editor), lineLooks(*Rig(QStringLiteral("- one\n- two")).editor));
}

} // namespace
