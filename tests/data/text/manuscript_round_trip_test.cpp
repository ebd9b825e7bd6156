// Writing a document as stored text and reading it back gives the same
// document, for every kind of block and run the reader can produce.
#include "data/text/book_image_markdown.h"
#include "data/text/manuscript_formatting.h"
#include "text/manuscript_text_describe.h"

#include <gtest/gtest.h>

#include <random>

using namespace zembra;
using zembra::testing_support::describe;

namespace {

// Writes blocks the way the visual editor's codec does: blocks apart by a
// blank line, list items by one line feed, markers after the block prefix.
QString writeDocument(const QList<ManuscriptBlock> &blocks)
{
    QString out;
    // Points into the caller's list, which isn't changed during the loop, so the pointer stays
    // valid.
    const ManuscriptBlock *previous = nullptr;
    auto isListItem = [](const ManuscriptBlock &b) {
        return b.type == ManuscriptBlockType::unorderedListItem || b.type == ManuscriptBlockType::orderedListItem;
    };
    for (const auto &block : blocks) {
        // A numbered list that starts at another number than 1, or an empty
        // item, cannot interrupt the text of the item above it: a blank line
        // stands before it (the list becomes loose, which the reader ignores).
        const bool startsList = previous && isListItem(*previous)
            && (block.indent > previous->indent
                || (block.indent == previous->indent && block.type != previous->type));
        // An alignment marker counts as content: an item that has one but no runs still puts text
        // after its bullet.
        auto emptyItem = [](const ManuscriptBlock &b) { return b.runs.isEmpty() && !b.alignment; };
        // For example, "- a" followed by a nested item numbered 5 gets a blank line between them,
        // while one numbered 1 gets a single line feed. After an empty item there is no text to
        // interrupt, and a blank line there would cut the nested list off from it.
        const bool blankBefore = startsList && !emptyItem(*previous)
            && ((block.number && *block.number != 1) || emptyItem(block));
        if (previous)
            out += (isListItem(*previous) && isListItem(block) && !blankBefore) ? QStringLiteral("\n")
                                                                               : QStringLiteral("\n\n");
        previous = &block;
        // Just paragraphs, headings, quotes and list items use the marker and the text built here.
        // The other kinds write no alignment, so a document that sets one on them would not read
        // back equal.
        const QString marker = block.alignment ? ManuscriptFormatting::alignmentMarker(*block.alignment) : QString();
        const QString inline_ = marker + ManuscriptFormatting::runsToMarkdown(block.runs);
        switch (block.type) {
        case ManuscriptBlockType::paragraph:
            out += inline_;
            break;
        case ManuscriptBlockType::heading:
            // The text must hold no line feed, since a heading ends with its line; the generator
            // asks for runs without line breaks.
            out += QString(block.level, u'#') + u' ' + inline_;
            break;
        case ManuscriptBlockType::quote:
            // Repeats the quote prefix after each line feed so that later lines stay in the quote.
            out += QStringLiteral("> ") + QString(inline_).replace(u'\n', QStringLiteral("\n> "));
            break;
        case ManuscriptBlockType::unorderedListItem:
        case ManuscriptBlockType::orderedListItem: {
            // Four spaces per level, then the marker. The number, not the type, decides between
            // "1. " and "- ", so an ordered item must carry a number.
            const QString prefix = QString(block.indent * 4, u' ')
                + (block.number ? QString::number(*block.number) + QStringLiteral(". ") : QStringLiteral("- "));
            // Continuation lines are indented by the width of the prefix: item 12 at indent 1 has
            // the prefix "    12. ", so its second line starts with eight spaces.
            out += prefix + QString(inline_).replace(u'\n', u'\n' + QString(prefix.size(), u' '));
            break;
        }
        case ManuscriptBlockType::code:
            // Code is written without escapes, so a line of three backticks in it would close the
            // fence early.
            out += QStringLiteral("```\n") + block.plainText() + QStringLiteral("\n```");
            break;
        case ManuscriptBlockType::divider:
            out += QStringLiteral("---");
            break;
        case ManuscriptBlockType::image:
            out += BookImageMarkdown::reference(block.imageId.value_or(0), QString(), block.altText, block.caption);
            break;
        case ManuscriptBlockType::important: {
            out += QStringLiteral("> [!IMPORTANT]");
            // Rendered again without the alignment marker. The text "a\nb" gives the header line,
            // then "> a" and "> b"; an empty text leaves the header alone.
            const QString text = ManuscriptFormatting::runsToMarkdown(block.runs);
            if (!text.isEmpty()) {
                for (const QString &line : text.split(u'\n'))
                    out += line.isEmpty() ? QStringLiteral("\n>") : QStringLiteral("\n> ") + line;
            }
            break;
        }
        case ManuscriptBlockType::table:
            // A table block must hold a table, as the optional is read unchecked.
            out += ManuscriptFormatting::tableToMarkdown(*block.table);
            break;
        }
    }
    return out;
}

// ---- Generated documents ------------------------------------------------------

class DocumentGenerator
{
public:
    // The seed alone determines the document within one standard library, so a reported seed can
    // be run again. The distributions may give other values with another library.
    explicit DocumentGenerator(unsigned seed) : m_random(seed) {}

