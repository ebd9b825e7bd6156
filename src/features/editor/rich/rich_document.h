#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace zembra {

// Attributes by key: inline attributes on text ("bold", "link", "color", ...),
// line attributes on the newline that ends a line ("header", "list", ...).
using RichAttributes = QVariantMap;

// A block embed: an object that stands alone on its line, named by its type
// key ("zembra-image", ...) and carrying a data text.
struct RichEmbed
{
    QString type;
    QString data;

    bool operator==(const RichEmbed &) const = default;
};

// One insert operation: a text with its attributes, or one embed.
struct RichOperation
{
    QString text;
    std::optional<RichEmbed> embed;
    RichAttributes attributes;

    bool isEmbed() const { return embed.has_value(); }
    bool operator==(const RichOperation &) const = default;
};

// The editor's document as a list of insert operations. Every line ends with
// "\n", whose operation carries the line's attributes; an embed stands alone on
// its line and counts as one character. A line break inside a line (a break
// within one paragraph, list item or quote) is U+2028, so that the line keeps
// its attributes across it. The document always ends with "\n".
class RichDocument
{
public:
    static constexpr QChar kObjectCharacter = QChar(0xFFFC);
    static constexpr QChar kLineBreak = QChar(0x2028);

    RichDocument() = default;

    // Appends text with inline attributes; a "\n" inside it ends a line
    // without line attributes.
    void insertText(const QString &text, const RichAttributes &attributes = {});
    // Appends the "\n" that ends the current line, with its line attributes.
    void insertLineEnd(const RichAttributes &lineAttributes = {});
    void insertEmbed(const RichEmbed &embed);

    // Every "\n" its own operation, neighbouring texts with equal attributes
    // merged, empty texts dropped, and a final "\n" added when missing.
    RichDocument normalized() const;

    const QList<RichOperation> &operations() const { return _operations; }
    // Each embed is one object character, so offsets are document offsets.
    QString plainText() const;
    int length() const;

    // Compares the normalised operations.
    bool operator==(const RichDocument &other) const;

    // The operations as JSON (the editor's private clipboard format), and
    // back; none when the bytes are not such a document.
    QByteArray toJson() const;
    static std::optional<RichDocument> fromJson(const QByteArray &json);

    // A readable dump of the operations, for test failure messages.
    QString debugString() const;

private:
    QList<RichOperation> _operations;
};

} // namespace zembra
