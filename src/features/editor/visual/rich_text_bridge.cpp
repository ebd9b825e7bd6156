/*
 * Converts between a RichDocument's operations and a QTextDocument. The attributes of text, lines
 * and embeds are stored as custom properties on the character and block formats, so reading takes
 * them from there and not from the visible styling. Loading and inserting split operation text at
 * newlines and give each finished line its block format. Reading walks the blocks and their
 * fragments and turns them back into operations. Spacing between neighbouring lists depends on the
 * lines above, so it is a separate pass that runs once the blocks and their line attributes are in
 * place.
 */
#include "features/editor/visual/rich_text_bridge.h"

#include "features/editor/rich/zembra_rich_document_codec.h"

#include <QHash>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace zembra {

namespace {

// Left margin per list level and for quotes, in logical pixels.
constexpr double kListIndentStep = 24;
constexpr double kListMarkerSpace = 28;
constexpr double kQuoteIndent = 22;

Qt::Alignment alignmentFor(const QString &name)
{
    if (name == u"center")
        return Qt::AlignHCenter;
    if (name == u"right")
        return Qt::AlignRight;
    if (name == u"justify")
        return Qt::AlignJustify;
    // An empty or unknown name also ends up here, so a line without an alignment is set left.
    return Qt::AlignLeft;
}

// Appends the part of one block that lies in [from, to), to being exclusive. The line's attributes
// are written with its line end, so a partly read line (withLineEnd false) yields only its text
// and inline attributes.
void appendBlock(RichDocument &rich, const QTextBlock &block, int from, int to, bool withLineEnd)
{
    // A run of text with its attributes, or a single embed; when embed is set the other two stay
    // empty.
    struct Piece
    {
        QString text;
        RichAttributes attributes;
        std::optional<RichEmbed> embed;
    };
    QList<Piece> pieces;
    bool hasEmbed = false;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        // Clips the fragment to the range: a fragment at 10 with length 5, read for 12 to 20,
        // gives start 12 and end 15, so three characters from index 2 are taken.
        const int start = std::max(fragment.position(), from);
        const int end = std::min(fragment.position() + fragment.length(), to);
        if (start >= end)
            continue;
        const QTextCharFormat format = fragment.charFormat();
        const QString text = fragment.text().mid(start - fragment.position(), end - start);
        if (format.objectType() == RichTextBridge::kEmbedObjectType) {
            // Qt merges neighbouring characters of equal format into one fragment, so two
            // identical embeds side by side arrive as one fragment of two characters. Each
            // character becomes its own embed.
            for (qsizetype i = 0; i < text.size(); ++i)
                pieces.append({{}, {}, RichTextBridge::embedOf(format)});
            hasEmbed = true;
        } else {
            pieces.append({text, RichTextBridge::inlineAttributes(format), std::nullopt});
        }
    }
    if (!hasEmbed) {
        for (const Piece &piece : pieces)
            rich.insertText(piece.text, piece.attributes);
        if (withLineEnd)
            rich.insertLineEnd(RichTextBridge::lineAttributes(block));
        return;
    }
    // An embed stands alone on its line: text beside it is read as a line of
    // its own rather than lost.
    bool textPending = false;
    // With text "ab", an embed and "cd" in one block, this writes ab, line end, embed, line end,
    // cd, line end. These line ends carry no attributes, so the block's own line attributes are
    // not passed on here.
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        const Piece &piece = pieces[i];
        if (piece.embed) {
            if (textPending)
                rich.insertLineEnd();
            textPending = false;
            rich.insertEmbed(*piece.embed);
            // More content after the embed forces a line end even when the caller asked for none,
            // as the embed must not share its line.
            if (withLineEnd || i + 1 < pieces.size())
                rich.insertLineEnd();
        } else {
            rich.insertText(piece.text, piece.attributes);
            textPending = true;
        }
    }
    if (textPending && withLineEnd)
        rich.insertLineEnd();
}

} // namespace

RichAttributes RichTextBridge::inlineAttributes(const QTextCharFormat &format)
{
    // A format without the property gives an invalid variant, which toMap() turns into an empty
    // map, so such text reads as unformatted.
    return format.property(kInlineAttributesProperty).toMap();
}

RichAttributes RichTextBridge::lineAttributes(const QTextBlock &block)
{
    return block.blockFormat().property(kLineAttributesProperty).toMap();
}

std::optional<RichEmbed> RichTextBridge::embedOf(const QTextCharFormat &format)
{
    if (format.objectType() != kEmbedObjectType)
        return std::nullopt;
    return RichEmbed{format.stringProperty(kEmbedTypeProperty), format.stringProperty(kEmbedDataProperty)};
}

std::optional<RichEmbed> RichTextBridge::embedAt(const QTextDocument &document, int position)
{
    // characterCount() includes the final paragraph separator, so the last position that can hold
    // an embed is characterCount() - 2.
    if (position < 0 || position >= document.characterCount() - 1)
        return std::nullopt;
    if (document.characterAt(position) != RichDocument::kObjectCharacter)
        return std::nullopt;
    QTextCursor cursor(const_cast<QTextDocument *>(&document));
    // A cursor's charFormat() describes the character before it, so the cursor has to stand just
    // after the embed. The const_cast only satisfies QTextCursor's constructor; nothing is
    // modified.
    cursor.setPosition(position + 1);
    return embedOf(cursor.charFormat());
}

