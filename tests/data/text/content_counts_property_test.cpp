// The counts taken in one walk of a stored text always equal the counts of its
// content text, the reference every count of the system rests on: over a
// table of awkward texts and over thousands of generated ones mixing every
// block kind, markers, images, emoji, Cyrillic and malformed Markdown.
#include "data/text/manuscript_formatting.h"
#include "data/text/word_count.h"
#include "data/util/ecma_whitespace.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <random>

using namespace zembra;

namespace {

// Builds the whole content text first and then counts it, which is the long way round that the
// single walk has to match. Characters are UTF-16 code units, so an emoji outside the basic plane
// counts as two.
ContentTextCounts referenceCounts(const QString &stored)
{
    const QString content = ManuscriptFormatting::toContentText(stored);
    return {wordCount(content), qint64(content.size())};
}

// The text with control and non-ASCII characters escaped, for failure messages.
std::string escaped(const QString &text)
{
    std::string out;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == '\n')
            out += "\\n";
        else if (u >= 0x20 && u < 0x7F)
            out += char(u);
        else
            out += QStringLiteral("\\u%1").arg(int(u), 4, 16, QLatin1Char('0')).toStdString();
    }
    return out;
}

// Compares three answers for one text: the reference, the plain counts and the measure. It returns
// a result instead of asserting, so that the caller can add which text failed or count the
// failures.
testing::AssertionResult countsAgree(const QString &stored)
{
    const ContentTextCounts expected = referenceCounts(stored);
    const ContentTextCounts counted = ManuscriptFormatting::contentCounts(stored);
    if (counted != expected) {
        return testing::AssertionFailure() << "text \"" << escaped(stored) << "\": counted " << counted.words
                                           << " words, " << counted.characters << " characters; content text has "
                                           << expected.words << " words, " << expected.characters << " characters";
    }
    // Where the walk answers the graphemes too, they are those of the trimmed
    // content text.
    const ContentTextMeasure measure = ManuscriptFormatting::measureContent(stored);
    // Both entry points have to give the same numbers, or a caller's choice between them would
    // change a total.
    if (measure.counts != counted)
        return testing::AssertionFailure() << "text \"" << escaped(stored) << "\": the measure's counts differ";
    // A measure without graphemes is a valid answer and passes here. The generated test below
    // checks that enough texts do give one, so this branch cannot go unused unnoticed.
    if (measure.graphemes) {
        const qint64 graphemes = countGraphemes(ecma::trim(ManuscriptFormatting::toContentText(stored)));
        if (*measure.graphemes != graphemes) {
            return testing::AssertionFailure() << "text \"" << escaped(stored) << "\": measured "
                                               << *measure.graphemes << " graphemes, content text has " << graphemes;
        }
    }
    return testing::AssertionSuccess();
}

// The text without the characters that keep the walk from counting graphemes,
// so that the generated texts reach that path too.
QString standaloneOnly(QString text)
{
    // The carriage return is named on its own because, followed by a line feed, it forms one
    // grapheme of two characters.
    text.removeIf([](QChar c) { return c == u'\r' || !isStandaloneGrapheme(c.unicode()); });
    return text;
}

