#pragma once

#include "features/editor/rich/rich_document.h"

#include <QColor>
#include <QFont>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextFormat>

class QTextBlock;
class QTextCursor;
class QTextDocument;

namespace zembra {

// How the editor draws the attributes: derived from the theme and the user's
// writing preferences, never read back into the attributes.
struct RichTextLook
{
    double lineHeight = 1.5;
    double paragraphSpacing = 12;
    QColor text;
    // What the text stands on: colours the user chose are drawn readable on it.
    QColor background;
    QColor muted;
    QColor link;
    QColor codeBackground;
    QColor quoteBar;
};

// Keeps the editor's document (RichDocument) in a QTextDocument. The
// attributes live in custom format properties: the inline attributes of a
// piece in its character format, the line attributes in the block format, an
// embed as U+FFFC with an object format holding its type key and data. The
// look (weights, sizes, margins) is derived from them. A position in the Qt
// document is the same offset as in the RichDocument.
class RichTextBridge
{
public:
    static constexpr int kInlineAttributesProperty = QTextFormat::UserProperty + 0x5A01;
    static constexpr int kLineAttributesProperty = QTextFormat::UserProperty + 0x5A02;
    static constexpr int kEmbedTypeProperty = QTextFormat::UserProperty + 0x5A03;
    static constexpr int kEmbedDataProperty = QTextFormat::UserProperty + 0x5A04;
    static constexpr int kEmbedObjectType = QTextFormat::UserObject + 0x5A;

    // Replaces the whole content of `document` (the caller clears undo).
    static void load(QTextDocument &document, const RichDocument &rich, const RichTextLook &look);
    // The whole document as operations.
    static RichDocument read(const QTextDocument &document);
    // The operations of [from, to): newlines inside carry their line's
    // attributes; a range that ends inside a line ends without a newline.
    static RichDocument readRange(const QTextDocument &document, int from, int to);
    // Inserts operations at the cursor; each newline gives the line it ends
    // its attributes, the rest of the line keeps the attributes it had.
    static void insert(QTextCursor &cursor, const RichDocument &rich, const RichTextLook &look);

    static RichAttributes inlineAttributes(const QTextCharFormat &format);
    static RichAttributes lineAttributes(const QTextBlock &block);
    static std::optional<RichEmbed> embedAt(const QTextDocument &document, int position);
    static std::optional<RichEmbed> embedOf(const QTextCharFormat &format);

    static QTextCharFormat textFormat(const RichAttributes &inlineAttributes);
    static QTextCharFormat embedFormat(const RichEmbed &embed);
    // The block format for these line attributes: the attributes plus their look.
    static QTextBlockFormat blockFormat(const RichAttributes &lineAttributes, const RichTextLook &look);
    // The block format of a line that holds an embed: no attributes, and
    // single line height so that the embed's view takes the height it asks.
    static QTextBlockFormat embedBlockFormat();
    // Sets the line attributes of the cursor's block and their look.
    static void setLineAttributes(QTextCursor &cursor, const RichAttributes &lineAttributes,
                                  const RichTextLook &look);
    // Gives each list line the space above it that its place asks, which its
    // own attributes cannot tell: a line that starts a list of another kind
    // right after a list at its level has the paragraph spacing above it,
    // every other list line none. Writes only what differs, as part of the
    // last edit when `joinLastEdit` (so that undo takes both back), and says
    // whether it wrote anything.
    static bool spaceLists(QTextDocument &document, const RichTextLook &look, bool joinLastEdit);
};

} // namespace zembra
