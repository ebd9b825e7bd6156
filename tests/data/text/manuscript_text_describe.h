/*
 * Writes parsed manuscript blocks as text, so that a test can compare a whole parse result with
 * one string and a failure shows readable values. describe() puts each block on its own line
 * through describeBlock(), which writes the attributes that are set and then the runs or table
 * cells through describeRun(). The PrintTo() overloads at the end give GoogleTest the same form
 * for single blocks and runs.
 */
#pragma once

// A compact, readable form of parsed blocks for table-driven tests:
//   heading(level=2 align=center): "Title"
//   paragraph: "plain" + "bold"[b color=#FF0000]
//   orderedListItem(indent=1 n=3): "x"
//   image(id=7 alt="a" caption="c")
//   table(align=l,-): |"a"|"b"| / |"c"|""|
#include "data/text/manuscript_formatting.h"

#include <QStringList>
#include <ostream>

namespace zembra::testing_support {

inline QString describeRun(const ManuscriptTextRun &run)
{
    QString text = run.text;
    // A line break inside a run is written as a backslash and an n, because describe() separates
    // blocks with real line breaks. Quotes and backslashes are copied as they are.
    text.replace(u'\n', QStringLiteral("\\n"));
    QString result = u'"' + text + u'"';
    QStringList flags;
    // The order of the flags is fixed, and expected strings must follow it: a bold, red run reads
    // [b color=#FF0000], not the other way round.
    if (run.bold) flags << QStringLiteral("b");
    if (run.italic) flags << QStringLiteral("i");
    if (run.code) flags << QStringLiteral("c");
    if (run.strikethrough) flags << QStringLiteral("s");
    if (run.link) flags << QStringLiteral("link=") + *run.link;
    if (run.color) flags << QStringLiteral("color=") + *run.color;
    if (run.background) flags << QStringLiteral("bg=") + *run.background;
    if (!flags.isEmpty())
        result += u'[' + flags.join(u' ') + u']';
    return result;
}

inline QString describeRuns(const QList<ManuscriptTextRun> &runs)
{
    QStringList parts;
    for (const auto &run : runs)
        parts << describeRun(run);
    return parts.join(QStringLiteral(" + "));
}

inline QString describeBlock(const ManuscriptBlock &block)
{
    QString result = enumName(block.type);
    QStringList attributes;
    if (block.type == ManuscriptBlockType::heading)
        attributes << QStringLiteral("level=%1").arg(block.level);
    // Attributes at their default are left out, so a plain paragraph has no parentheses at all.
    if (block.indent != 0)
        attributes << QStringLiteral("indent=%1").arg(block.indent);
    if (block.number)
        attributes << QStringLiteral("n=%1").arg(*block.number);
    if (block.alignment)
        attributes << QStringLiteral("align=") + enumName(*block.alignment);
    if (block.type == ManuscriptBlockType::image) {
        // An image without an id is spelled out as id=none, which keeps it apart from other blocks
        // that merely leave an attribute out.
        attributes << (block.imageId ? QStringLiteral("id=%1").arg(*block.imageId) : QStringLiteral("id=none"));
        if (block.altText)
            attributes << QStringLiteral("alt=\"%1\"").arg(*block.altText);
        if (block.caption)
            attributes << QStringLiteral("caption=\"%1\"").arg(*block.caption);
    }
    if (block.table) {
        QStringList alignments;
        // One entry for each column, cut to its first letter; a dash holds the place of a column
        // without alignment, so later entries stay in position.
        for (const auto &alignment : block.table->columnAlignments)
            alignments << (alignment ? enumName(*alignment).left(1) : QStringLiteral("-"));
        attributes << QStringLiteral("align=") + alignments.join(u',');
    }
    if (!attributes.isEmpty())
        result += u'(' + attributes.join(u' ') + u')';
    if (block.table) {
        QStringList rows;
        for (const auto &row : block.table->rows) {
            QString written = QStringLiteral("|");
            // An empty cell is written as a pair of quotes, since describeRuns() gives an empty
            // string for no runs.
            for (const auto &cell : row)
                written += (cell.runs.isEmpty() ? QStringLiteral("\"\"") : describeRuns(cell.runs)) + u'|';
            rows << written;
        }
        result += QStringLiteral(": ") + rows.join(QStringLiteral(" / "));
    } else if (!block.runs.isEmpty()) {
        result += QStringLiteral(": ") + describeRuns(block.runs);
    }
    return result;
}

inline QString describe(const QList<ManuscriptBlock> &blocks)
{
    QStringList parts;
    for (const auto &block : blocks)
        parts << describeBlock(block);
    return parts.join(QStringLiteral("\n"));
}

} // namespace zembra::testing_support

namespace zembra {
// GoogleTest finds PrintTo() by argument-dependent lookup, so it has to stand in the namespace of
// the type it prints, not in testing_support.
inline void PrintTo(const ManuscriptBlock &block, std::ostream *os)
{
    *os << testing_support::describeBlock(block).toStdString();
}
inline void PrintTo(const ManuscriptTextRun &run, std::ostream *os)
{
    *os << testing_support::describeRun(run).toStdString();
}
} // namespace zembra

// In the global namespace for the same reason: that is where QString is declared.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}
