#pragma once

#include "data/text/manuscript_text_model.h"

#include <QList>
#include <QString>
#include <optional>

namespace zembra {

// The word and character counts of a stored text's content text.
struct ContentTextCounts
{
    // Pieces of the content text between runs of white space.
    qint64 words = 0;
    // The content text's length in UTF-16 code units.
    qint64 characters = 0;

    bool operator==(const ContentTextCounts &) const = default;
};

// The counts of a stored text's content text, and the grapheme clusters of
// the trimmed content text when every character of it stands alone (no
// emoji, combining mark or carriage return); none when counting them needs
// the content text itself.
struct ContentTextMeasure
{
    ContentTextCounts counts;
    std::optional<qint64> graphemes;
};

// The static operations of the stored text format: Markdown (GitHub-flavoured)
// with comment markers for alignment, text colour and highlight, image
// references ("zembra-image:" and the image id) and the important callout.
// Every operation is pure, keeps nothing between calls and never fails.
class ManuscriptFormatting
{
public:
    // ---- Parsing -------------------------------------------------------

    // The blocks of a stored text, in the order of the text.
    static QList<ManuscriptBlock> parse(const QString &storedText);


    // ---- Renderers -----------------------------------------------------

    // The text on which every word and character count rests: the blocks'
    // plain texts without dividers and images, joined by blank lines.
    static QString toContentText(const QString &storedText);
    // The counts of toContentText's result, in one walk of the text without
    // building the blocks or the content text.
    static ContentTextCounts contentCounts(const QString &storedText);
    // The same walk, with the graphemes where they follow from it.
    static ContentTextMeasure measureContent(const QString &storedText);
    // Readable plain text (plain-text export, "copy as text").
    static QString toPlainText(const QString &storedText);
    // The trimmed title and plain text of one section, joined by a blank line.
    static QString sectionToPlainText(const QString &title, const QString &storedText);
    // Inline Markdown with colour markers for a list of runs.
    static QString runsToMarkdown(const QList<ManuscriptTextRun> &runs);
    // A pipe table, or the empty string for a table without rows or columns.
    static QString tableToMarkdown(const ManuscriptTable &table);

    static QString alignmentMarker(ManuscriptTextAlignment alignment);
    static QString colorStartMarker(const QString &color);
    static QString backgroundStartMarker(const QString &color);
    static QString colorEndMarker();
    static QString backgroundEndMarker();

    // ---- Plain-Markdown editing commands -------------------------------
    // Each takes the whole text and the two ends of the selection (UTF-16
    // offsets, in either order) and answers the new text and selection.

    // marker: "**" (bold), "*" (italic) or "~~" (strikethrough).
    static ManuscriptTextEdit toggleInline(const QString &marker, const QString &text, int start, int end);
    static ManuscriptTextEdit toggleLineFormat(ManuscriptLineFormat format, const QString &text, int start, int end);
    static ManuscriptTextEdit adjustListIndent(bool increase, const QString &text, int start, int end);
    static ManuscriptTextEdit setAlignment(ManuscriptTextAlignment alignment, const QString &text, int start, int end);
    static ManuscriptTextEdit toggleImportantBlock(const QString &text, int start, int end);
};

} // namespace zembra
