/*
 * Turns the bytes of one XML part into flat tables in a single pass over the parser's events, then
 * answers queries by walking index ranges. Element and attribute records and text spans go into
 * vectors, while the characters they refer to share one pool string, addressed by offset and
 * length. A stack of open elements supplies the parent of a new record and, on closing, the end of
 * its subtree. Names become enum values through sorted tables, so queries compare small numbers. A
 * failure during parsing yields a reason and no document, so queries only meet finished tables.
 */
#include "data/exchange/docx_xml_document.h"

#include <QLatin1String>
#include <QXmlStreamReader>
#include <algorithm>
#include <array>
#include <limits>
#include <utility>

namespace zembra {

namespace {

// Sorted by name (ordinal UTF-16 order), for binary search without allocating.
constexpr std::array<std::pair<const char *, DocxName>, 37> elementNames{{
    {"Relationship", DocxName::relationship},
    {"abstractNum", DocxName::abstractNum},
    {"abstractNumId", DocxName::abstractNumId},
    {"b", DocxName::b},
    {"basedOn", DocxName::basedOn},
    {"body", DocxName::body},
    {"br", DocxName::br},
    {"color", DocxName::color},
    {"hyperlink", DocxName::hyperlink},
    {"i", DocxName::i},
    {"ilvl", DocxName::ilvl},
    {"jc", DocxName::jc},
    {"lvl", DocxName::lvl},
    {"lvlOverride", DocxName::lvlOverride},
    {"name", DocxName::name},
    {"num", DocxName::num},
    {"numFmt", DocxName::numFmt},
    {"numId", DocxName::numId},
    {"numPr", DocxName::numPr},
    {"outlineLvl", DocxName::outlineLvl},
    {"p", DocxName::p},
    {"pPr", DocxName::pPr},
    {"pStyle", DocxName::pStyle},
    {"pageBreakBefore", DocxName::pageBreakBefore},
    {"r", DocxName::r},
    {"rFonts", DocxName::rFonts},
    {"rPr", DocxName::rPr},
    {"shd", DocxName::shd},
    {"start", DocxName::start},
    {"startOverride", DocxName::startOverride},
    {"strike", DocxName::strike},
    {"style", DocxName::style},
    {"t", DocxName::t},
    {"tab", DocxName::tab},
    {"tbl", DocxName::tbl},
    {"tc", DocxName::tc},
    {"tr", DocxName::tr},
}};

// Ordinal order too: capitals come before small letters, so "Id" and "Target" lead, and "Id" and
// "id" are different entries. A new name has to go into its sorted place, otherwise lookup may
// miss it.
constexpr std::array<std::pair<const char *, DocxAttributeName>, 10> attributeNames{{
    {"Id", DocxAttributeName::relationshipId},
    {"Target", DocxAttributeName::target},
    {"abstractNumId", DocxAttributeName::abstractNumId},
    {"fill", DocxAttributeName::fill},
    {"id", DocxAttributeName::id},
    {"ilvl", DocxAttributeName::ilvl},
    {"numId", DocxAttributeName::numId},
    {"styleId", DocxAttributeName::styleId},
    {"type", DocxAttributeName::type},
    {"val", DocxAttributeName::val},
}};

// Binary search that answers other for an unlisted name. For "bold" the search stops at "br", the
// first entry not below it; the two differ, so the result is other.
template<typename Value, std::size_t N>
Value lookup(const std::array<std::pair<const char *, Value>, N> &table, QStringView name)
{
    // Compared from the key's side: a key greater than the entry means the entry sorts before it,
    // which is the less-than that lower_bound expects.
    const auto it = std::lower_bound(table.begin(), table.end(), name, [](const auto &entry, QStringView key) {
        return QStringView(key).compare(QLatin1String(entry.first)) > 0;
    });
    // lower_bound finds only the first entry not below the name, so equality still has to be
    // tested.
    if (it != table.end() && name.compare(QLatin1String(it->first)) == 0)
        return it->second;
    return Value::other;
}

// A declared encoding other than UTF-8 would make the parser re-decode bytes
// that are already known to be UTF-8. Such a declaration is dropped.
QByteArray withoutForeignEncoding(const QByteArray &utf8)
{
    if (!utf8.startsWith("<?xml"))
        return utf8;
    // An unclosed declaration is left as it is, for the parser to report.
    const qsizetype close = utf8.indexOf("?>");
    if (close < 0)
        return utf8;
    const QByteArray declaration = utf8.left(close).toLower();
    const qsizetype encoding = declaration.indexOf("encoding");
    if (encoding < 0)
        return utf8;
    // Skips the 8 letters of "encoding" and looks only at what follows inside the declaration.
    // With encoding="UTF-8" the bytes come back untouched; with encoding="UTF-16" a plain
    // declaration takes the place of the old one.
    const QByteArray rest = declaration.mid(encoding + 8);
    if (rest.contains("utf-8") || rest.contains("utf8"))
        return utf8;
    return QByteArray("<?xml version=\"1.0\"?>") + utf8.mid(close + 2);
}

} // namespace

std::optional<DocxXmlDocument> DocxXmlDocument::parse(const QByteArray &utf8, QString &error,
                                                      const DocxXmlLimits &limits, bool *tooLarge)
{
    if (tooLarge)
        *tooLarge = false;
    // Unlike fail below, this also sets tooLarge, so a caller can tell a limit from malformed
    // input.
    auto overLimit = [&](const QString &reason) {
        if (tooLarge)
            *tooLarge = true;
        error = reason;
        return std::nullopt;
    };
    // Offsets are 32-bit; the package reader caps parts far below this.
    if (utf8.size() >= std::numeric_limits<qint32>::max() / 2)
        return overLimit(QStringLiteral("the part is too large"));
    DocxXmlDocument document;
    QXmlStreamReader reader(withoutForeignEncoding(utf8));
    // Names are matched by their local part whatever prefix they carry, and a
    // prefix without a declaration is no reason to refuse a part.
    reader.setNamespaceProcessing(false);

    // Indices of the elements not yet closed, outermost first; the last one is the parent of the
    // next element.
    std::vector<qint32> open;
    qint32 collecting = -1; // the "t" element whose text is being read
    QString text;
    auto fail = [&](const QString &reason) {
        error = reason;
        return std::nullopt;
    };

    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::DTD:
            // Refused before anything it declares could be expanded.
            return fail(QStringLiteral("a document type declaration (DTD) is not allowed"));
        // Predefined entities such as &amp; arrive as ordinary characters; this event stands for a
        // reference the parser could not resolve.
        case QXmlStreamReader::EntityReference:
            return fail(QStringLiteral("entity references are not allowed"));
        case QXmlStreamReader::StartElement: {
            // Tested before the push: with a limit of 256, 256 elements may be open at once and
            // the 257th is refused.
            if (qsizetype(open.size()) >= limits.maxDepth)
                return overLimit(QStringLiteral("elements are nested more than %1 deep").arg(limits.maxDepth));
            if (qsizetype(document._elements.size()) >= limits.maxElements)
                return overLimit(QStringLiteral("the part has more than %1 elements").arg(limits.maxElements));
            // Text still being collected is not in the pool yet, so both sizes count.
            if (document._pool.size() + text.size() > limits.maxCharacters)
                return overLimit(QStringLiteral("the part holds more than %1 characters").arg(limits.maxCharacters));
            Element element;
            element.parent = open.empty() ? -1 : open.back();
            element.name = lookup(elementNames, reader.name());
            // Set even when no attribute is kept, because attributeEnd reads the next element's
            // start as the end of this one's range.
            element.attributes = qint32(document._attributes.size());
            const QXmlStreamAttributes attributes = reader.attributes();
            for (const QXmlStreamAttribute &attribute : attributes) {
                const QStringView local = attribute.name();
                const DocxAttributeName name = lookup(attributeNames, local);
                // rFonts keeps its unlisted attributes as other, so that attributeValues can
                // return them; elsewhere they are dropped.
                if (name == DocxAttributeName::other && element.name != DocxName::rFonts)
                    continue;
                const QStringView value = attribute.value();
                Attribute stored;
                stored.name = name;
                // A prefix makes the qualified name longer: "r:id" has 4 characters against 2 for
                // "id".
                stored.prefixed = attribute.qualifiedName().size() != local.size();
                // The offset has to be taken before the value is appended, since it is the pool's
                // size at that moment.
                stored.offset = qint32(document._pool.size());
                stored.length = qint32(value.size());
                document._pool += value;
                document._attributes.push_back(stored);
            }
            const qint32 index = qint32(document._elements.size());
            document._elements.push_back(element);
            // A "t" inside an open "t" starts no text of its own: its characters join the outer
            // one and its index stays -1.
            if (element.name == DocxName::t && collecting < 0) {
                collecting = index;
                text.clear();
            }
            open.push_back(index);
            break;
        }
        case QXmlStreamReader::EndElement: {
            // The parser reports an end only for an element it has started, so the stack is not
            // empty here.
            const qint32 index = open.back();
            open.pop_back();
            // All descendants are stored by now, so the count is one past the last. For p(r(t)) at
            // 0, 1 and 2, all three get end 3, the index of whatever follows.
            at(document._elements, index).end = qint32(document._elements.size());
            if (index == collecting) {
                at(document._elements, index).text = qint32(document._texts.size());
                document._texts.push_back(Span{qint32(document._pool.size()), qint32(text.size())});
                document._pool += text;
                collecting = -1;
            }
            break;
        }
        // One text can arrive in several pieces, so they are joined, and the limit is tested after
        // each one. Characters outside a "t" are ignored.
        case QXmlStreamReader::Characters:
            if (collecting >= 0) {
                text += reader.text();
                if (document._pool.size() + text.size() > limits.maxCharacters)
                    return overLimit(
                        QStringLiteral("the part holds more than %1 characters").arg(limits.maxCharacters));
            }
            break;
        default:
            break;
        }
    }
    // The loop also ends on a parse error, so this has to be asked before the document is
    // accepted.
    if (reader.hasError()) {
        return fail(QStringLiteral("%1 (line %2, column %3)")
                        .arg(reader.errorString())
                        .arg(reader.lineNumber())
                        .arg(reader.columnNumber()));
    }
    if (document._elements.empty())
        return fail(QStringLiteral("the part has no root element"));
    document._elements.shrink_to_fit();
    document._attributes.shrink_to_fit();
    document._texts.shrink_to_fit();
    document._pool.squeeze();
    return document;
}

