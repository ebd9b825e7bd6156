#pragma once

// A compact, read-only element tree of one XML part of a Word package.
//
// Only what the importer asks about is kept: elements by local name (names it
// never asks about all become `other`), the attributes it reads, and the text
// of "t" elements. Elements are stored in document order, so the descendants
// of an element are exactly the indices after it up to its `end`; nothing
// needs recursion to walk.

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <cstdint>
#include <optional>
#include <vector>

namespace zembra {

enum class DocxName : std::uint8_t {
    other,
    abstractNum,
    abstractNumId,
    b,
    basedOn,
    body,
    br,
    color,
    hyperlink,
    i,
    ilvl,
    jc,
    lvl,
    lvlOverride,
    name,
    num,
    numFmt,
    numId,
    numPr,
    outlineLvl,
    p,
    pPr,
    pStyle,
    pageBreakBefore,
    r,
    rFonts,
    rPr,
    relationship, // "Relationship"
    shd,
    start,
    startOverride,
    strike,
    style,
    t,
    tab,
    tbl,
    tc,
    tr,
};

enum class DocxAttributeName : std::uint8_t {
    other,
    abstractNumId,
    fill,
    id,
    ilvl,
    numId,
    relationshipId, // "Id"
    styleId,
    target, // "Target"
    type,
    val,
};

// Limits that keep a hostile part from exhausting the program.
struct DocxXmlLimits
{
    qsizetype maxElements = 4 * 1024 * 1024;
    int maxDepth = 256;
    // Characters of text and kept attribute values together: about five
    // million words, ten times a long novel.
    qsizetype maxCharacters = 32 * 1024 * 1024;
};

class DocxXmlDocument
{
public:
    // Parses UTF-8 bytes (already checked to be well-formed UTF-8). A DTD,
    // any entity it would declare, too many elements or too deep a nesting
    // make the part invalid. Answers none with the reason in error; tooLarge
    // (when given) tells a part past the limits from a malformed one.
    static std::optional<DocxXmlDocument> parse(const QByteArray &utf8, QString &error,
                                                const DocxXmlLimits &limits = {}, bool *tooLarge = nullptr);

    int size() const { return int(_elements.size()); }
    DocxName name(int element) const { return at(_elements, element).name; }
    // -1 for the root element.
    int parent(int element) const { return at(_elements, element).parent; }
    // One past the last descendant.
    int end(int element) const { return at(_elements, element).end; }
    // The root element; the document has at least one.
    int root() const { return 0; }

    // The value of the element's first attribute with that local name.
    std::optional<QStringView> attribute(int element, DocxAttributeName name) const;
    // "Id" or "Target" written without a prefix (relationship attributes).
    std::optional<QStringView> plainAttribute(int element, DocxAttributeName name) const;
    // Every kept attribute value of the element (all of them for "rFonts").
    std::vector<QStringView> attributeValues(int element) const;
    // The inner text of a "t" element; empty for any other element.
    QStringView text(int element) const;

    // The first descendant (document order) with that name, or -1.
    int firstDescendant(int element, DocxName name) const;
    // The first child with that name, or -1.
    int firstChild(int element, DocxName name) const;
    // The "val" attribute of the first descendant with that name.
    std::optional<QStringView> descendantValue(int element, DocxName name) const;

private:
    struct Element
    {
        qint32 parent = -1;
        qint32 end = 0;
        // Index of the first attribute; the next element's is one past the last.
        qint32 attributes = 0;
        // "t" elements: index into _texts, otherwise -1.
        qint32 text = -1;
        DocxName name = DocxName::other;
    };
    struct Attribute
    {
        qint32 offset = 0;
        qint32 length = 0;
        DocxAttributeName name = DocxAttributeName::other;
        bool prefixed = false;
    };
    struct Span
    {
        qint32 offset = 0;
        qint32 length = 0;
    };

    // Indices are stored as 32-bit numbers to keep the tables small; every
    // index handed in comes from this document and is never negative.
    template <typename Table>
    static auto at(Table &table, qint32 index) -> decltype(table[0])
    {
        Q_ASSERT(index >= 0);
        return table[static_cast<std::size_t>(index)];
    }

    QStringView view(qint32 offset, qint32 length) const { return QStringView(_pool).mid(offset, length); }
    int attributeEnd(int element) const;

    std::vector<Element> _elements;
    std::vector<Attribute> _attributes;
    std::vector<Span> _texts;
    // Attribute values and texts, one after another.
    QString _pool;
};

} // namespace zembra
