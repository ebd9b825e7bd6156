/*
 * Derives plain text, column counts and altered copies from the manuscript model without changing
 * it. Text is gathered from the bottom up: a block defers to its table if it has one, a table to
 * its cells, and cells and other blocks join their runs through one shared helper.
 */
#include "data/text/manuscript_text_model.h"

#include <algorithm>

namespace zembra {

ManuscriptTextRun ManuscriptTextRun::copyWith(std::optional<QString> newText, std::optional<bool> newBold) const
{
    ManuscriptTextRun copy = *this;
    // An empty string is a value and clears the text; only nullopt keeps it.
    if (newText)
        copy.text = *newText;
    if (newBold)
        copy.bold = *newBold;
    return copy;
}

bool ManuscriptTextRun::sameFormatting(const ManuscriptTextRun &other) const
{
    // A new formatting field must be added here too, or runs differing only in it count as alike.
    return bold == other.bold && italic == other.italic && code == other.code
        && strikethrough == other.strikethrough && link == other.link && color == other.color
        && background == other.background;
}

namespace {
QString runsText(const QList<ManuscriptTextRun> &runs)
{
    QString text;
    for (const auto &run : runs)
        text += run.text;
    return text;
}
} // namespace

QString ManuscriptTableCell::plainText() const
{
    return runsText(runs);
}

QString ManuscriptTable::plainText() const
{
    QStringList lines;
    lines.reserve(rows.size());
    for (const auto &row : rows) {
        QStringList cells;
        cells.reserve(row.size());
        for (const auto &cell : row)
            cells.append(cell.plainText());
        lines.append(cells.join(u'\t'));
    }
    return lines.join(u'\n');
}

int ManuscriptTable::columnCount() const
{
    // Rows may differ in length; without rows the result is 0.
    qsizetype count = 0;
    for (const auto &row : rows)
        count = std::max(count, row.size());
    return int(count);
}

QString ManuscriptBlock::plainText() const
{
    if (table)
        return table->plainText();
    return runsText(runs);
}

} // namespace zembra