// Each text runs twice, as written and with the characters removed that stand in the way of
// grapheme counting. Many entries are near misses, such as an unknown alignment, an unfinished
// token or an image number too long for 64 bits, where the walk could easily part from the
// reference.
TEST(ContentCountsTest, AgreeOnAwkwardTexts)
{
    const char16_t *const texts[] = {
        u"",
        u" \n\t\u3000",
        u"One two  three\n",
        u"# Title\n\n---\n\nText",
        u"![a](zembra-image:1)",
        u"See ![map](zembra-image:4) here",
        u"![a *b*](zembra-image:3 \"cap\")\n\n![x](https://example.com/a.png)",
        u"## <!-- zembra-align:center -->**Bold** <!-- zembra-color:#C62828 -->red<!-- /zembra-color -->",
        u"<!-- zembra-align:center -->",
        u"<!-- zembra-align:middle --> stays",
        u"text <!-- zembra-align:right --> inside",
        u"<!--ZEMBRA-COLOR:#c62828-->x<!--/Zembra-Color-->",
        u"<ZEMBRA_INTERNAL_ALIGN_CENTER_7F3A9C>typed token",
        u"a<ZEMBRA_INTERNAL_COLOR_FF0000_7F3A9C>b <ZEMBRA_INTERNAL_ broken",
        u"x<ZEMBRA_INTERNAL_ALIGN_CENTER*_7F3A9C>*y",
        u"| a | b |\n|---|---|\n| c | d<br>e |",
        u"| a |\n| - |\n|  |",
        u"```\n  code  \n\n```",
        u"```\n<!-- zembra-color:#FF0000 -->x\n```",
        u"~~~\n<!-- zembra-color:#FF0000 -->x\n~~~",
        u"    indented <!-- zembra-align:left --> code\n",
        u"> [!IMPORTANT]\n> First.\n>\n> Second.",
        u"> [!IMPORTANT] Keep the receipts.",
        u"> [!important] a quote",
        u"> [link](x) quote",
        u"> <!-- zembra-color:#00FF00 -->[!IMPORTANT]\n> coloured callout",
        u"- a\n    - b\n- c",
        u"1. a\n    1. b\n\n   more\n2. c",
        u"- [ ] task\n- [x] done",
        u"- <!-- zembra-align:right -->item\n  - ```\n    code\n    ```",
        u"* > quoted in item\n  > - nested",
        u"<div>\nhtml block\n</div>\n\n<span>inline</span> text",
        u"&amp; &#32; &#x1F600; &nbsp;x &#0; &bogus;",
        u"\\* not emphasis \\\\ \\<!-- zembra-color:#000000 -->x",
        u"[ref]: https://example.com\n\nA [ref] link",
        u"Setext\n===\n\nand\n---",
        u"emoji 😀👩‍💻 and Cyrillic: Съешь же ещё этих мягких булок",
        u"tab\tand\u00a0no-break\u2003em\u2028line\ufeffbom",
        u"lone \xd800 surrogate",
        u"cr\r\nlf\rcr",
        u"**unclosed *emphasis __and ~~strike",
        u"https://example.com/path and mail@example.com",
        u"![](zembra-image:99999999999999999999999)",
        u"a\n\n\n\nb",
    };
    // The length is found from the terminating zero, so an entry cannot hold a NUL character
    // itself.
    for (const char16_t *text : texts) {
        EXPECT_TRUE(countsAgree(QString::fromUtf16(text)));
        EXPECT_TRUE(countsAgree(standaloneOnly(QString::fromUtf16(text))));
    }
}

// Random stored texts: lines made of a block prefix and inline pieces, joined
// by single or double line feeds (sometimes carriage returns).
class TextGenerator
{
public:
    // The engine's sequence is fixed by the seed, but the standard leaves the distribution's
    // algorithm to the library, so another standard library may yield other texts.
    explicit TextGenerator(quint32 seed) : m_random(seed) {}