// Attributes lie in element order, so the range ends where the next element's begins; the last
// element's runs to the end of the table.
int DocxXmlDocument::attributeEnd(int element) const
{
    return element + 1 < size() ? at(_elements, element + 1).attributes : int(_attributes.size());
}

// Prefixes are ignored. The view points into _pool and is valid only while this document lives.
std::optional<QStringView> DocxXmlDocument::attribute(int element, DocxAttributeName name) const
{
    for (int a = at(_elements, element).attributes, last = attributeEnd(element); a < last; ++a) {
        if (at(_attributes, a).name == name)
            return view(at(_attributes, a).offset, at(_attributes, a).length);
    }
    return std::nullopt;
}

// Given w:Id="a" Id="b", this answers "b", where attribute would answer "a".
std::optional<QStringView> DocxXmlDocument::plainAttribute(int element, DocxAttributeName name) const
{
    for (int a = at(_elements, element).attributes, last = attributeEnd(element); a < last; ++a) {
        if (at(_attributes, a).name == name && !at(_attributes, a).prefixed)
            return view(at(_attributes, a).offset, at(_attributes, a).length);
    }
    return std::nullopt;
}

std::vector<QStringView> DocxXmlDocument::attributeValues(int element) const
{
    std::vector<QStringView> values;
    for (int a = at(_elements, element).attributes, last = attributeEnd(element); a < last; ++a)
        values.push_back(view(at(_attributes, a).offset, at(_attributes, a).length));
    return values;
}