    QList<ManuscriptBlock> document()
    {
        QList<ManuscriptBlock> blocks;
        // Counts draws, not blocks: a draw that picks a list adds up to six items.
        const int count = pick(1, 8);
        for (int i = 0; i < count; ++i)
            appendBlock(blocks);
        return blocks;
    }

private:
    // Both ends are included, and low must not exceed high.
    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_random); }
    bool chance(int percent) { return pick(1, 100) <= percent; }
    // Takes the array by reference so that its length comes from the type; a plain pointer would
    // not compile.
    template<typename T, size_t N>
    const T &oneOf(const T (&items)[N]) { return items[size_t(pick(0, int(N) - 1))]; }

    QString word()
    {
        // Mostly text that looks like syntax, such as "1.", "#" or a complete colour marker, which
        // must come back as plain text. The others test characters of more than one UTF-16 unit, a
        // no-break space and a zero-width space. No entry is empty, so a generated text never is
        // either.
        static const char16_t *const words[] = {
            u"word", u"Stop!", u"(b)", u"\"q\"", u"a*b", u"x_y", u"1.", u"2)", u"#", u"-", u"+", u"=", u">",
            u"<", u"www.example.com", u"http://x.y", u"&amp;", u"&", u"|", u"\\", u"`", u"``", u"~", u"[", u"]",
            u"!", u"[!IMPORTANT]", u":", u"<!-- zembra-color:#FF0000 -->", u"<b>", u"ZEMBRA_INTERNAL_COLOR_END_7F3A9C",
            u"Привет", u"ёжик", u"мир", u"😀", u"👍🏽", u"中文", u"naïve", u"---", u"***", u"1986.", u"*", u"_",
            u"—", u"«ok»", u"'", u"a\u00A0b", u"%20", u"\u200B"};
        return QString::fromUtf16(oneOf(words));
    }

    QString separator(bool lineBreaks)
    {
        // The repeated entries make a single space the likeliest. The empty one puts two words
        // side by side, which can form new syntax, as "[" and "]" do.
        static const char16_t *const separators[] = {u" ", u" ", u" ", u"  ", u"\t", u"\u00A0", u""};
        if (lineBreaks && chance(10))
            return chance(50) ? QStringLiteral("\n") : QStringLiteral("\n\n");
        return QString::fromUtf16(oneOf(separators));
    }

    QString text(bool lineBreaks)
    {
        QString result = chance(15) ? separator(lineBreaks) : QString();
        const int words = pick(1, 4);
        for (int i = 0; i < words; ++i) {
            if (i > 0)
                result += separator(lineBreaks);
            result += word();
        }
        if (chance(15))
            result += separator(lineBreaks);
        return result;
    }

    ManuscriptTextRun run(bool lineBreaks, bool allowCode)
    {
        static const char16_t *const colours[] = {u"#C62828", u"#1565C0", u"#000000"};
        static const char16_t *const links[] = {u"https://example.com/a", u"x(y", u"a%20b", u"mailto:a@b.org"};
        ManuscriptTextRun r;
        // Chosen before the text, because a code run is given no line breaks.
        r.code = allowCode && chance(12);
        r.text = text(lineBreaks && !r.code);
        r.bold = chance(30);
        r.italic = chance(25);
        r.strikethrough = chance(15);
        if (chance(15))
            r.link = QString::fromUtf16(oneOf(links));
        if (chance(20))
            r.color = QString::fromUtf16(oneOf(colours));
        if (chance(10))
            r.background = QString::fromUtf16(oneOf(colours));
        if (r.code) {
            // Line breaks inside a code span read back as spaces; markers
            // inside code spans are markers.
            r.text.replace(u'\n', u' ');
            r.text.replace(QStringLiteral("<!--"), QStringLiteral("<!"));
        } else if (r.bold || r.italic || r.strikethrough) {
            // White space at the edges of emphasis is written outside it.
            r.text = ecmaTrim(r.text);
            // Asterisks around nothing don't make an empty bold run, so emphasis needs at least
            // one character.
            if (r.text.isEmpty())
                r.text = QStringLiteral("x");
        }
        return r;
    }

    // Removes spaces, tabs, line feeds and no-break spaces from both ends and leaves the
    // zero-width space alone. The second loop stops at start, so a text of white space alone gives
    // an empty result.
    static QString ecmaTrim(const QString &text)
    {
        qsizetype start = 0;
        qsizetype end = text.size();
        auto ws = [](QChar c) {
            return c == u' ' || c == u'\t' || c == u'\n' || c == u'\u00A0';
        };
        while (start < end && ws(text[start]))
            ++start;
        while (end > start && ws(text[end - 1]))
            --end;
        return text.mid(start, end - start);
    }

    QList<ManuscriptTextRun> runs(bool lineBreaks, bool allowCode = true)
    {
        QList<ManuscriptTextRun> result;
        const int count = pick(1, 5);
        for (int i = 0; i < count; ++i) {
            ManuscriptTextRun r = run(lineBreaks, allowCode);
            // Neighbours with equal formatting are joined, as the written text shows no border
            // between them: plain "a" and "b" are stored as "ab" and read back as one run.
            if (!result.isEmpty() && result.last().sameFormatting(r))
                result.last().text += r.text;
            else
                result.append(r);
        }
        return result;
    }

    std::optional<ManuscriptTextAlignment> alignment()
    {
        if (!chance(25))
            return std::nullopt;
        // Casts 0 to 3 straight to the enumeration, which must therefore keep those four values.
        return ManuscriptTextAlignment(pick(0, 3));
    }

    void appendBlock(QList<ManuscriptBlock> &blocks)
    {
        ManuscriptBlock block;
        // Ten equally likely draws, two of them for lists; the default case is the ninth, a table.
        switch (pick(0, 9)) {
        case 0:
            block.type = ManuscriptBlockType::paragraph;
            block.runs = runs(true);
            block.alignment = alignment();
            break;
        case 1:
            block.type = ManuscriptBlockType::heading;
            block.level = pick(1, 6);
            block.runs = runs(false);
            block.alignment = alignment();
            break;
        case 2:
            block.type = ManuscriptBlockType::quote;
            // The check below looks at the joined text, because the callout header could be spread
            // over several runs.
            block.runs = runs(true);
            // A quote that reads as a callout is written by the callout writer.
            if (block.plainText().startsWith(QStringLiteral("[!IMPORTANT]")))
                block.runs.first().text.prepend(u'x');
            block.alignment = alignment();
            break;
        case 3:
        case 4:
            // Two lists in a row would be written, and read, as one.
            if (blocks.isEmpty() || (blocks.last().indent == 0
                    && blocks.last().type != ManuscriptBlockType::unorderedListItem
                    && blocks.last().type != ManuscriptBlockType::orderedListItem)) {
                appendList(blocks);
                // The items are already in the list; going on would append the unused block as
                // well.
                return;
            }
            // Takes the place of a list when the block above is a list item.
            block.type = ManuscriptBlockType::paragraph;
            block.runs = runs(true);
            break;
        case 5: {
            block.type = ManuscriptBlockType::code;
            // A code block holds exactly one run with the code flag set, even when its text is
            // empty.
            ManuscriptTextRun code;
            code.code = true;
            code.text = chance(10) ? QString() : text(true);
            // Keeps the text from closing its own fence.
            code.text.replace(QStringLiteral("`"), QStringLiteral("'"));
            // Drops white space at the end, so the test makes no demand on how it reads back
            // before the closing fence.
            while (!code.text.isEmpty() && code.text.back().isSpace())
                code.text.chop(1);
            block.runs.append(code);
            break;
        }
        case 6:
            block.type = ManuscriptBlockType::divider;
            break;
        case 7: {
            block.type = ManuscriptBlockType::image;
            block.imageId = pick(1, 1000000);
            // Alt texts and captions hold the characters that could end their own part early or
            // change on reading: brackets, quotes, backslashes and references.
            static const char16_t *const alts[] = {u"", u"Map", u"a ] b [ c", u"back\\slash *x*", u"Карта 😀", u"&amp;"};
            static const char16_t *const captions[] = {u"Tom & Jerry", u"say \"hi\"", u"a\\b", u"&copy;", u"Подпись"};
            block.altText = QString::fromUtf16(oneOf(alts));
            if (chance(50))
                block.caption = QString::fromUtf16(oneOf(captions));
            break;
        }
        case 8: {
            block.type = ManuscriptBlockType::important;
            // One callout in ten has no text, which covers the header standing alone.
            if (chance(90)) {
                block.runs = runs(true);
                // The callout header swallows white space before the text.
                while (!block.runs.isEmpty()) {
                    // When trimming empties the first run it is removed and the next one is
                    // trimmed in turn, so a run of one space before a bold " a" leaves just the
                    // bold "a". The reference is not used after the removal.
                    QString &first = block.runs.first().text;
                    while (!first.isEmpty() && (first[0] == u' ' || first[0] == u'\t' || first[0] == u'\n'))
                        first.remove(0, 1);
                    if (!first.isEmpty())
                        break;
                    block.runs.removeFirst();
                }
            }
            break;
        }
        default: {
            block.type = ManuscriptBlockType::table;
            ManuscriptTable table;
            // Every row gets this many cells. The writer pads short rows, so uneven ones would
            // read back with extra cells.
            const int columns = pick(1, 4);
            for (int c = 0; c < columns; ++c)
                table.columnAlignments.append(chance(40) ? std::optional(ManuscriptTextAlignment(pick(0, 2))) : std::nullopt);
            const int rows = pick(1, 4);
            for (int r = 0; r < rows; ++r) {
                QList<ManuscriptTableCell> cells;
                for (int c = 0; c < columns; ++c) {
                    ManuscriptTableCell cell;
                    if (chance(85))
                        cell.runs = runs(true, true);
                    // These edits come after equal neighbours were joined. They change no
                    // formatting and empty no run, so the runs need no second joining.
                    for (auto &run : cell.runs) {
                        run.text.replace(QStringLiteral("\n\n"), QStringLiteral("\n"));
                        run.text.replace(QStringLiteral("<b>"), QStringLiteral("b"));
                    }
                    cells.append(cell);
                }
                table.rows.append(cells);
            }
            block.table = table;
            break;
        }
        }
        blocks.append(block);
    }

    void appendList(QList<ManuscriptBlock> &blocks)
    {
        // Numbers count up within each list; nested lists start where they like.
        QList<std::pair<bool, int>> levels; // ordered, next number
        const int items = pick(1, 6);
        for (int i = 0; i < items; ++i) {
            // An item may go one level deeper than the one before it, up to indent 2, or return to
            // any outer level. After an item at indent 0 one level is open, so the next indent is
            // 0 or 1.
            const int indent = levels.isEmpty() ? 0 : pick(0, std::min(int(levels.size()), 2));
            // Closing the deeper levels forgets their counters, so a later nested list starts
            // afresh, while the outer list goes on counting from its own number.
            while (levels.size() > indent + 1)
                levels.removeLast();
            if (levels.size() == indent)
                levels.append({chance(50), pick(0, 20)});
            ManuscriptBlock item;
            item.type = levels[indent].first ? ManuscriptBlockType::orderedListItem : ManuscriptBlockType::unorderedListItem;
            item.indent = indent;
            // The item takes the current number and the counter moves on: a list starting at 7
            // gives 7, 8, 9.
            if (levels[indent].first)
                item.number = levels[indent].second++;
            item.runs = runs(true);
            item.alignment = alignment();
            blocks.append(item);
        }
    }

    // All draws share this one engine, so adding, removing or reordering a draw changes the
    // documents that the seeds stand for.
    std::mt19937 m_random;
};

