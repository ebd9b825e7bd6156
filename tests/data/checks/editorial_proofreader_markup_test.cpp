// The proofreader reads stored text with its markup; no finding may lie in
// that markup, while the words around it are still proofread.
#include "data/checks/editorial_proofreader.h"
#include "data/text/manuscript_markup.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace zembra;

namespace {

// The tables hold UTF-8 literals, but findings and spans count in the UTF-16 units of a QString.
// Texts and pieces are therefore converted before a position is taken; in bytes, Cyrillic text
// would shift every offset.
QString q(const char *utf8) { return QString::fromUtf8(utf8); }

// Renders a finding for failure messages, so a failing case shows which rule fired, where and on
// what.
std::string describe(const EditorialFinding &f)
{
    return f.ruleCode.toStdString() + " at " + std::to_string(f.offset) + " \"" + f.matchedText.toStdString() + "\"";
}

// One text with one piece of markup that no finding may overlap. The piece must occur in the text
// exactly as written, and where it occurs more than once only the first place is checked.
struct MarkupCase
{
    // Shown through SCOPED_TRACE, which is how a failure inside the loop can be told apart by
    // case.
    const char *name;
    const char *language;
    const char *text;
    // The markup a finding used to fall into.
    const char *markup;
};

// Each text once gave a finding inside the quoted markup.
const std::vector<MarkupCase> markupCases = {
    {"callout header", "en", "> [!IMPORTANT]\n> Keep a copy of the book.", "[!IMPORTANT]"},
    {"alert header", "ru", "> [!NOTE]\n> Сохраните копию книги.", "[!NOTE]"},
    {"coloured callout header", "en", "> <!-- zembra-color:#aa0000 -->[!WARNING]\n> Careful.", "[!WARNING]"},
    {"alignment marker", "en", "<!-- zembra-align:right -->\nSigned, the author.", "<!-- zembra-align:right -->"},
    {"alignment marker, Russian", "ru", "<!-- zembra-align:center -->\nКонец.", "<!-- zembra-align:center -->"},
    {"colour markers", "en",
     "<!-- zembra-color:#112233 -->Quiet words about nothing<!-- /zembra-color --> and <!-- zembra-color:#445566 -->more<!-- /zembra-color -->.",
     "<!-- /zembra-color -->"},
    {"highlight markers", "en",
     "<!-- zembra-background:#ffee00 -->marked text here<!-- /zembra-background --> then <!-- zembra-background:#ffee00 -->again<!-- /zembra-background -->.",
     "<!-- /zembra-background -->"},
    {"link target", "en", "See [the next chapter](chapter:Two) for more.", "](chapter:Two)"},
    {"link title", "en", "See [the map](places.md \"North.South\") for more.", "](places.md \"North.South\")"},
    {"image with parentheses in its caption", "en", "![Map](zembra-image:3 \"Old map (north).Next\")",
     "![Map](zembra-image:3 \"Old map (north).Next\")"},
    {"autolink", "en", "Write to <mailto:a,b@example.com> soon.", "<mailto:a,b@example.com>"},
    {"table delimiter row", "en", "| Name | Value |\n| :--- | ---: |\n| a | b |", "| :--- | ---: |"},
    {"nested list indentation", "en", "- Parent item\n  - Child item", "  - "},
    {"hard line break", "en", "First line  \nSecond line", "  \n"},
    {"fence info string", "en", "```text:Title\nplain\n```", "```text:Title"},
    {"comment over two lines", "en", "<!-- draft:\nFix.This later -->\nText.", "Fix.This later -->"},
};

TEST(EditorialProofreaderMarkupTest, NoFindingFallsInsideMarkup)
{
    for (const MarkupCase &c : markupCases) {
        SCOPED_TRACE(c.name);
        const QString text = q(c.text);
        const qsizetype markupStart = text.indexOf(q(c.markup));
        // A piece that is missing from its text gives -1, and the range below would then lie in
        // the wrong place. The assertion ends the whole test, so later cases do not run either.
        ASSERT_GE(markupStart, 0);
        const qsizetype markupEnd = markupStart + q(c.markup).size();
        for (const EditorialFinding &f : EditorialProofreader::check(text, QString::fromLatin1(c.language))) {
            // Two half-open ranges overlap when each starts before the other ends. In the first
            // case the markup covers 2 to 14, so a finding that starts at 14 touches it and is
            // still allowed.
            EXPECT_FALSE(f.offset < markupEnd && markupStart < f.offset + f.length) << describe(f);
            // Offsets must refer to the stored text with its markup, not to a stripped copy,
            // because a suggestion is applied at that place.
            EXPECT_EQ(f.matchedText, text.mid(f.offset, f.length));
        }
    }
}

// The counterpart of MarkupCase: a slip in ordinary words next to markup that must still be
// reported, so that ignoring whole lines with markup would not pass.
struct KeptCase
{
    const char *name;
    const char *language;
    const char *text;
    const char *ruleCode;
    // The exact text of the finding, blanks included. For the repeated "The the" it is the second
    // word together with the space before it.
    const char *matched;
};

// Words inside and beside markup are proofread as before.
const std::vector<KeptCase> keptCases = {
    {"callout body", "en", "> [!IMPORTANT]\n> Hello ,world", "space_before_punctuation", " "},
    {"link text", "en", "Read [teh notes](notes.md) now.", "known_typo", "teh"},
    {"table cell", "en", "| Name | Value |\n| --- | --- |\n| recieve | b |", "known_typo", "recieve"},
    {"coloured words", "ru", "<!-- zembra-color:#112233 -->Вообщем, да.<!-- /zembra-color -->", "known_typo", "Вообщем"},
    {"after an alignment marker", "en", "<!-- zembra-align:center -->\nIt ended.Then more.", "joined_sentences", "."},
    {"heading", "en", "# The the title", "adjacent_repetition", " the"},
    {"list item", "en", "- Wait...", "ascii_ellipsis", "..."},
};

TEST(EditorialProofreaderMarkupTest, TextBesideMarkupIsStillProofread)
{
    for (const KeptCase &c : keptCases) {
        SCOPED_TRACE(c.name);
        const auto findings = EditorialProofreader::check(q(c.text), QString::fromLatin1(c.language));
        // One finding with the right rule and the right text is enough; others may be present, and
        // the position is not compared. The rule code is plain ASCII, while the matched text can
        // be Cyrillic and has to go through q().
        const bool found = std::any_of(findings.begin(), findings.end(), [&](const EditorialFinding &f) {
            return f.ruleCode == QLatin1String(c.ruleCode) && f.matchedText == q(c.matched);
        });
        EXPECT_TRUE(found);
    }
}

// A finding that only points at a stretch of text begins and ends outside
// markup; markup inside it does not hide it.
TEST(EditorialProofreaderMarkupTest, ParagraphFindingsAreNarrowedToTheirText)
{
    // Builds 130 different words, from "wordaa" for 0 to "wordze" for 129. The first added letter
    // is the remainder by 26 and the second the quotient, so no word is repeated.
    QStringList words;
    for (int i = 0; i < 130; ++i)
        words.append(QStringLiteral("word") + QString(QChar('a' + i % 26)) + QString(QChar('a' + i / 26)));
    // Markup stands at both ends of the paragraph, a quote sign with a colour marker before it and
    // the closing marker after it, so both ends of the finding have to be moved inwards.
    const QString text = QStringLiteral("> <!-- zembra-color:#112233 -->") + words.join(QLatin1Char(' '))
                         + QStringLiteral("<!-- /zembra-color -->");
    const auto findings = EditorialProofreader::check(text, QStringLiteral("en"));
    const auto paragraph = std::find_if(findings.begin(), findings.end(), [](const EditorialFinding &f) {
        return f.ruleCode == QLatin1String("long_paragraph");
    });
    // Has to be an assertion, since the next line dereferences the iterator.
    ASSERT_NE(paragraph, findings.end());
    // The finding must run from the first word to the last, with neither the quote sign nor a
    // marker left at its ends.
    EXPECT_EQ(paragraph->matchedText, words.join(QLatin1Char(' ')));
}

// A slip planted right beside each construct the stored text format writes:
// the slip is found and its suggestion mends exactly it, while no finding
// touches the construct (or a word that runs on through a character
// reference, which is only a piece of the word read).
struct PlantedCase
{
    const char *name;
    const char *language;
    const char *text;
    // Pieces that no finding may overlap, each checked wherever it occurs in the text. A piece can
    // include letters: in "&#88;teh" the reference stands for X, so the word read is "Xteh" and
    // its tail is no typo.
    std::vector<const char *> untouched;
    const char *ruleCode;
    const char *matched;
    // The text with the slip's first suggestion applied.
    const char *mended;
};

// Only the planted slip is mended, so other slips stay in the expected text. In the table case
// "Вообщем" remains while "врядли" becomes "вряд ли", and in the heading case the three dots of
// the list item remain.
const std::vector<PlantedCase> plantedCases = {
    {"space at a line's start after a picture", "ru", "![Карта](zembra-image:1)\n\n&#32;Вообщем, да.",
     {"![Карта](zembra-image:1)", "&#32;"}, "known_typo", "Вообщем", "![Карта](zembra-image:1)\n\n&#32;В общем, да."},
    {"space at a line's end", "en", "It ended...&#32;\nNext line.", {"&#32;"}, "ascii_ellipsis", "...",
     "It ended…&#32;\nNext line."},
    {"hexadecimal and named references", "en", "A&#x2014;teh &amp; more.", {"&#x2014;", "&amp;"}, "known_typo",
     "teh", "A&#x2014;the &amp; more."},
    {"letters written as references", "en", "**Hi!**&#88;teh, teh&#120;**!hi** and teh.", {"&#88;teh", "teh&#120;"},
     "known_typo", "teh", "**Hi!**&#88;teh, teh&#120;**!hi** and the."},
    {"backslash escapes", "en", "Say \\[teh\\] now \\*twice\\*.", {"\\[", "\\]", "\\*"}, "known_typo", "teh",
     "Say \\[the\\] now \\*twice\\*."},
    {"escaped bare address", "en", "See  https\\://example.com/a,b,c now.", {"https\\://example.com/a,b,c"},
     "repeated_spaces", "  ", "See https\\://example.com/a,b,c now."},
    {"link", "ru", "[Глава](chapter:2 \"Вторая,третья\"),далее.", {"[", "](chapter:2 \"Вторая,третья\")"},
     "missing_space_after_punctuation", ",", "[Глава](chapter:2 \"Вторая,третья\"), далее."},
    {"picture with its caption", "en", "![Old map,north](zembra-image:4 \"Caption,here\")\n\nTeh end.",
     {"![Old map,north](zembra-image:4 \"Caption,here\")"}, "known_typo", "Teh",
     "![Old map,north](zembra-image:4 \"Caption,here\")\n\nThe end."},
    {"table", "ru", "| Имя | Город |\n| --- | --- |\n| Вообщем | Тверь<br>врядли \\| да |",
     {"| --- | --- |", "<br>", "\\|"}, "known_typo", "врядли",
     "| Имя | Город |\n| --- | --- |\n| Вообщем | Тверь<br>вряд ли \\| да |"},
    {"callout", "ru", "> [!IMPORTANT]\n> Вообщем, да.", {"> [!IMPORTANT]", "> "}, "known_typo", "Вообщем",
     "> [!IMPORTANT]\n> В общем, да."},
    {"alignment marker", "en", "<!-- zembra-align:center -->Teh end.", {"<!-- zembra-align:center -->"},
     "known_typo", "Teh", "<!-- zembra-align:center -->The end."},
    {"colour and highlight markers", "en",
     "<!-- zembra-background:#ffee00 --><!-- zembra-color:#aa0000 -->Hello<!-- /zembra-color --> ,world<!-- /zembra-background -->",
     {"<!-- zembra-background:#ffee00 --><!-- zembra-color:#aa0000 -->", "<!-- /zembra-color -->",
      "<!-- /zembra-background -->"},
     "space_before_punctuation", " ",
     "<!-- zembra-background:#ffee00 --><!-- zembra-color:#aa0000 -->Hello<!-- /zembra-color -->,world<!-- /zembra-background -->"},
    {"comment over two lines", "en", "<!-- a note,\nto self -->Teh end.", {"<!-- a note,\nto self -->"},
     "known_typo", "Teh", "<!-- a note,\nto self -->The end."},
    {"heading and list", "en", "## Teh title\n\n- Wait...", {"## ", "- "}, "known_typo", "Teh",
     "## The title\n\n- Wait..."},
    {"emphasis and code", "en", "**Teh** `a ,b` end.", {"**", "`a ,b`"}, "known_typo", "Teh",
     "**The** `a ,b` end."},
};

TEST(EditorialProofreaderMarkupTest, ASlipBesideEachConstructIsMendedAndTheConstructIsLeftAlone)
{
    for (const PlantedCase &c : plantedCases) {
        SCOPED_TRACE(c.name);
        const QString text = q(c.text);
        const auto findings = EditorialProofreader::check(text, QString::fromLatin1(c.language));
        for (const char *untouched : c.untouched) {
            const QString piece = q(untouched);
            // A misspelt piece would make the loop below run zero times and check nothing, so its
            // absence has to fail here.
            ASSERT_GE(text.indexOf(piece), 0) << untouched;
            // Searching on from the next character reaches each repetition. In the callout case ">
            // " is found at 0 and again at 15, after the line break.
            for (qsizetype at = text.indexOf(piece); at >= 0; at = text.indexOf(piece, at + 1)) {
                for (const EditorialFinding &f : findings)
                    EXPECT_FALSE(f.offset < at + piece.size() && at < f.offset + f.length) << describe(f);
            }
        }
        // Takes the first finding with this rule and text. In the case with letters as references
        // "teh" stands three times, but two of them touch a reference and may not be reported,
        // which leaves the last one.
        const auto planted = std::find_if(findings.begin(), findings.end(), [&](const EditorialFinding &f) {
            return f.ruleCode == QLatin1String(c.ruleCode) && f.matchedText == q(c.matched);
        });
        ASSERT_NE(planted, findings.end());
        // Guards front() below. Taking text away has to come as a suggestion too, as with the
        // blank before ",world".
        ASSERT_FALSE(planted->suggestions.isEmpty());
        QString mended = text;
        // Offset and length are applied to a copy of the stored text. In "It ended...&#32;" the
        // finding lies at 8 with length 3, so the dots become one character and the reference
        // after them is left whole. A second replacement would need shifted offsets, so only one
        // is made.
        mended.replace(planted->offset, planted->length, planted->suggestions.front());
        // Compared as UTF-8 strings, so that a failure prints readable text.
        EXPECT_EQ(mended.toStdString(), std::string(c.mended));
    }
}

// What the issue showed: a line typed after a picture that begins with a
// space is stored with the space as a reference; nothing is wrong with it.
TEST(EditorialProofreaderMarkupTest, ASpaceWrittenAsAReferenceIsNoSlip)
{
    for (const char *language : {"ru", "en"}) {
        // No rule code is filtered here: any finding at all fails, in both languages. The
        // reference reads as a space at the start of a line, just where a rule about spaces could
        // take it for a slip.
        const auto findings =
            EditorialProofreader::check(q("![Рисунок](zembra-image:2)\n\n&#32;Конец."), QString::fromLatin1(language));
        EXPECT_TRUE(findings.empty()) << (findings.empty() ? std::string() : describe(findings.front()));
    }
}

// Tests the markup spans directly, without the proofreader, so a failure here points at the
// recognition of syntax and not at a rule.
struct SpanCase
{
    const char *name;
    const char *text;
    // The complete list: a span that is missing, extra or cut differently fails the case. Markup
    // that touches is one span, so in "[a *b*](x.md)" the closing star and the link target form
    // "*](x.md)". A picture is covered whole, while the text of a link stays outside.
    std::vector<const char *> markup;
};

// The markup of each construct, in text order.
const std::vector<SpanCase> spanCases = {
    {"callout", "> [!IMPORTANT]\n> Body text", {"> [!IMPORTANT]", "> "}},
    {"markers", "<!-- zembra-align:justify -->\nA <!-- zembra-background:#AABBCC -->b<!-- /zembra-background -->",
     {"<!-- zembra-align:justify -->", "<!-- zembra-background:#AABBCC -->", "<!-- /zembra-background -->"}},
    {"heading with closing marks", "## Title ##", {"## ", " ##"}},
    {"emphasis and code", "**bold** and `co*de` \\*", {"**", "**", "`", "`", "\\"}},
    {"link and image", "[a *b*](x.md) ![c](zembra-image:4 \"d\")", {"[", "*", "*](x.md)", "![c](zembra-image:4 \"d\")"}},
    {"task list", "1. [x] done\n   - next", {"1. [x] ", "   - "}},
    {"table", "a | b\n--|--\nc | d\n\ne | f", {"|", "--|--", "|"}},
    {"fence", "~~~\n- not a list\n~~~\nafter", {"~~~", "~~~"}},
    {"divider", "Before\n\n* * *\n\nAfter", {"* * *"}},
    {"character references", "&#32;A &amp; B \\&copy; `&lt;` &#x44F;&bogus &#12345678;",
     {"&#32;", "&amp;", "\\", "`", "`", "&#x44F;"}},
};

// Several cases also hold text that only looks like markup. The star in `co*de` and the dash
// inside the fence give no span, nor does the bar in "e | f", which stands after a blank line with
// no delimiter row. After a backslash only the backslash is markup, so "&copy;" stays text there.
TEST(ManuscriptMarkupTest, SpansCoverTheSyntaxOfEachConstruct)
{
    for (const SpanCase &c : spanCases) {
        SCOPED_TRACE(c.name);
        const QString text = q(c.text);
        std::vector<std::string> found;
        // A span has a start and an exclusive end, unlike a finding with its offset and length, so
        // the length has to be computed for mid().
        for (const TextSpan &span : ManuscriptMarkup::spans(text))
            found.push_back(text.mid(span.start, span.end - span.start).toStdString());
        // Copied into strings because comparing char pointers would compare addresses and not
        // text.
        std::vector<std::string> expected(c.markup.begin(), c.markup.end());
        // Compares texts in order, not positions. Being an EXPECT, it lets the remaining cases run
        // after a failure.
        EXPECT_EQ(found, expected);
    }
}

} // namespace