QTextCharFormat RichTextBridge::textFormat(const RichAttributes &inlineAttributes)
{
    QTextCharFormat format;
    format.setProperty(kInlineAttributesProperty, inlineAttributes);
    return format;
}

QTextCharFormat RichTextBridge::embedFormat(const RichEmbed &embed)
{
    QTextCharFormat format;
    format.setObjectType(kEmbedObjectType);
    format.setProperty(kEmbedTypeProperty, embed.type);
    format.setProperty(kEmbedDataProperty, embed.data);
    // The empty map replaces any inline attributes, so an embed never carries text styling.
    format.setProperty(kInlineAttributesProperty, RichAttributes());
    return format;
}

// Builds the whole format of a line from its attributes, and stores the attributes in it so that
// reading gets them back. A line height of 1.5 becomes 150 percent.
QTextBlockFormat RichTextBridge::blockFormat(const RichAttributes &line, const RichTextLook &look)
{
    QTextBlockFormat format;
    format.setProperty(kLineAttributesProperty, line);
    format.setLineHeight(look.lineHeight * 100, QTextBlockFormat::ProportionalHeight);
    const bool isList = line.contains(rich_keys::list);
    const bool isQuote = line.value(rich_keys::blockquote).toBool();
    const bool isCode = line.value(rich_keys::codeBlock).toBool();
    format.setAlignment(isCode ? Qt::AlignLeft : alignmentFor(line.value(rich_keys::align).toString()));
    double left = 0;
    // A list wins over a quote when a line has both. List lines start at 28, and indent 2 gives 28
    // + 2 * 24 = 76; a negative indent counts as 0.
    if (isList)
        left = kListMarkerSpace + kListIndentStep * std::max(0, line.value(rich_keys::indent).toInt());
    else if (isQuote)
        left = kQuoteIndent;
    format.setLeftMargin(left);
    // Paragraphs, quotes and headings keep the paragraph spacing above and
    // below them; list and code lines keep none between each other. The
    // layout lets the larger of two touching margins stand, so a paragraph
    // after a list or a code block still gets its space above, and two
    // paragraphs keep one spacing between them, not two.
    format.setTopMargin(isCode || isList ? 0 : look.paragraphSpacing);
    format.setBottomMargin(isCode || isList ? 0 : look.paragraphSpacing);
    // A code line's ground is painted by the editor in the theme in force,
    // not kept in the document, where a new theme could not reach it
    // without an edit of its own in the undo history.
    return format;
}

QTextBlockFormat RichTextBridge::embedBlockFormat()
{
    QTextBlockFormat format;
    format.setProperty(kLineAttributesProperty, RichAttributes());
    format.setLineHeight(100, QTextBlockFormat::ProportionalHeight);
    return format;
}

void RichTextBridge::setLineAttributes(QTextCursor &cursor, const RichAttributes &lineAttributes,
                                       const RichTextLook &look)
{
    cursor.setBlockFormat(blockFormat(lineAttributes, look));
}

// Puts the paragraph spacing above a list line whose kind differs from the list open at the same
// level, and removes it from other list lines. Returns whether any margin was changed. Lines
// outside lists are left alone.
bool RichTextBridge::spaceLists(QTextDocument &document, const RichTextLook &look, bool joinLastEdit)
{
    QList<std::pair<int, double>> changes;
    // The kind of the list open at each level of the current run of list lines.
    QHash<int, QString> open;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const RichAttributes line = lineAttributes(block);
        const QString kind = line.value(rich_keys::list).toString();
        if (kind != rich_keys::bullet && kind != rich_keys::ordered) {
            // Any line that is not a bullet or ordered item ends the run, so the next list starts
            // with no space of its own above.
            open.clear();
            continue;
        }
        const int depth = std::max(0, line.value(rich_keys::indent).toInt());
        // Going back to a shallower level closes the deeper lists. After bullet 0, ordered 1,
        // bullet 0, a bullet at level 1 opens a new list and gets no extra space, although the
        // earlier one at that level was ordered.
        for (auto it = open.begin(); it != open.end();) {
            if (it.key() > depth)
                it = open.erase(it);
            else
                ++it;
        }
        const auto previous = open.constFind(depth);
        const bool startsAnother = previous != open.constEnd() && *previous != kind;
        open.insert(depth, kind);
        const double above = startsAnother ? look.paragraphSpacing : 0;
        if (block.blockFormat().topMargin() != above)
            changes.append({block.position(), above});
    }
    // Returning before an edit block is opened keeps a pass without changes from touching the
    // document or its undo history.
    if (changes.isEmpty())
        return false;
    QTextCursor cursor(&document);
    // Joining makes one undo take back the margins together with the edit that caused them.
    if (joinLastEdit)
        cursor.joinPreviousEditBlock();
    else
        cursor.beginEditBlock();
    for (const auto &[position, above] : changes) {
        cursor.setPosition(position);
        // Only the top margin is set here, so merging keeps the line's attributes, indent and
        // alignment. Block formats add no characters, so the collected positions stay valid
        // throughout the loop.
        QTextBlockFormat format;
        format.setTopMargin(above);
        cursor.mergeBlockFormat(format);
    }
    cursor.endEditBlock();
    return true;
}