TEST(ManuscriptRoundTrip, generatedDocumentsReadBackUnchanged)
{
    // Unset, non-numeric, zero or negative values fall back to 600 documents; a larger number
    // gives a longer run without a rebuild.
    const unsigned kDocuments = qEnvironmentVariableIntValue("ZEMBRA_ROUND_TRIP_DOCUMENTS") > 0
        ? unsigned(qEnvironmentVariableIntValue("ZEMBRA_ROUND_TRIP_DOCUMENTS"))
        : 600;
    int failures = 0;
    // Stops after five documents that read back differently, to keep the output readable. A
    // mismatch in the rewritten text below fails the test but isn't counted here.
    for (unsigned seed = 1; seed <= kDocuments && failures < 5; ++seed) {
        DocumentGenerator generator(seed);
        const QList<ManuscriptBlock> document = generator.document();
        const QString stored = writeDocument(document);
        const QList<ManuscriptBlock> read = ManuscriptFormatting::parse(stored);
        if (read != document) {
            ++failures;
            ADD_FAILURE() << "seed " << seed << "\n--- stored:\n" << stored.toStdString()
                          << "\n--- expected:\n" << describe(document).toStdString()
                          << "\n--- read:\n" << describe(read).toStdString();
            // Once the blocks differ, comparing the rewritten text would only repeat the failure.
            continue;
        }
        // Writing what was read gives the same text again.
        EXPECT_EQ(writeDocument(read), stored) << "seed " << seed;
    }
}

