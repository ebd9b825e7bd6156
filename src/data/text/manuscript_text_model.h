#pragma once

#include "data/util/enum_names.h"

#include <QList>
#include <QString>
#include <array>
#include <optional>

namespace zembra {

// The in-memory form of a stored manuscript text: blocks, their inline runs
// and, for tables, rows of cells. The model is never stored; the writers turn
// it back into stored text.

enum class ManuscriptBlockType {
    paragraph,
    heading,
    quote,
    unorderedListItem,
    orderedListItem,
    code,
    divider,
    image,
    important,
    table,
};

// A value's name is the word written in the alignment marker.
enum class ManuscriptTextAlignment { left, center, right, justify };

template<> struct EnumNames<ManuscriptBlockType> {
    static constexpr const char *typeName = "ManuscriptBlockType";
    static constexpr std::array<const char *, 10> names{
        "paragraph", "heading", "quote", "unorderedListItem", "orderedListItem",
        "code", "divider", "image", "important", "table"};
};
template<> struct EnumNames<ManuscriptTextAlignment> {
    static constexpr const char *typeName = "ManuscriptTextAlignment";
    static constexpr std::array<const char *, 4> names{"left", "center", "right", "justify"};
};

// A run of text with one formatting. Line feeds in `text` stand for line breaks.
struct ManuscriptTextRun
{
    QString text;
    bool bold = false;
    bool italic = false;
    bool code = false;
    bool strikethrough = false;
    std::optional<QString> link;
    // "#" and six upper-case hex digits.
    std::optional<QString> color;
    std::optional<QString> background;

    ManuscriptTextRun copyWith(std::optional<QString> newText = std::nullopt,
                               std::optional<bool> newBold = std::nullopt) const;

    // True when both runs carry the same formatting (every field but the text).
    bool sameFormatting(const ManuscriptTextRun &other) const;

    bool operator==(const ManuscriptTextRun &) const = default;
};

struct ManuscriptTableCell
{
    QList<ManuscriptTextRun> runs;

    QString plainText() const;

    bool operator==(const ManuscriptTableCell &) const = default;
};

struct ManuscriptTable
{
    // Never empty; rows[0] is the header.
    QList<QList<ManuscriptTableCell>> rows;
    // One entry per cell of the first row.
    QList<std::optional<ManuscriptTextAlignment>> columnAlignments;

    // Rows joined by line feeds, each row its cells' plain text joined by tabs.
    QString plainText() const;
    // The largest number of cells of any row.
    int columnCount() const;

    bool operator==(const ManuscriptTable &) const = default;
};

struct ManuscriptBlock
{
    ManuscriptBlockType type = ManuscriptBlockType::paragraph;
    // Empty for divider, image and table blocks.
    QList<ManuscriptTextRun> runs;
    // Heading level 1 to 6.
    int level = 1;
    // List items: nesting depth, 0 for the outermost list.
    int indent = 0;
    // Ordered list items: the item's number.
    std::optional<int> number;
    // Image blocks: the project image id. None when the reference's number does
    // not fit an id, which readers treat like a reference to a missing image.
    std::optional<qint64> imageId;
    // Image blocks: the alternative text (empty when the reference has none).
    std::optional<QString> altText;
    // Image blocks: the caption, none when the reference has none.
    std::optional<QString> caption;
    std::optional<ManuscriptTextAlignment> alignment;
    std::optional<ManuscriptTable> table;

    // The table's plain text for a table block, otherwise the runs' texts.
    QString plainText() const;

    bool operator==(const ManuscriptBlock &) const = default;
};

// The result of a plain-Markdown editing command: the new whole text and the
// selection to show (UTF-16 offsets into the new text, start <= end).
struct ManuscriptTextEdit
{
    QString text;
    int selectionStart = 0;
    int selectionEnd = 0;

    bool operator==(const ManuscriptTextEdit &) const = default;
};

enum class ManuscriptLineFormat { heading, unorderedList, orderedList, quote };

template<> struct EnumNames<ManuscriptLineFormat> {
    static constexpr const char *typeName = "ManuscriptLineFormat";
    static constexpr std::array<const char *, 4> names{"heading", "unorderedList", "orderedList", "quote"};
};

} // namespace zembra
