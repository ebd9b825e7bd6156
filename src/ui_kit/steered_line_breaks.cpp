#include "ui_kit/steered_line_breaks.h"

#include <QTextBoundaryFinder>

namespace zembra {

namespace {

// Marks that steer where a line may break, shown as nothing.
const QChar kBreakOpportunity(0x200B); // zero-width space
const QChar kNoBreak(0x2060);          // word joiner

bool isFolderSeparator(QChar c)
{
    return c == QLatin1Char('/') || c == QLatin1Char('\\');
}

} // namespace

QString withSteeredBreaks(const QString &text, std::vector<qsizetype> *sourceAt)
{
    const qsizetype size = text.size();
    // Where the usual line breaking of the text allows a break (before the
    // character at that position).
    std::vector<bool> allowed(std::size_t(size) + 1, false);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Line, text);
    for (qsizetype at = finder.toNextBoundary(); at >= 0; at = finder.toNextBoundary())
        allowed[std::size_t(at)] = true;

    QString shown;
    shown.reserve(size + size / 4);
    if (sourceAt) {
        sourceAt->clear();
        sourceAt->reserve(std::size_t(size + size / 4 + 1));
    }
    const auto put = [&](QChar c, qsizetype source) {
        shown += c;
        if (sourceAt)
            sourceAt->push_back(source);
    };
    bool inPath = false;
    qsizetype runStart = 0;
    qsizetype sinceBreak = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text.at(i);
        if (c.isSpace()) {
            put(c, i);
            sinceBreak = 0;
            continue;
        }
        const bool runStarts = i == 0 || text.at(i - 1).isSpace();
        if (runStarts) {
            // A run holding a folder separator is a path (or reads as one).
            runStart = i;
            inPath = false;
            for (qsizetype j = i; j < size && !text.at(j).isSpace() && !inPath; ++j)
                inPath = isFolderSeparator(text.at(j));
        } else {
            const bool breakable = allowed[std::size_t(i)];
            // The root's separator stays with the first name.
            if (inPath && isFolderSeparator(text.at(i - 1)) && i - 1 > runStart) {
                if (!breakable)
                    put(kBreakOpportunity, i);
                sinceBreak = 0;
            } else if (inPath && breakable) {
                put(kNoBreak, i); // never inside a name of a path
            } else if (breakable) {
                sinceBreak = 0;
            }
            // A run too long for any line breaks somewhere, between two
            // whole characters.
            if (sinceBreak >= kLongestUnbrokenRun && !c.isLowSurrogate() && !c.isMark()) {
                put(kBreakOpportunity, i);
                sinceBreak = 0;
            }
        }
        put(c, i);
        ++sinceBreak;
    }
    if (sourceAt)
        sourceAt->push_back(size);
    return shown;
}

} // namespace zembra
