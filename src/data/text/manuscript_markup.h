#pragma once

#include <QString>
#include <QStringView>
#include <vector>

namespace zembra {

// A half-open span [start, end) of a text in UTF-16 code units.
struct TextSpan
{
    qsizetype start = 0;
    qsizetype end = 0;

    bool operator==(const TextSpan &) const = default;
};

// Where the syntax of the stored text format stands in a stored text, as
// opposed to the words it formats: the comment markers (alignment, colour,
// highlight and their ends, and any other comment), callout headers such as
// "[!IMPORTANT]", block prefixes (quote marks, list markers and their
// indentation, task boxes, heading marks), fences, dividers, table pipes and
// delimiter rows, link brackets and targets, whole images with their
// references, autolinks and HTML tags, emphasis delimiters, backslash escapes,
// character references ("&#32;", "&#x44F;", "&amp;") and hard line breaks.
// Code inside fences and code spans is not markup.
class ManuscriptMarkup
{
public:
    // The spans in text order, neither overlapping nor touching. One walk of
    // the text.
    static std::vector<TextSpan> spans(const QString &storedText);

    // True when [start, end) shares a character with one of the sorted spans.
    static bool overlaps(const std::vector<TextSpan> &spans, qsizetype start, qsizetype end);
    // The span holding position `at`, or nullptr.
    static const TextSpan *spanAt(const std::vector<TextSpan> &spans, qsizetype at);

    // The length of the character reference that starts at `at` ("&#" and
    // decimal digits, "&#x" and hexadecimal digits, or "&" and a name, then
    // ";"), or 0 when none does.
    static qsizetype characterReferenceLength(QStringView text, qsizetype at);
    // The character a numeric reference [start, end) stands for; 0 for a
    // named one or none.
    static char32_t numericReferenceValue(QStringView text, qsizetype start, qsizetype end);
};

} // namespace zembra
