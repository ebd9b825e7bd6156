// Parsing and rendering a generated 3 MB manuscript in the stored text format.
#include "data/text/manuscript_formatting.h"

#include <QStringList>
#include <benchmark/benchmark.h>

#include <random>

using namespace zembra;

namespace {

// About 3 MB of UTF-16 text: every block kind, nested lists, tables, colours,
// alignment, images, callouts, Latin and Cyrillic prose.
const QString &manuscript()
{
    // Built on the first call and kept, so the benchmarks here work on one identical text. Each
    // fetches it before its timed loop, which keeps the cost of generating it out of the figures.
    static const QString text = [] {
        // The fixed seed makes a given build produce the same text on every run, so its timings
        // can be compared. Adding, removing or reordering a draw changes everything generated
        // after it.
        std::mt19937 random(11);
        // Both bounds are inclusive, which is why the word index below stops at the array size
        // minus one.
        auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
        static const char16_t *const words[] = {
            u"the", u"river", u"quiet", u"morning", u"letters", u"window", u"across", u"remember", u"garden",
            u"и", u"в", u"тишина", u"письмо", u"окно", u"утро", u"сад", u"помнить", u"дорога", u"свет"};
        auto sentence = [&] {
            QString s;
            const int count = pick(6, 18);
            for (int i = 0; i < count; ++i) {
                QString word = QString::fromUtf16(words[pick(0, int(std::size(words)) - 1)]);
                // 31 equally likely values, of which 0 to 4 mark the word up: about one word in
                // six gets bold, italic, colour, a link or code, and the rest stay plain.
                switch (pick(0, 30)) {
                case 0: word = QStringLiteral("**") + word + QStringLiteral("**"); break;
                case 1: word = u'*' + word + u'*'; break;
                case 2: word = QStringLiteral("<!-- zembra-color:#C62828 -->") + word + QStringLiteral("<!-- /zembra-color -->"); break;
                case 3: word = QStringLiteral("[") + word + QStringLiteral("](https://example.com)"); break;
                case 4: word = u'`' + word + u'`'; break;
                default: break;
                }
                s += (i ? QStringLiteral(" ") : QString()) + word;
            }
            return s + u'.';
        };
        auto paragraph = [&] {
            QStringList sentences;
            const int count = pick(3, 8);
            for (int i = 0; i < count; ++i)
                sentences << sentence();
            return sentences.join(u' ');
        };
        QStringList blocks;
        int chapter = 0;
        qsizetype size = 0;
        // The length is checked only between blocks, so the last block is kept whole and the text
        // may run somewhat past the limit.
        while (size < 1'500'000) { // UTF-16 code units: 3 MB
            QString block;
            // 25 equally likely values: 0 to 8 give one special block each, and the other 16 fall
            // to the default, so about 64% of the blocks are ordinary paragraphs.
            switch (pick(0, 24)) {
            case 0:
                block = QStringLiteral("## <!-- zembra-align:center -->Chapter ") + QString::number(++chapter);
                break;
            case 1:
                block = QStringLiteral("> ") + paragraph();
                break;
            case 2:
                // The four-space indent nests the second item under the first; the third returns
                // to the outer level.
                block = QStringLiteral("- ") + sentence() + QStringLiteral("\n    - ") + sentence()
                    + QStringLiteral("\n- ") + sentence();
                break;
            case 3:
                block = QStringLiteral("1. ") + sentence() + QStringLiteral("\n2. ") + sentence();
                break;
            case 4:
                // Generated sentences hold no pipe character, so they can stand in a cell without
                // escaping and the row keeps its two columns.
                block = QStringLiteral("| A | B |\n| :--- | ---: |\n| ") + sentence() + QStringLiteral(" | x<br>y |");
                break;
            case 5:
                block = QStringLiteral("![Map](zembra-image:") + QString::number(pick(1, 200)) + QStringLiteral(" \"Caption\")");
                break;
            case 6:
                block = QStringLiteral("> [!IMPORTANT]\n> ") + sentence();
                break;
            case 7:
                block = QStringLiteral("---");
                break;
            case 8:
                block = QStringLiteral("```\nlet x = 1;\n```");
                break;
            default:
                block = (pick(0, 5) == 0 ? QStringLiteral("<!-- zembra-align:justify -->") : QString()) + paragraph();
                break;
            }
            // The 2 stands for the blank line that join puts between blocks. A 400-unit paragraph
            // adds 402. The last block has no separator after it, so the sum ends 2 above the real
            // length.
            size += block.size() + 2;
            blocks << block;
        }
        return blocks.join(QStringLiteral("\n\n"));
    }();
    return text;
}

void parse(benchmark::State &state)
{
    const QString &text = manuscript();
    for (auto _ : state)
        benchmark::DoNotOptimize(ManuscriptFormatting::parse(text));
    // Each UTF-16 code unit takes two bytes: 1,500,000 units are reported as 3,000,000.
    state.counters["bytes"] = double(text.size() * 2);
}
BENCHMARK(parse)->Unit(benchmark::kMillisecond);

void contentText(benchmark::State &state)
{
    const QString &text = manuscript();
    for (auto _ : state)
        benchmark::DoNotOptimize(ManuscriptFormatting::toContentText(text));
}
BENCHMARK(contentText)->Unit(benchmark::kMillisecond);

// The word and character counts every save stores, in one walk of the text.
void contentCounts(benchmark::State &state)
{
    const QString &text = manuscript();
    for (auto _ : state)
        benchmark::DoNotOptimize(ManuscriptFormatting::contentCounts(text));
}
BENCHMARK(contentCounts)->Unit(benchmark::kMillisecond);

void plainText(benchmark::State &state)
{
    const QString &text = manuscript();
    for (auto _ : state)
        benchmark::DoNotOptimize(ManuscriptFormatting::toPlainText(text));
}
BENCHMARK(plainText)->Unit(benchmark::kMillisecond);

// Writing every block back as inline Markdown and pipe tables.
void renderRuns(benchmark::State &state)
{
    // Parsed once ahead of the loop, so that only the writing back is timed.
    const QList<ManuscriptBlock> blocks = ManuscriptFormatting::parse(manuscript());
    for (auto _ : state) {
        // Summing the lengths gives DoNotOptimize one value that depends on every block's output.
        qsizetype written = 0;
        for (const auto &block : blocks) {
            written += block.table ? ManuscriptFormatting::tableToMarkdown(*block.table).size()
                                   : ManuscriptFormatting::runsToMarkdown(block.runs).size();
        }
        benchmark::DoNotOptimize(written);
    }
}
BENCHMARK(renderRuns)->Unit(benchmark::kMillisecond);

} // namespace
