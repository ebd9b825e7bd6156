// The plain-Markdown editing commands: pure functions from a text and a
// selection to the new text and the selection to show.
#include "data/text/manuscript_formatting.h"

#include "data/util/ecma_whitespace.h"

#include <QMap>
#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <limits>

namespace zembra {

namespace {

// A selection as UTF-16 offsets into one text, from start up to but not including end. Once
// clampSelection has made it, 0 <= start <= end <= the text's length holds, and the code below
// relies on that order.
struct Selection
{
    int start = 0;
    int end = 0;
};

// Pulls both ends into the text before ordering them, so a backward or overlong selection still
// works: in a text of 5 units, the ends 9 and 2 become 2 and 5.
Selection clampSelection(const QString &text, int a, int b)
{
    const int length = int(text.size());
    a = std::clamp(a, 0, length);
    b = std::clamp(b, 0, length);
    return {std::min(a, b), std::max(a, b)};
}

// The whole lines that the selection touches.
struct LineRange
{
    // Offset of the first line's first character, and of the line feed (or text end) that closes
    // the last line. The closing line feed is not part of the range.
    int start = 0;
    int end = 0;
    QStringList lines;
};

// Widens the selection to line borders. A selection ending just after a line feed also takes in
// the next line: in "ab\ncd", 0 to 3 gives both lines. The list holds at least one entry, since
// splitting an empty string yields one empty line.
LineRange lineRange(const QString &text, Selection selection)
{
    LineRange range;
    // Start 0 is handled apart because lastIndexOf reads a position of -1 as the last character
    // and would search the whole text. Without a line feed before the selection the search gives
    // -1, and adding 1 makes that 0.
    range.start = selection.start == 0 ? 0 : int(text.lastIndexOf(u'\n', selection.start - 1) + 1);
    const qsizetype end = text.indexOf(u'\n', selection.end);
    range.end = end < 0 ? int(text.size()) : int(end);
    range.lines = text.mid(range.start, range.end - range.start).split(u'\n');
    return range;
}

// Puts the lines in place of the range and selects all of them, so that the same command can be
// run again on the result. The line feeds around the range stay, because they lie outside it.
ManuscriptTextEdit replaceRange(const QString &text, const LineRange &range, const QStringList &lines)
{
    const QString replacement = lines.join(u'\n');
    ManuscriptTextEdit edit;
    edit.text = text.left(range.start) + replacement + text.mid(range.end);
    edit.selectionStart = range.start;
    edit.selectionEnd = range.start + int(replacement.size());
    return edit;
}

// A tab counts as a flat 4 columns, not as a jump to the next tab stop, so a space followed by a
// tab makes 5.
int indentColumns(QStringView indentation)
{
    int columns = 0;
    for (QChar c : indentation)
        columns += c == u'\t' ? 4 : 1;
    return columns;
}

// Rounds down: 0 to 3 columns are level 0, 4 to 7 are level 1.
int indentLevel(QStringView indentation)
{
    return indentColumns(indentation) / 4;
}

// The number of a numbered marker: its leading digits, 1 when they do not
// make an integer.
qint64 markerNumber(QStringView marker)
{
    qsizetype digits = 0;
    while (digits < marker.size() && marker[digits].unicode() < 128 && marker[digits].isDigit())
        ++digits;
    bool ok = false;
    const qint64 number = marker.left(digits).toLongLong(&ok);
    return ok ? number : 1;
}

// The number after `number`; the largest number stays as it is.
qint64 nextNumber(qint64 number)
{
    return number < std::numeric_limits<qint64>::max() ? number + 1 : number;
}

bool isNumbered(QStringView marker)
{
    return !marker.isEmpty() && marker[0].unicode() < 128 && marker[0].isDigit();
}

// Group 1 is the indentation, group 2 the marker, and the end of the match is where the content
// begins. White space must follow the marker, so "-text" and "---" are not list lines.
const QRegularExpression &listLinePattern()
{
    static const QRegularExpression pattern = ecma::regex(uR"(^([ \t]*)([-+*]|\d+[.)])\s+)");
    return pattern;
}

using Numbering = QMap<int, qint64>;

// Forgets the counts of nested lists once a shallower item appears, so that the next nested list
// starts again at 1.
void dropDeeperLevels(Numbering &numbering, int level)
{
    for (auto it = numbering.begin(); it != numbering.end();) {
        if (it.key() > level)
            it = numbering.erase(it);
        else
            ++it;
    }
}

// The numbering of a list standing directly above the range, so that the
// commands continue it.
Numbering orderedIndexesBefore(const QString &text, int rangeStart)
{
    // Maps an indent level to the last number used there. A level without an entry has no running
    // count.
    Numbering numbering;
    if (rangeStart == 0)
        return numbering;
    QStringList before = text.left(rangeStart).split(u'\n');
    // The range begins at a line start, so the text before it ends with a line feed and the split
    // leaves an empty last entry. Kept, that entry would count as blank and stop the upward walk
    // at once.
    if (!before.isEmpty() && text.left(rangeStart).endsWith(u'\n'))
        before.removeLast();
    QStringList collected;
    for (qsizetype i = before.size() - 1; i >= 0; --i) {
        const QString &line = before[i];
        if (ecma::isBlank(line) || !listLinePattern().match(line).hasMatch())
            break;
        collected.prepend(line);
    }
    // Replays the lines from top to bottom, as later items override earlier ones. Above the range,
    // "1. a", "2. b" and an indented "- c" leave level 0 at 2, so the next numbered line there
    // becomes 3.
    for (const QString &line : collected) {
        const auto match = listLinePattern().match(line);
        const int level = indentLevel(match.capturedView(1));
        dropDeeperLevels(numbering, level);
        // A bullet ends the count of its own level, so a numbered item after it starts afresh.
        if (isNumbered(match.capturedView(2)))
            numbering[level] = markerNumber(match.capturedView(2));
        else
            numbering.remove(level);
    }
    return numbering;
}

// Replaces an existing list marker instead of adding a second one, and keeps the indentation. For
// numbered lists it advances the shared numbering, so lines must be passed in text order.
QString formatListLine(const QString &line, Numbering &numbering, bool ordered)
{
    QString indentation;
    QString content;
    const auto match = listLinePattern().match(line);
    if (match.hasMatch()) {
        indentation = match.captured(1);
        content = line.mid(match.capturedEnd());
    } else {
        qsizetype i = 0;
        while (i < line.size() && (line[i] == u' ' || line[i] == u'\t'))
            ++i;
        indentation = line.left(i);
        content = line.mid(i);
    }
    if (!ordered)
        return indentation + QStringLiteral("- ") + content;
    const int level = indentLevel(indentation);
    dropDeeperLevels(numbering, level);
    // A level without a count yields 0 here and thus the number 1.
    const qint64 number = nextNumber(numbering.value(level, 0));
    numbering[level] = number;
    return indentation + QString::number(number) + QStringLiteral(". ") + content;
}

const QRegularExpression &alignmentMarkerPattern()
{
    static const QRegularExpression pattern = ecma::regex(
        uR"(<!--\s*zembra-align:(left|center|right|justify)\s*-->)", QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

} // namespace

// Tries three cases in turn: markers just outside the selection are removed, then markers at its
// inner edges, and otherwise a pair is added. An empty selection gets the pair with the cursor
// between the two.
ManuscriptTextEdit ManuscriptFormatting::toggleInline(const QString &marker, const QString &text, int a, int b)
{
    const Selection selection = clampSelection(text, a, b);
    const int start = selection.start;
    const int end = selection.end;
    const int m = int(marker.size());
    const QString selected = text.mid(start, end - start);
    ManuscriptTextEdit edit;
    if (!selected.isEmpty() && start >= m && QStringView(text).mid(start - m, m) == marker
        && QStringView(text).mid(end, m) == marker) {
        // With "**" and the b of "a **b** c" selected (4 to 5), this gives "a b c" and the
        // selection 2 to 3.
        edit.text = text.left(start - m) + selected + text.mid(end + m);
        edit.selectionStart = start - m;
        // The length condition below keeps one marker from counting as both opener and closer, as
        // with a lone "*" selected.
        edit.selectionEnd = start - m + int(selected.size());
    } else if (!selected.isEmpty() && selected.size() >= 2 * m && selected.startsWith(marker)
               && selected.endsWith(marker)) {
        const QString inner = selected.mid(m, selected.size() - 2 * m);
        edit.text = text.left(start) + inner + text.mid(end);
        edit.selectionStart = start;
        edit.selectionEnd = start + int(inner.size());
    } else {
        edit.text = text.left(start) + marker + selected + marker + text.mid(end);
        edit.selectionStart = start + m;
        edit.selectionEnd = start + m + int(selected.size());
    }
    return edit;
}

ManuscriptTextEdit ManuscriptFormatting::toggleLineFormat(ManuscriptLineFormat format, const QString &text, int a, int b)
{
    static const QRegularExpression heading = ecma::regex(uR"(^\s*#{1,6}\s+)");
    static const QRegularExpression unordered = ecma::regex(uR"(^\s*[-+*]\s+)");
    static const QRegularExpression ordered = ecma::regex(uR"(^\s*\d+[.)]\s+)");
    static const QRegularExpression quote = ecma::regex(uR"(^\s*>\s?)");
    // The pointer is dereferenced for every line with text, so a new format needs its own case in
    // the switch.
    const QRegularExpression *pattern = nullptr;
    switch (format) {
    case ManuscriptLineFormat::heading: pattern = &heading; break;
    case ManuscriptLineFormat::unorderedList: pattern = &unordered; break;
    case ManuscriptLineFormat::orderedList: pattern = &ordered; break;
    case ManuscriptLineFormat::quote: pattern = &quote; break;
    }
    const LineRange range = lineRange(text, clampSelection(text, a, b));
    // The format is removed only if each line with text already has it; in a mixed selection it is
    // applied to all of them. Blank lines have no say and stay as they are.
    bool anyText = false;
    bool allMatch = true;
    for (const QString &line : range.lines) {
        if (ecma::isBlank(line))
            continue;
        anyText = true;
        allMatch = allMatch && pattern->match(line).hasMatch();
    }
    const bool remove = anyText && allMatch;
    const bool isList = format == ManuscriptLineFormat::unorderedList || format == ManuscriptLineFormat::orderedList;
    // Shared by the whole loop below. Blank lines inside the range do not reset it, so "a", an
    // empty line and "b" become 1 and 2.
    Numbering numbering = orderedIndexesBefore(text, range.start);
    QStringList lines;
    for (const QString &line : range.lines) {
        if (ecma::isBlank(line)) {
            lines.append(line);
        } else if (remove && isList) {
            // The general list pattern is used because it captures the indentation, which must
            // survive here. The format's own pattern swallows leading white space.
            const auto match = listLinePattern().match(line);
            lines.append(match.hasMatch() ? match.captured(1) + line.mid(match.capturedEnd()) : line);
        } else if (remove) {
            const auto match = pattern->match(line);
            lines.append(match.hasMatch() ? line.mid(match.capturedEnd()) : line);
        } else if (isList) {
            lines.append(formatListLine(line, numbering, format == ManuscriptLineFormat::orderedList));
        } else if (format == ManuscriptLineFormat::heading) {
            lines.append(QStringLiteral("## ") + line);
        } else {
            lines.append(QStringLiteral("> ") + line);
        }
    }
    return replaceRange(text, range, lines);
}

// Shifts list lines by one level and leaves other lines alone. Bullets are rewritten as "-", while
// numbered items are renumbered for the level they arrive at.
ManuscriptTextEdit ManuscriptFormatting::adjustListIndent(bool increase, const QString &text, int a, int b)
{
    const LineRange range = lineRange(text, clampSelection(text, a, b));
    Numbering numbering = orderedIndexesBefore(text, range.start);
    QStringList lines;
    for (const QString &line : range.lines) {
        const auto match = listLinePattern().match(line);
        if (!match.hasMatch()) {
            lines.append(line);
            continue;
        }
        const QString old = match.captured(1);
        QString indentation;
        // Outdenting takes one leading tab or up to four leading characters. An indentation
        // shorter than that simply becomes empty.
        if (increase)
            indentation = QStringLiteral("    ") + old;
        else if (old.startsWith(u'\t'))
            indentation = old.mid(1);
        else
            indentation = old.mid(4);
        const QString rest = line.mid(match.capturedEnd());
        const QStringView marker = match.capturedView(2);
        if (!isNumbered(marker)) {
            lines.append(indentation + QStringLiteral("- ") + rest);
            continue;
        }
        const int level = indentLevel(indentation);
        dropDeeperLevels(numbering, level);
        // A running count at the new level wins: outdenting an item below "1. a" makes it 2.
        // Without one, an indented item opens a sublist at 1, and an outdented item keeps its own
        // number.
        qint64 number = markerNumber(marker);
        if (numbering.contains(level))
            number = nextNumber(numbering.value(level));
        else if (increase)
            number = 1;
        numbering[level] = number;
        lines.append(indentation + QString::number(number) + QStringLiteral(". ") + rest);
    }
    return replaceRange(text, range, lines);
}

ManuscriptTextEdit ManuscriptFormatting::setAlignment(ManuscriptTextAlignment alignment, const QString &text, int a, int b)
{
    // Group 1 covers the leading white space and an optional heading, quote or list marker. All
    // parts are optional, so it can match with zero length.
    static const QRegularExpression prefix = ecma::regex(uR"(^(\s*(?:#{1,6}\s+|>\s?|(?:[-+*]|\d+[.)])\s+)?))");
    const LineRange range = lineRange(text, clampSelection(text, a, b));
    const QString marker = alignmentMarker(alignment);
    QStringList lines;
    for (QString line : range.lines) {
        if (ecma::isBlank(line)) {
            lines.append(line);
            continue;
        }
        // Old markers go first, wherever they stand in the line, so that they do not pile up. The
        // insert position must be computed afterwards, as the removal shifts offsets.
        line.remove(alignmentMarkerPattern());
        const auto match = prefix.match(line);
        const qsizetype at = match.hasMatch() ? match.capturedEnd(1) : 0;
        // The marker goes behind the block prefix because "##", ">" or "-" must stay at the start
        // of the line to be read as such.
        lines.append(line.left(at) + marker + line.mid(at));
    }
    return replaceRange(text, range, lines);
}

// The first touched line alone decides: if it is the callout header, the header and one quote
// level are removed, otherwise the lines are wrapped.
ManuscriptTextEdit ManuscriptFormatting::toggleImportantBlock(const QString &text, int a, int b)
{
    static const QString header = QStringLiteral("> [!IMPORTANT]");
    static const QRegularExpression quoted = ecma::regex(uR"(^>\s?)");
    const LineRange range = lineRange(text, clampSelection(text, a, b));
    QStringList lines;
    if (ecma::trim(range.lines.first()) == header) {
        for (qsizetype i = 1; i < range.lines.size(); ++i) {
            QString line = range.lines[i];
            // Takes off one ">" and at most one white space character, which mirrors the wrapping
            // below. Deeper quotes keep their inner level, and lines without a quote mark pass
            // unchanged.
            const auto match = quoted.match(line);
            if (match.hasMatch())
                line.remove(0, match.capturedLength());
            lines.append(line);
        }
    } else {
        // Empty lines need a ">" too, since a bare empty line would end the quote and split the
        // callout.
        lines.append(header);
        for (const QString &line : range.lines)
            lines.append(line.isEmpty() ? QStringLiteral(">") : QStringLiteral("> ") + line);
    }
    return replaceRange(text, range, lines);
}

} // namespace zembra