    QString text()
    {
        QString out;
        // One to 24 lines. The break goes in front of each line but the first, so the text ends in
        // a break only when its last line is empty.
        const int lines = below(24) + 1;
        for (int i = 0; i < lines; ++i) {
            if (i > 0)
                out += pick(kBreaks);
            out += line();
        }
        return out;
    }

private:
    // Gives 0 to n - 1. n must be at least 1, since 0 would ask for the range 0 to -1, which the
    // distribution does not allow.
    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_random); }
    // The length comes from the array's type, so a table can grow without a change here. Entries
    // are equally likely, and repeating one raises its share.
    template<size_t N>
    QString pick(const char16_t *const (&pool)[N])
    {
        return QString::fromUtf16(pool[below(int(N))]);
    }

    QString line()
    {
        // One line in eight is a complete line, such as a fence or table row, that only has its
        // meaning when nothing else stands beside it.
        if (below(8) == 0)
            return pick(kWholeLines);
        // A third of the other lines have no prefix. With no pieces either, the line is empty or a
        // bare prefix, which are edge cases worth having.
        QString out = below(3) == 0 ? QString() : pick(kPrefixes);
        const int pieces = below(12);
        for (int i = 0; i < pieces; ++i) {
            // A third of the gaps are unusual or repeated spaces. Of the rest a quarter are empty,
            // so about one gap in six (2/3 × 1/4) lets two pieces touch, as delimiters must to
            // open or close around a word.
            out += below(3) == 0 ? pick(kSpaces) : pick(kSpaceOrNothing);
            out += below(2) == 0 ? pick(kWords) : pick(kSyntax);
        }
        return out;
    }

    // The repeats make a single or a double line feed come up two times in seven each, and the
    // other breaks once in seven each.
    static constexpr const char16_t *kBreaks[] = {u"\n", u"\n", u"\n\n", u"\n\n", u"\n\n\n", u"\r\n", u"\r"};
    static constexpr const char16_t *kPrefixes[] = {
        u"# ", u"###### ", u"####### ", u"> ", u"> > ", u">", u"- ", u"* ", u"+ ", u"1. ", u"7) ", u"    - ",
        u"        ", u"    ", u"\t", u"- [ ] ", u"- [x] ", u"> [!IMPORTANT] ", u"> [!IMPORTANT]", u"> [!important] ",
        u"| ", u"<!-- zembra-align:right -->", u"## <!-- zembra-align:center -->", u"- <!-- zembra-align:justify -->",
        u"<div>", u"[ref]: ", u"  ", u"1. > "};
    // Fences are drawn singly, so one may stay open and turn the lines after it into code.
    static constexpr const char16_t *kWholeLines[] = {
        u"```", u"```js", u"~~~", u"---", u"***", u"___", u"===", u"| a | b |", u"|---|:-:|", u"| c | d<br>e |",
        u"|-|", u">", u"> [!IMPORTANT]", u"", u"    code line", u"<div>", u"</div>", u"<!-- comment -->",
        u"![Map](zembra-image:7 \"A caption\")", u"![](zembra-image:12)", u"[ref]: https://example.com"};
    // Not all of these are white space to ECMAScript: U+FEFF is, while U+0085 and U+200B are not.
    // A count that used another definition would split words differently.
    static constexpr const char16_t *kSpaces[] = {
        u" ", u"  ", u"\t", u"\u00a0", u"\u3000", u"\u2003", u"\ufeff", u"\u1680", u"\u2028", u"\u202f", u"\u0085",
        u"\u200b"};
    static constexpr const char16_t *kSpaceOrNothing[] = {u" ", u" ", u" ", u""};
    static constexpr const char16_t *kWords[] = {
        u"word", u"river", u"Anna", u"can't", u"e-mail", u"тишина", u"Ёлка", u"письмо", u"😀", u"👩‍💻", u"漢字",
        u"x", u"42", u"TODO", u"ZEMBRA_INTERNAL_ALIGN_CENTER_7F3A9C", u"end.", u"«quoted»", u"—"};
    // Openers and closers are separate entries, so they meet in the wrong order, unpaired or
    // across other formatting. Near misses, such as a colour of five digits, stand beside the
    // valid markers.
    static constexpr const char16_t *kSyntax[] = {
        u"*", u"**", u"_", u"__", u"~", u"~~", u"`", u"``", u"`code`", u"**bold**", u"*it*", u"***both***",
        u"~~gone~~", u"[link](https://example.com)", u"[empty]()", u"[ref]", u"<https://example.com>",
        u"www.example.com", u"mail@example.com", u"&amp;", u"&#32;", u"&#x1F600;", u"&nbsp;", u"&#0;", u"\\*",
        u"\\", u"\\\\", u"<span>", u"</span>", u"<br>", u"<!-- other -->", u"<!--",
        u"<!-- zembra-color:#c62828 -->", u"<!-- /zembra-color -->", u"<!--zembra-background:#00ff00-->",
        u"<!-- /zembra-background -->", u"<!-- zembra-align:center -->", u"<!-- zembra-align:middle -->",
        u"<!-- zembra-color:#12345 -->", u"<ZEMBRA_INTERNAL_ALIGN_CENTER_7F3A9C>",
        u"<ZEMBRA_INTERNAL_COLOR_FF0000_7F3A9C>", u"<ZEMBRA_INTERNAL_COLOR_END_7F3A9C>", u"<ZEMBRA_INTERNAL_",
        u"_7F3A9C>", u"![alt](zembra-image:12)", u"![a *b*](zembra-image:3 \"cap\")", u"![x](http://img)",
        u"![](zembra-image:99999999999999999999999)", u"zembra-image:5", u"\xd800", u"|", u"\\|", u"[!IMPORTANT]",
        u"```", u"<div>"};

    // Each draw advances it, so repeated calls on one generator give different texts, and one more
    // draw anywhere changes all the texts after it.
    std::mt19937 m_random;
};

TEST(ContentCountsTest, AgreeOnThousandsOfGeneratedTexts)
{
    TextGenerator generator(20'250'601);
    int failures = 0;
    int graphemesMeasured = 0;
    // Stops soon after the fifth failure to keep the log readable. The limit is tested between
    // texts, so a text whose two variants both fail can bring the count to six.
    for (int i = 0; i < 5000 && failures < 5; ++i) {
        const QString text = generator.text();
        for (const QString &variant : {text, standaloneOnly(text)}) {
            const testing::AssertionResult agree = countsAgree(variant);
            if (!agree) {
                ++failures;
                ADD_FAILURE() << "generated text " << i << ": " << agree.message();
            }
            if (ManuscriptFormatting::measureContent(variant).graphemes)
                ++graphemesMeasured;
        }
    }
    // Of up to 10,000 variants, more than 2000 must have given graphemes; otherwise the comparison
    // in countsAgree would hardly have been tried. A run cut short by failures can miss this mark
    // as well.
    EXPECT_GT(graphemesMeasured, 2000);
}

// A long, ordinary section (the kind every save counts) agrees as well.
TEST(ContentCountsTest, AgreeOnALongSection)
{
    // The 200 texts are joined into one, so a fence or HTML block left open in one section can
    // reach into the next, which the separate texts do not show.
    TextGenerator generator(7);
    QStringList sections;
    for (int i = 0; i < 200; ++i)
        sections << generator.text();
    EXPECT_TRUE(countsAgree(sections.join(QStringLiteral("\n\n"))));
}

} // namespace