// Stored texts assembled from fragments of the format, including malformed
// ones: once read, writing and reading again changes nothing more. (A bare
// e-mail address always reads as a link, so plain text cannot hold one.)
TEST(ManuscriptRoundTrip, readTextsAreAFixedPoint)
{
    static const char16_t *const fragments[] = {
        u"word", u" ", u"\n", u"\n\n", u"**", u"*", u"_", u"__", u"~~", u"~", u"`", u"``", u"[", u"]", u"(x)",
        u"](https://e.org)", u"![a](zembra-image:5)", u"![b](zembra-image:5 \"c\")", u"![w](http://x/y.png)",
        u"<!-- zembra-color:#c62828 -->", u"<!-- /zembra-color -->", u"<!-- zembra-background:#FFF59D -->",
        u"<!-- /zembra-background -->", u"<!-- zembra-align:center -->", u"<!-- note -->", u"# ", u"## ", u"> ",
        u"> [!IMPORTANT]", u"- ", u"    - ", u"1. ", u"3) ", u"---", u"```", u"| a | b |\n| --- | :-: |\n| c | d |",
        u"\\", u"&amp;", u"&#32;", u"<b>", u"www.example.com", u"Привет", u"😀", u"!", u"#", u"\t",
        u"  \n", u"\\\n", u"- [ ] ", u"<br>", u"\u00A0", u"Stop!", u"\"q\"", u"(b)"};
    // One fixed seed serves the whole sequence, so asking for more texts keeps the earlier ones
    // and adds new ones after them.
    std::mt19937 random(5);
    auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    const int texts = qEnvironmentVariableIntValue("ZEMBRA_ROUND_TRIP_DOCUMENTS") > 0
        ? qEnvironmentVariableIntValue("ZEMBRA_ROUND_TRIP_DOCUMENTS")
        : 600;
    int failures = 0;
    for (int n = 0; n < texts && failures < 5; ++n) {
        QString stored;
        const int count = pick(1, 30);
        // Fragments are joined with nothing between them, so markers may stay open, nest wrongly
        // or land in the middle of a line.
        for (int i = 0; i < count; ++i)
            stored += QString::fromUtf16(fragments[pick(0, int(std::size(fragments)) - 1)]);
        // The first pass may change malformed input, so its result is never compared with the
        // stored text.
        const QString once = writeDocument(ManuscriptFormatting::parse(stored));
        const QList<ManuscriptBlock> read = ManuscriptFormatting::parse(once);
        const QString twice = writeDocument(read);
        // Compares the blocks, not the two written texts: the wording may still differ as long as
        // it reads as the same document.
        if (ManuscriptFormatting::parse(twice) != read) {
            ++failures;
            ADD_FAILURE() << "stored:\n" << stored.toStdString() << "\n--- written:\n" << once.toStdString()
                          << "\n--- read:\n" << describe(read).toStdString() << "\n--- written again:\n"
                          << twice.toStdString();
        }
    }
}

} // namespace
