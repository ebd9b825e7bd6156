/*
 * Unpacks parts of a DOCX archive held in memory, within size limits, and reads styles, numbering,
 * links and paragraph properties from their XML. The reader opens the archive in its constructor
 * and keeps a running total of what readEntry() unpacks, so the total limit spans the life of one
 * reader. The detail functions work on element indexes, where a subtree ends before end(e) and a
 * negative index means no element. Numbering is resolved into a table first, which
 * docxParagraphList() then consults. Archive faults throw FormatError, while absent XML or values
 * give empty results.
 */
#include "data/exchange/docx_package_reader.h"

#include "data/exchange/manuscript_import.h"
#include "data/util/ecma_whitespace.h"
#include "data/util/errors.h"

#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <zip.h>

namespace zembra {

namespace {

// Never returns, so callers must first release their libzip handles and copy any error text they
// need.
[[noreturn]] void archiveError(const QString &reason)
{
    throw FormatError(QStringLiteral("The DOCX archive could not be read: ") + reason);
}

QString zipErrorText(zip_error_t *error)
{
    return QString::fromUtf8(zip_error_strerror(error));
}

// Needs four readable bytes at p. They are widened before the shift, so the top byte cannot run
// into a sign bit. The bytes 50 4B 05 06 read as 0x06054b50.
quint32 readLe32(const unsigned char *p)
{
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}

quint64 readLe64(const unsigned char *p)
{
    return quint64(readLe32(p)) | quint64(readLe32(p + 4)) << 32;
}

// The number of entries the archive's end record declares, read before the
// ZIP library builds its directory, so that an archive of millions of tiny
// entries is refused before anything is allocated for them. None when there
// is no end record (the library then reports the archive as unreadable).
std::optional<quint64> declaredEntryCount(const QByteArray &bytes)
{
    const auto *data = reinterpret_cast<const unsigned char *>(bytes.constData());
    const qsizetype size = bytes.size();
    const qsizetype endRecord = 22;
    if (size < endRecord)
        return std::nullopt;
    // The end record sits at the very end, before a comment of up to 65535 bytes.
    const qsizetype lowest = std::max<qsizetype>(0, size - endRecord - 0xFFFF);
    // Searched backwards, so the signature nearest the end wins, over at most 65536 positions.
    for (qsizetype at = size - endRecord; at >= lowest; --at) {
        if (readLe32(data + at) != 0x06054b50)
            continue;
        // A two-byte little-endian count: the bytes 03 01 give 259.
        const quint64 count = quint64(data[at + 10]) | quint64(data[at + 11]) << 8;
        // A ZIP64 archive keeps the real count in its own end record, found
        // through the locator right before this one.
        if (count == 0xFFFF && at >= 20 && readLe32(data + at - 20) == 0x07064b50) {
            const quint64 offset = readLe64(data + at - 20 + 8);
            if (offset <= quint64(size) - 56 && readLe32(data + offset) == 0x06064b50)
                return readLe64(data + offset + 32);
        }
        return count;
    }
    return std::nullopt;
}

// Rounds down to whole mebibytes: 1572864 bytes show as "1 MiB".
QString mebibytes(qint64 bytes)
{
    return QString::number(bytes / (1024 * 1024)) + QStringLiteral(" MiB");
}

} // namespace

// The destructor does not run when a constructor throws, so the failing paths here release what
// they have opened themselves.
DocxPackageReader::DocxPackageReader(const QByteArray &bytes, const DocxPackageLimits &limits)
    : _bytes(bytes), _limits(limits)
{
    // The ZIP library takes no bytes at all for an archive without entries.
    if (_bytes.isEmpty())
        archiveError(QStringLiteral("the file is empty"));
    const std::optional<quint64> declared = declaredEntryCount(_bytes);
    if (declared && *declared > quint64(_limits.maxEntries))
        archiveError(QStringLiteral("it has more than %1 entries").arg(_limits.maxEntries));

    zip_error_t error;
    zip_error_init(&error);
    // With 0 as the free flag libzip neither copies nor frees the buffer, so the data behind
    // _bytes must stay in place until the archive is discarded.
    zip_source_t *source = zip_source_buffer_create(_bytes.constData(), zip_uint64_t(_bytes.size()), 0, &error);
    if (!source) {
        const QString text = zipErrorText(&error);
        zip_error_fini(&error);
        archiveError(text);
    }
    _archive = zip_open_from_source(source, ZIP_RDONLY, &error);
    if (!_archive) {
        // A failed open leaves the source with the caller. After a successful one the archive owns
        // it, and freeing it here would free it twice.
        zip_source_free(source);
        const QString text = zipErrorText(&error);
        zip_error_fini(&error);
        archiveError(text);
    }
    zip_error_fini(&error);

    // The same limit again, now against the directory the library has built instead of the number
    // the end record declares.
    if (zip_get_num_entries(_archive, 0) > _limits.maxEntries) {
        zip_discard(_archive);
        _archive = nullptr;
        archiveError(QStringLiteral("it has more than %1 entries").arg(_limits.maxEntries));
    }
}

// Discarding closes the archive without writing. It happens before the members are destroyed,
// while the buffer the archive reads from still exists.
DocxPackageReader::~DocxPackageReader()
{
    if (_archive)
        zip_discard(_archive);
}

// Gives none for a name the archive does not hold, so a caller can treat a part as optional; an
// encrypted, unreadable or oversized entry throws. A completed entry is added to _unpacked, and
// reading it a second time counts it again.
std::optional<QByteArray> DocxPackageReader::readEntry(const QString &name)
{
    // Raw names, compared byte for byte and case-sensitively.
    const QByteArray rawName = name.toUtf8();
    const zip_int64_t index = zip_name_locate(_archive, rawName.constData(), ZIP_FL_ENC_RAW);
    if (index < 0)
        return std::nullopt;

    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(_archive, zip_uint64_t(index), 0, &stat) != 0)
        archiveError(zipErrorText(zip_get_error(_archive)));
    if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE)
        archiveError(QStringLiteral("the entry %1 is encrypted").arg(name));

    zip_file_t *file = zip_fopen_index(_archive, zip_uint64_t(index), 0);
    if (!file)
        archiveError(zipErrorText(zip_get_error(_archive)));

    QByteArray content;
    constexpr qint64 chunk = 256 * 1024;
    // The limits are tested on the bytes really unpacked, after each read. With a part limit of 1
    // MiB four full chunks pass, because equality is allowed, and one byte more ends the read.
    while (true) {
        // Never more than one chunk past the limit, whatever the entry claims.
        const qsizetype at = content.size();
        content.resize(at + chunk);
        const zip_int64_t read = zip_fread(file, content.data() + at, zip_uint64_t(chunk));
        if (read < 0) {
            // Copied before zip_fclose(), which frees the error along with the file.
            const QString text = zipErrorText(zip_file_get_error(file));
            zip_fclose(file);
            archiveError(text);
        }
        content.resize(at + qsizetype(read));
        if (content.size() > _limits.maxPartBytes) {
            zip_fclose(file);
            archiveError(QStringLiteral("the entry %1 unpacks to more than %2")
                             .arg(name, mebibytes(_limits.maxPartBytes)));
        }
        if (_unpacked + content.size() > _limits.maxTotalBytes) {
            zip_fclose(file);
            archiveError(QStringLiteral("its parts unpack to more than %1 in total")
                             .arg(mebibytes(_limits.maxTotalBytes)));
        }
        if (read == 0)
            break;
    }
    zip_fclose(file);
    _unpacked += content.size();
    // Gives back the spare room left by growing the array a whole chunk at a time.
    content.squeeze();
    return content;
}