QStringView DocxXmlDocument::text(int element) const
{
    // -1 marks an element that is no "t", or a "t" nested in another.
    const qint32 index = at(_elements, element).text;
    if (index < 0)
        return {};
    return view(at(_texts, index).offset, at(_texts, index).length);
}

int DocxXmlDocument::firstDescendant(int element, DocxName name) const
{
    // The element itself is not tested; the scan covers its whole subtree, whatever the depth.
    for (int e = element + 1, last = end(element); e < last; ++e) {
        if (at(_elements, e).name == name)
            return e;
    }
    return -1;
}

int DocxXmlDocument::firstChild(int element, DocxName name) const
{
    // Jumping to end(e) skips the child's subtree and lands on its next sibling. With children at
    // 1 (end 3) and 3, only 1 and 3 are tested.
    for (int e = element + 1, last = end(element); e < last; e = end(e)) {
        if (at(_elements, e).name == name)
            return e;
    }
    return -1;
}

std::optional<QStringView> DocxXmlDocument::descendantValue(int element, DocxName name) const
{
    // Only the first match counts: if it has no "val", the answer is none even when a later one
    // has it.
    const int found = firstDescendant(element, name);
    if (found < 0)
        return std::nullopt;
    return attribute(found, DocxAttributeName::val);
}

} // namespace zembra