// Replaces the document's content. The first line fills the empty block that clear() leaves. A
// block is opened only when more content follows, so a final newline adds no empty line: "a\n"
// gives one block.
void RichTextBridge::load(QTextDocument &document, const RichDocument &rich, const RichTextLook &look)
{
    document.clear();
    QTextCursor cursor(&document);
    cursor.beginEditBlock();
    const QList<RichOperation> &operations = rich.operations();
    bool firstBlock = true;
    bool lineOpen = false;
    bool embedLine = false;
    for (qsizetype i = 0; i < operations.size(); ++i) {
        const RichOperation &op = operations[i];
        if (!lineOpen && !firstBlock) {
            cursor.insertBlock();
        }
        lineOpen = true;
        firstBlock = false;
        if (op.isEmbed()) {
            cursor.insertText(QString(RichDocument::kObjectCharacter), embedFormat(*op.embed));
            embedLine = true;
            continue;
        }
        qsizetype from = 0;
        while (from <= op.text.size()) {
            const qsizetype newline = op.text.indexOf(u'\n', from);
            const QString piece = op.text.mid(from, newline < 0 ? -1 : newline - from);
            if (!piece.isEmpty()) {
                cursor.insertText(piece, textFormat(op.attributes));
                embedLine = false;
            }
            if (newline < 0)
                break;
            // The newline closes the current block, so the format is set before the next block is
            // opened. Only an operation that is a lone newline carries line attributes: "Title"
            // followed by "\n" with a heading makes the line a heading. In longer text the
            // attributes belong to the characters, and its lines get none.
            if (embedLine)
                cursor.setBlockFormat(embedBlockFormat());
            else
                setLineAttributes(cursor, op.text.size() == 1 ? op.attributes : RichAttributes(), look);
            embedLine = false;
            from = newline + 1;
            if (from < op.text.size())
                cursor.insertBlock();
            else
                lineOpen = false;
        }
    }
    cursor.endEditBlock();
    // Runs after the edit block has closed, since each list margin depends on the lines above it.
    spaceLists(document, look, false);
}

RichDocument RichTextBridge::read(const QTextDocument &document)
{
    RichDocument rich;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        appendBlock(rich, block, block.position(), block.position() + block.length(), true);
    return rich;
}

RichDocument RichTextBridge::readRange(const QTextDocument &document, int from, int to)
{
    RichDocument rich;
    for (QTextBlock block = document.findBlock(from); block.isValid() && block.position() < to;
         block = block.next()) {
        const int blockEnd = block.position() + block.length() - 1; // the separator's position
        // The line end counts only if the range goes past the separator. A block at 10 with five
        // characters has its separator at 15: to = 15 leaves the line end out, to = 16 includes
        // it.
        appendBlock(rich, block, from, to, to > blockEnd);
    }
    return rich;
}

// Inserts at the cursor and leaves it after the inserted content. It opens no edit block and does
// not run spaceLists, so both are up to the caller.
void RichTextBridge::insert(QTextCursor &cursor, const RichDocument &rich, const RichTextLook &look)
{
    bool embedLine = false;
    for (const RichOperation &op : rich.operations()) {
        if (op.isEmbed()) {
            // An embed starts a line of its own.
            if (!cursor.atBlockStart())
                cursor.insertBlock(cursor.blockFormat());
            cursor.insertText(QString(RichDocument::kObjectCharacter), embedFormat(*op.embed));
            embedLine = true;
            continue;
        }
        qsizetype from = 0;
        while (from <= op.text.size()) {
            const qsizetype newline = op.text.indexOf(u'\n', from);
            const QString piece = op.text.mid(from, newline < 0 ? -1 : newline - from);
            if (!piece.isEmpty()) {
                // Text that follows an embed without a newline gets a plain line of its own.
                if (embedLine)
                    cursor.insertBlock(blockFormat({}, look));
                cursor.insertText(piece, textFormat(op.attributes));
                embedLine = false;
            }
            if (newline < 0)
                break;
            // Remembers the format of the line being split, because the inserted line's format is
            // about to overwrite it. Inserting "a\n" as a heading between x and y of a quote gives
            // the heading "xa" and leaves "y" a quote. After an embed the remainder becomes a
            // plain line instead.
            const QTextBlockFormat rest = cursor.blockFormat();
            if (embedLine)
                cursor.setBlockFormat(embedBlockFormat());
            else
                setLineAttributes(cursor, op.text.size() == 1 ? op.attributes : RichAttributes(), look);
            cursor.insertBlock(embedLine ? blockFormat({}, look) : rest);
            embedLine = false;
            from = newline + 1;
        }
    }
}

} // namespace zembra