// The style's own heading level wins over the base's. The flags can only be gained along a chain:
// a style based on a quote style is a quote too and cannot switch that off. basedOn remains the
// style's own link.
DocxStyleInfo DocxStyleInfo::inherit(const DocxStyleInfo &base) const
{
    DocxStyleInfo result;
    result.basedOn = basedOn;
    result.headingLevel = headingLevel ? headingLevel : base.headingLevel;
    result.isTitle = isTitle || base.isTitle;
    result.isQuote = isQuote || base.isQuote;
    return result;
}

namespace detail {

// Takes surrounding white space and one sign, then ASCII digits alone: " 7 " gives 7 and "-3"
// gives -3, while "+", "1.5" and "3000000000", which overflows an int, give none.
std::optional<int> docxInteger(std::optional<QStringView> text)
{
    if (!text)
        return std::nullopt;
    const QStringView trimmed = text->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    qsizetype i = 0;
    if (trimmed[0] == u'+' || trimmed[0] == u'-')
        ++i;
    if (i == trimmed.size())
        return std::nullopt;
    for (qsizetype k = i; k < trimmed.size(); ++k) {
        if (trimmed[k] < u'0' || trimmed[k] > u'9')
            return std::nullopt;
    }
    bool ok = false;
    const int value = trimmed.toInt(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

// A part that is absent, empty or not strict UTF-8 gives none, and the parser's error text is
// dropped, so callers cannot tell these cases apart. Archive faults still throw from readEntry().
std::optional<DocxXmlDocument> docxPartXml(DocxPackageReader &package, const QString &name)
{
    const std::optional<QByteArray> bytes = package.readEntry(name);
    if (!bytes || bytes->isEmpty() || !isStrictUtf8(*bytes))
        return std::nullopt;
    QString error;
    return DocxXmlDocument::parse(*bytes, error);
}

// Takes null for a document without relationships. An entry lacking its id or its target is left
// out.
DocxHyperlinkTargets docxHyperlinkTargets(const DocxXmlDocument *relationships)
{
    DocxHyperlinkTargets targets;
    if (!relationships)
        return targets;
    for (int e = 0; e < relationships->size(); ++e) {
        if (relationships->name(e) != DocxName::relationship)
            continue;
        const auto id = relationships->plainAttribute(e, DocxAttributeName::relationshipId);
        const auto target = relationships->plainAttribute(e, DocxAttributeName::target);
        if (id && target)
            targets.insert(id->toString(), target->toString());
    }
    return targets;
}

DocxStyles docxStyles(const DocxXmlDocument *styles)
{
    DocxStyles resolved;
    if (!styles)
        return resolved;

    // Searched for anywhere in the key, with or without a space: "heading 2" and "заголовок2" both
    // give 2.
    static const QRegularExpression headingName = ecma::regex(
        u"(?:heading|заголовок)\\s*([1-9])", QRegularExpression::CaseInsensitiveOption);

    DocxStyles stored;
    QStringList order; // ids in the order first stored
    for (int e = 0; e < styles->size(); ++e) {
        if (styles->name(e) != DocxName::style)
            continue;
        const auto type = styles->attribute(e, DocxAttributeName::type);
        // A style that names no type counts as a paragraph style.
        if (type && *type != u"paragraph")
            continue;
        const auto styleId = styles->attribute(e, DocxAttributeName::styleId);
        if (!styleId)
            continue;
        // Id and name are joined in lower case, so that either can identify the style: id
        // "Heading1" with name "heading 1" gives "heading1 heading 1".
        const QString key = styleId->toString().toLower() + u' '
            + styles->descendantValue(e, DocxName::name).value_or(QStringView()).toString().toLower();

        DocxStyleInfo style;
        const std::optional<int> outline = docxInteger(styles->descendantValue(e, DocxName::outlineLvl));
        // The outline level is counted from 0, so 0 becomes heading level 1 and 8 becomes 9. It
        // takes precedence over the name, which is tried when the level is absent, unreadable or
        // above 8.
        if (outline && *outline <= 8) {
            style.headingLevel = *outline + 1;
        } else {
            const QRegularExpressionMatch match = headingName.match(key);
            if (match.hasMatch())
                style.headingLevel = match.capturedView(1).toInt();
        }
        if (const auto base = styles->descendantValue(e, DocxName::basedOn))
            style.basedOn = base->toString();
        // "title" must be a whole word, so that "subtitle" does not count; the Russian word and
        // the quote words below match inside longer ones, as in "intensequote".
        style.isTitle = key.split(u' ').contains(QStringLiteral("title")) || key.contains(u"название");
        style.isQuote = key.contains(u"quote") || key.contains(u"цитат");

        const QString id = styleId->toString();
        // A repeated id replaces the earlier style but keeps its place in the order.
        if (!stored.contains(id))
            order.append(id);
        stored.insert(id, style);
    }

    // Resolve along each chain of bases without recursion: walk up to a style
    // already resolved, a base that is not stored or a cycle, then fold back
    // down. A style met again on the path keeps only its own values.
    for (const QString &first : order) {
        // Already resolved as part of an earlier style's chain.
        if (resolved.contains(first))
            continue;
        QStringList path{first};
        QSet<QString> onPath{first};
        std::optional<DocxStyleInfo> below; // the resolved base of the last one on the path
        while (true) {
            const DocxStyleInfo &current = stored[path.last()];
            if (!current.basedOn || !stored.contains(*current.basedOn) || onPath.contains(*current.basedOn))
                break;
            if (const auto found = resolved.constFind(*current.basedOn); found != resolved.constEnd()) {
                below = *found;
                break;
            }
            onPath.insert(*current.basedOn);
            path.append(*current.basedOn);
        }
        // Goes from the far end of the path back to the first style. If C is based on B and B on
        // A, the path is C, B, A: A keeps its own values, B inherits from A, C from that result.
        // If A and B are based on each other and A comes first, the path is A, B: B keeps its own
        // values and A inherits them.
        for (qsizetype i = path.size() - 1; i >= 0; --i) {
            const DocxStyleInfo &own = stored[path[i]];
            const DocxStyleInfo result = below ? own.inherit(*below) : own;
            resolved.insert(path[i], result);
            below = result;
        }
    }
    return resolved;
}

// Runs in two passes, abstract definitions first, so that an instance finds its definition
// wherever the two stand in the part.
DocxNumbering docxNumbering(const DocxXmlDocument *numbering)
{
    DocxNumbering instances;
    if (!numbering)
        return instances;

    QHash<QString, std::map<int, DocxListLevel>> abstracts;
    for (int e = 0; e < numbering->size(); ++e) {
        if (numbering->name(e) != DocxName::abstractNum)
            continue;
        const auto abstractId = numbering->attribute(e, DocxAttributeName::abstractNumId);
        if (!abstractId)
            continue;
        std::map<int, DocxListLevel> levels;
        // Stepping to end(level) visits direct children and skips what is inside them.
        for (int level = e + 1; level < numbering->end(e); level = numbering->end(level)) {
            if (numbering->name(level) != DocxName::lvl)
                continue;
            const auto ilvl = docxInteger(numbering->attribute(level, DocxAttributeName::ilvl));
            if (!ilvl)
                continue;
            DocxListLevel listLevel;
            const auto format = numbering->descendantValue(level, DocxName::numFmt);
            // A level without a format counts as decimal, and any format but "bullet" makes it an
            // ordered list.
            listLevel.ordered = format.value_or(u"decimal") != u"bullet";
            listLevel.start = docxInteger(numbering->descendantValue(level, DocxName::start)).value_or(1);
            levels[*ilvl] = listLevel;
        }
        abstracts.insert(abstractId->toString(), std::move(levels));
    }

    for (int e = 0; e < numbering->size(); ++e) {
        if (numbering->name(e) != DocxName::num)
            continue;
        const auto numId = numbering->attribute(e, DocxAttributeName::numId);
        const auto abstractId = numbering->descendantValue(e, DocxName::abstractNumId);
        if (!numId || !abstractId)
            continue;
        // A copy, so that an override changes this instance alone: with a defined start of 1 and
        // an override of 5, this list starts at 5 and others on the same definition still at 1. An
        // unknown definition gives no levels.
        std::map<int, DocxListLevel> levels = abstracts.value(abstractId->toString());
        for (int child = e + 1; child < numbering->end(e); child = numbering->end(child)) {
            if (numbering->name(child) != DocxName::lvlOverride)
                continue;
            const auto ilvl = docxInteger(numbering->attribute(child, DocxAttributeName::ilvl));
            const auto start = docxInteger(numbering->descendantValue(child, DocxName::startOverride));
            if (!ilvl || !start)
                continue;
            // An override for a level that the definition lacks is ignored.
            const auto level = levels.find(*ilvl);
            if (level != levels.end())
                level->second.start = *start;
        }
        instances.insert(numId->toString(), std::move(levels));
    }
    return instances;
}

// Lists paragraphs and tables in document order without entering them, so paragraphs in table
// cells are not listed. If the body holds a wrapper at index 2 with a paragraph at 3 that ends at
// 5 and a table at 5, the result is 3 and 5.
std::vector<int> docxDocumentBlocks(const DocxXmlDocument &xml, int body)
{
    std::vector<int> blocks;
    if (body < 0)
        return blocks;
    int e = body + 1;
    const int last = xml.end(body);
    while (e < last) {
        const DocxName name = xml.name(e);
        if (name == DocxName::p || name == DocxName::tbl) {
            blocks.push_back(e);
            e = xml.end(e);
        } else {
            ++e; // look inside any other element
        }
    }
    return blocks;
}

// Gives a list only if the paragraph names an instance and that instance defines the level;
// otherwise the paragraph is treated as not in a list.
std::optional<DocxListReference> docxParagraphList(const DocxXmlDocument &xml, int paragraph,
                                                   const DocxNumbering &numbering)
{
    const int properties = xml.firstChild(paragraph, DocxName::pPr);
    if (properties < 0)
        return std::nullopt;
    const int numPr = xml.firstDescendant(properties, DocxName::numPr);
    if (numPr < 0)
        return std::nullopt;
    const auto numId = xml.descendantValue(numPr, DocxName::numId);
    if (!numId)
        return std::nullopt;
    const auto ilvl = xml.descendantValue(numPr, DocxName::ilvl);
    // An absent or unreadable level means the top one, 0.
    const int level = ilvl ? docxInteger(ilvl).value_or(0) : 0;
    const auto instance = numbering.constFind(numId->toString());
    if (instance == numbering.constEnd())
        return std::nullopt;
    const auto listLevel = instance->find(level);
    if (listLevel == instance->end())
        return std::nullopt;
    // The lookup used the level as written; clamping to 0 to 8 affects only the level handed back.
    return DocxListReference{numId->toString(), std::clamp(level, 0, 8), listLevel->second};
}

// Lets a caller pass on the negative index of a failed search without testing it first.
std::optional<QStringView> docxAttribute(const DocxXmlDocument &xml, int element, DocxAttributeName name)
{
    if (element < 0)
        return std::nullopt;
    return xml.attribute(element, name);
}

std::optional<QStringView> docxDescendantValue(const DocxXmlDocument &xml, int element, DocxName name)
{
    if (element < 0)
        return std::nullopt;
    return xml.descendantValue(element, name);
}

// The element's presence alone switches the property on. Only the values 0, false, off and no, in
// any letter case, switch it off.
bool docxBooleanProperty(const DocxXmlDocument &xml, int properties, DocxName name)
{
    if (properties < 0)
        return false;
    const int property = xml.firstDescendant(properties, name);
    if (property < 0)
        return false;
    const auto value = xml.attribute(property, DocxAttributeName::val);
    if (!value)
        return true;
    const QString lower = value->toString().toLower();
    return lower != u"0" && lower != u"false" && lower != u"off" && lower != u"no";
}

// Accepts exactly six hex digits and returns them in one form: "1f4e79" becomes "#1F4E79", while
// "auto" or a three-digit value gives none.
std::optional<QString> docxRunHexProperty(const DocxXmlDocument &xml, int properties, DocxName name,
                                          DocxAttributeName attribute)
{
    if (properties < 0)
        return std::nullopt;
    const int element = xml.firstDescendant(properties, name);
    if (element < 0)
        return std::nullopt;
    const auto value = xml.attribute(element, attribute);
    if (!value || value->size() != 6)
        return std::nullopt;
    for (QChar c : *value) {
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F')))
            return std::nullopt;
    }
    return u'#' + value->toString().toUpper();
}

// The id is returned as written, the same spelling that docxStyles() uses for its keys.
std::optional<QString> docxParagraphStyle(const DocxXmlDocument &xml, int paragraph)
{
    const auto value = xml.descendantValue(paragraph, DocxName::pStyle);
    if (!value)
        return std::nullopt;
    return value->toString();
}

// Both spellings of a side are accepted, "start" like "left" and "end" like "right". An unknown
// value gives none, so the caller can tell it from an explicit left.
std::optional<ManuscriptTextAlignment> docxParagraphAlignment(const DocxXmlDocument &xml, int paragraph)
{
    const auto value = xml.descendantValue(paragraph, DocxName::jc);
    if (!value)
        return std::nullopt;
    const QString lower = value->toString().toLower();
    if (lower == u"left" || lower == u"start")
        return ManuscriptTextAlignment::left;
    if (lower == u"center")
        return ManuscriptTextAlignment::center;
    if (lower == u"right" || lower == u"end")
        return ManuscriptTextAlignment::right;
    if (lower == u"both" || lower == u"distribute")
        return ManuscriptTextAlignment::justify;
    return std::nullopt;
}

// Walks the whole subtree, so text nested in runs or links is included in document order.
QString docxParagraphPlainText(const DocxXmlDocument &xml, int element)
{
    QString text;
    for (int e = element + 1, last = xml.end(element); e < last; ++e) {
        switch (xml.name(e)) {
        case DocxName::t:
            text += xml.text(e);
            break;
        case DocxName::tab:
            text += u'\t';
            break;
        case DocxName::br:
            // A page break adds nothing to the text; a break of another type, or with none given,
            // becomes a line feed.
            if (xml.attribute(e, DocxAttributeName::type).value_or(QStringView()) != u"page")
                text += u'\n';
            break;
        default:
            break;
        }
    }
    return text;
}

} // namespace detail
} // namespace zembra
