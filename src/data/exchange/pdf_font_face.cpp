/*
 * Reads a font file's metrics and character map once, then turns a set of used glyphs into the
 * five PDF objects that embed the font. The constructor fills the members, and the const methods
 * only read them. Glyph ids tie everything together: page codes, widths, the text map and the
 * embedded program all use the ids of the full font, so the subset must not renumber them.
 * HarfBuzz does the parsing and subsetting over the stored bytes. A separate static function
 * assembles a font file from single tables, for a source that offers no whole file.
 */
#include "data/exchange/pdf_font_face.h"

#include "data/exchange/pdf_syntax.h"
#include "data/util/errors.h"

#include <QString>

#include <hb-ot.h>
#include <hb-subset.h>
#include <hb.h>

#include <algorithm>
#include <array>
#include <memory>

namespace zembra {

namespace {

using namespace pdfsyntax;

// Takes the destroy function as a template argument, so the deleter has no state. HarfBuzz objects
// are reference counted: destroying a handle gives up one reference, and the object lives on while
// another holder remains.
template<typename T, void (*Destroy)(T *)>
struct HbDeleter
{
    void operator()(T *object) const { Destroy(object); }
};
using HbBlob = std::unique_ptr<hb_blob_t, HbDeleter<hb_blob_t, hb_blob_destroy>>;
using HbFace = std::unique_ptr<hb_face_t, HbDeleter<hb_face_t, hb_face_destroy>>;
using HbFont = std::unique_ptr<hb_font_t, HbDeleter<hb_font_t, hb_font_destroy>>;
using HbSet = std::unique_ptr<hb_set_t, HbDeleter<hb_set_t, hb_set_destroy>>;
using HbSubsetInput = std::unique_ptr<hb_subset_input_t, HbDeleter<hb_subset_input_t, hb_subset_input_destroy>>;

// The face over bytes that outlive it.
HbFace faceOf(const QByteArray &bytes)
{
    // The blob points into the bytes without copying them, and no destroy callback is given. The
    // face takes its own reference to the blob, so this handle may go at the end of the function.
    HbBlob blob(hb_blob_create(bytes.constData(), uint(bytes.size()), HB_MEMORY_MODE_READONLY, nullptr, nullptr));
    return HbFace(hb_face_create(blob.get(), 0));
}

// Returns a copy, because the blob is released on return. A table the font does not have comes
// back empty, which callers detect by size.
QByteArray tableOf(hb_face_t *face, hb_tag_t tag)
{
    HbBlob blob(hb_face_reference_table(face, tag));
    unsigned int length = 0;
    const char *data = hb_blob_get_data(blob.get(), &length);
    return QByteArray(data, qsizetype(length));
}

// Reads a signed value: the bytes FF 38 give -200. Callers that need an unsigned field cast the
// result to quint16. A read past the end gives 0.
int bigEndian16(const QByteArray &table, qsizetype at)
{
    if (at + 2 > table.size())
        return 0;
    return int(qint16(quint16((quint8(table[at]) << 8) | quint8(table[at + 1]))));
}

QByteArray postScriptName(hb_face_t *face)
{
    // The length goes in as the buffer's size and comes back as the number of characters stored,
    // so a very long name is cut to fit. A font without this name yields length 0 and the fallback
    // below.
    char buffer[128];
    unsigned int length = sizeof buffer;
    hb_ot_name_get_utf8(face, HB_OT_NAME_ID_POSTSCRIPT_NAME, HB_LANGUAGE_INVALID, &length, buffer);
    QByteArray name;
    // A PDF name may hold only regular characters.
    for (unsigned int i = 0; i < length && buffer[i]; ++i) {
        // Bytes of non-ASCII characters fail this test whether char is signed or not, and so do
        // blanks and PDF delimiters: "Noto Sans(1)" becomes "NotoSans1".
        const char c = buffer[i];
        if (c > ' ' && c < 127 && !QByteArrayView("()<>[]{}/%#").contains(c))
            name += c;
    }
    return name.isEmpty() ? QByteArray("Font") : name;
}

// Writes the lowest `bytes` bytes of the value, most significant first; higher bits are dropped
// without notice.
void appendBigEndian(QByteArray &out, quint32 value, int bytes)
{
    for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8)
        out += char((value >> shift) & 0xFF);
}

// The sum of the table's big-endian 32-bit words, the last one padded with
// zeros, as a font file's table directory records it.
quint32 tableChecksum(const QByteArray &table)
{
    // Unsigned overflow is intended: the checksum is defined modulo 2^32.
    quint32 sum = 0;
    for (qsizetype at = 0; at < table.size(); at += 4) {
        quint32 word = 0;
        for (qsizetype byte = 0; byte < 4; ++byte)
            word = (word << 8) | (at + byte < table.size() ? quint8(table[at + byte]) : 0u);
        sum += word;
    }
    return sum;
}

} // namespace

// Assembles a TrueType file from the tables the callback returns for each four-byte tag. The
// answer is empty when a table needed for drawing glyphs is missing, so the caller has to test for
// that.
QByteArray PdfFontFace::trueTypeFromTables(const std::function<QByteArray(QByteArrayView tag)> &table)
{
    // In the order of their tags, as a font file lists them. The layout and
    // hinting tables are left out: a PDF viewer neither shapes nor hints.
    static constexpr std::array<const char *, 10> kTags = {"OS/2", "cmap", "glyf", "head", "hhea",
                                                          "hmtx", "loca", "maxp", "name", "post"};
    std::vector<std::pair<const char *, QByteArray>> tables;
    for (const char *tag : kTags) {
        // An empty answer means the table does not exist. It gets no directory entry, and the
        // count below covers only the tables kept.
        QByteArray bytes = table(QByteArrayView(tag, 4));
        if (!bytes.isEmpty())
            tables.emplace_back(tag, std::move(bytes));
    }
    // The other four tags, "OS/2", "cmap", "name" and "post", may be absent.
    for (const char *required : {"glyf", "head", "hhea", "hmtx", "loca", "maxp"}) {
        if (std::none_of(tables.begin(), tables.end(),
                         [required](const auto &entry) { return qstrcmp(entry.first, required) == 0; }))
            return {};
    }
    const auto count = quint32(tables.size());
    // Finds the largest power of two not above the count, for the directory's search fields. Ten
    // tables give power 8 and log2 3, so the fields hold 128, 3 and 32.
    quint32 power = 1;
    int log2 = 0;
    while (power * 2 <= count) {
        power *= 2;
        ++log2;
    }
    QByteArray file;
    appendBigEndian(file, 0x00010000, 4);
    appendBigEndian(file, count, 2);
    appendBigEndian(file, power * 16, 2);
    appendBigEndian(file, quint32(log2), 2);
    appendBigEndian(file, count * 16 - power * 16, 2);
    // Table data starts after the 12-byte header and one 16-byte record per table, at 172 for ten
    // tables.
    quint32 offset = 12 + 16 * count;
    for (const auto &[tag, bytes] : tables) {
        file.append(tag, 4);
        appendBigEndian(file, tableChecksum(bytes), 4);
        appendBigEndian(file, offset, 4);
        appendBigEndian(file, quint32(bytes.size()), 4);
        // The record holds the true length while the next offset is rounded up to a multiple of
        // four: a table of 54 bytes moves it by 56.
        offset += (quint32(bytes.size()) + 3) & ~3u;
    }
    for (const auto &entry : tables) {
        file += entry.second;
        // This padding must match the rounding used for the offsets. The outer remainder makes it
        // zero, not four, for a table that already ends on the boundary.
        file.append((4 - entry.second.size() % 4) % 4, '\0');
    }
    return file;
}

// Collects everything the PDF objects need except the glyph outlines, which are read again from
// m_bytes when a subset is made. Throws FormatError when the bytes do not give a usable font.
PdfFontFace::PdfFontFace(QByteArray bytes) : m_bytes(std::move(bytes))
{
    const HbFace face = faceOf(m_bytes);
    const unsigned int glyphs = hb_face_get_glyph_count(face.get());
    m_head = tableOf(face.get(), HB_TAG('h', 'e', 'a', 'd'));
    // A head table of 54 bytes covers every offset read from it below. At least one glyph is
    // required because objects() marks glyph 0 without a check.
    if (glyphs == 0 || m_head.size() < 54)
        throw FormatError(QStringLiteral("The PDF fonts could not be loaded."));
    // The lower bound keeps a damaged value of 0 from becoming a divisor in scaled().
    m_unitsPerEm = std::max(16, int(quint16(bigEndian16(m_head, 18))));
    // PDF measures glyphs in thousandths of the em: in a font of 2048 units, an advance of 1229
    // becomes 600. m_unitsPerEm has to be set before the first call.
    const auto scaled = [this](double units) { return int(std::lround(units * 1000 / m_unitsPerEm)); };
    // The four values lie side by side as xMin, yMin, xMax, yMax, the order in which /FontBBox
    // lists them.
    for (int corner = 0; corner < 4; ++corner)
        m_bbox[corner] = scaled(bigEndian16(m_head, 36 + 2 * corner));
    const QByteArray post = tableOf(face.get(), HB_TAG('p', 'o', 's', 't'));
    // The angle is a 16.16 fixed-point number: a signed whole part plus an unsigned fraction. FF
    // F3 80 00 reads as -13 + 0.5 = -12.5.
    if (post.size() >= 8)
        m_italicAngle = bigEndian16(post, 4) + double(quint16(bigEndian16(post, 6))) / 65536;
    m_postScriptName = postScriptName(face.get());

    const HbFont font(hb_font_create(face.get()));
    // With this scale HarfBuzz answers in font units, which is what scaled() expects.
    hb_font_set_scale(font.get(), m_unitsPerEm, m_unitsPerEm);
    hb_position_t position = 0;
    if (hb_ot_metrics_get_position(font.get(), HB_OT_METRICS_TAG_HORIZONTAL_ASCENDER, &position))
        m_ascent = scaled(position);
    if (hb_ot_metrics_get_position(font.get(), HB_OT_METRICS_TAG_HORIZONTAL_DESCENDER, &position))
        m_descent = scaled(position);
    // Falls back to the ascent, so the ascent must be read first.
    m_capHeight = hb_ot_metrics_get_position(font.get(), HB_OT_METRICS_TAG_CAP_HEIGHT, &position) ? scaled(position)
                                                                                                  : m_ascent;
    // One width per glyph, used or not; objects() also relies on this size as the font's glyph
    // count.
    m_widths.resize(glyphs);
    for (unsigned int glyph = 0; glyph < glyphs; ++glyph)
        m_widths[glyph] = scaled(hb_font_get_glyph_h_advance(font.get(), glyph));

    // The character each glyph stands for, the lowest one where several
    // share a glyph, so that copied and searched text reads as written.
    m_characters.assign(glyphs, 0);
    const HbSet characters(hb_set_create());
    hb_face_collect_unicodes(face.get(), characters.get());
    // Starting from the invalid value yields the smallest character first, then the rest in
    // ascending order. Together with the test for 0 below, the first character to claim a glyph
    // keeps it: if U+0020 and U+00A0 share one, it reads as U+0020.
    for (hb_codepoint_t character = HB_SET_VALUE_INVALID; hb_set_next(characters.get(), &character);) {
        hb_codepoint_t glyph = 0;
        if (hb_font_get_nominal_glyph(font.get(), character, &glyph) && glyph > 0 && glyph < glyphs
            && m_characters[glyph] == 0)
            m_characters[glyph] = char32_t(character);
    }
}

// Returns a font file reduced to the used glyphs. The face is opened anew over m_bytes for each
// call, and the result is copied out before the HarfBuzz objects are released.
QByteArray PdfFontFace::subsetProgram(const std::vector<bool> &used) const
{
    const HbFace face = faceOf(m_bytes);
    const HbSubsetInput input(hb_subset_input_create_or_fail());
    if (!input)
        throw StateError(QStringLiteral("The PDF could not be written."));
    // This set belongs to the input, as does the one for dropped tables, so neither is wrapped in
    // an HbSet; that would release it twice.
    hb_set_t *glyphs = hb_subset_input_glyph_set(input.get());
    for (size_t glyph = 0; glyph < used.size(); ++glyph) {
        if (used[glyph])
            hb_set_add(glyphs, hb_codepoint_t(glyph));
    }
    // Glyphs keep their ids; a PDF viewer needs no layout tables or hints.
    hb_subset_input_set_flags(input.get(), HB_SUBSET_FLAGS_RETAIN_GIDS | HB_SUBSET_FLAGS_NO_HINTING);
    hb_set_t *dropped = hb_subset_input_set(input.get(), HB_SUBSET_SETS_DROP_TABLE_TAG);
    for (const hb_tag_t tag : {HB_TAG('G', 'S', 'U', 'B'), HB_TAG('G', 'P', 'O', 'S'), HB_TAG('G', 'D', 'E', 'F'),
                               HB_TAG('k', 'e', 'r', 'n'), HB_TAG('S', 'T', 'A', 'T'), HB_TAG('M', 'V', 'A', 'R'),
                               HB_TAG('H', 'V', 'A', 'R'), HB_TAG('f', 'v', 'a', 'r'), HB_TAG('g', 'v', 'a', 'r')})
        hb_set_add(dropped, tag);
    // HarfBuzz also keeps the parts that a used composite glyph is built from, so callers mark
    // only the glyphs they draw.
    const HbFace subset(hb_subset_or_fail(face.get(), input.get()));
    if (!subset)
        throw StateError(QStringLiteral("The PDF could not be written."));
    const HbBlob blob(hb_face_reference_blob(subset.get()));
    unsigned int length = 0;
    const char *data = hb_blob_get_data(blob.get(), &length);
    return QByteArray(data, qsizetype(length));
}

// Builds the CMap that lets a viewer copy and search text: each used glyph id maps to its
// character as UTF-16. Glyphs without a known character, such as those reached only through
// shaping, get no entry.
QByteArray PdfFontFace::toUnicodeMap(const std::vector<bool> &used) const
{
    std::vector<std::pair<quint32, char32_t>> entries;
    for (size_t glyph = 0; glyph < used.size() && glyph < m_characters.size(); ++glyph) {
        if (used[glyph] && m_characters[glyph] != 0)
            entries.emplace_back(quint32(glyph), m_characters[glyph]);
    }
    // The code space covers two-byte codes because the font is used with Identity-H, where the
    // code on the page is the glyph id itself.
    QByteArray map = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                     "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                     "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                     "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    // At most 100 entries to a block.
    for (size_t start = 0; start < entries.size(); start += 100) {
        // 250 entries make blocks of 100, 100 and 50; with no entries the loop writes no block at
        // all.
        const size_t end = std::min(entries.size(), start + 100);
        appendInteger(map, qint64(end - start));
        map += " beginbfchar\n";
        for (size_t i = start; i < end; ++i) {
            map += '<';
            appendHex4(map, entries[i].first);
            map += "> <";
            const char32_t character = entries[i].second;
            // A presentation form (an Arabic letter's joined form, a
            // ligature) reads as the letters it shows.
            const bool presentationForm = (character >= 0xFB00 && character <= 0xFDFF)
                                          || (character >= 0xFE70 && character <= 0xFEFF);
            const QString text = presentationForm
                                     ? QString::fromUcs4(&character, 1).normalized(QString::NormalizationForm_KC)
                                     : QString::fromUcs4(&character, 1);
            // One glyph can map to several units: the ligature U+FB01 is written as 00660069, and
            // U+1F600 as the surrogate pair D83DDE00.
            for (const QChar unit : text)
                appendHex4(map, unit.unicode());
            map += ">\n";
        }
        map += "endbfchar\n";
    }
    map += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    return map;
}

// The caller must number the five returned objects from `first` upwards in the order returned,
// since they refer to each other by those numbers.
std::vector<QByteArray> PdfFontFace::objects(const std::vector<bool> &usedGlyphs, int first) const
{
    std::vector<bool> used = usedGlyphs;
    // Fits the flags to the font's glyph count, so that every index in the loops below is valid
    // for m_widths.
    used.resize(m_widths.size(), false);
    used[0] = true; // the missing-glyph shape is always kept

    // The six capital letters that mark a subset, the same for the same glyphs.
    quint32 hash = 2166136261u;
    // Only the glyph ids enter the hash, in ascending order, so equal sets give equal tags on each
    // export.
    for (size_t glyph = 0; glyph < used.size(); ++glyph) {
        if (used[glyph]) {
            hash = (hash ^ quint32(glyph)) * 16777619u;
            hash = (hash ^ quint32(glyph >> 8)) * 16777619u;
        }
    }
    // Takes six base-26 digits, the lowest first: a hash of 27 would give "BBAAAA". The same full
    // name then goes into all three dictionaries below.
    QByteArray name;
    for (int letter = 0; letter < 6; ++letter, hash /= 26)
        name += char('A' + hash % 26);
    name += '+';
    name += m_postScriptName;

    const auto reference = [](QByteArray &out, int object) {
        appendInteger(out, object);
        out += " 0 R";
    };

    QByteArray type0 = "<< /Type /Font /Subtype /Type0 /BaseFont /" + name + " /Encoding /Identity-H /DescendantFonts [";
    reference(type0, first + 1);
    type0 += "] /ToUnicode ";
    reference(type0, first + 4);
    type0 += " >>";

    QByteArray cidFont = "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /" + name
                         + " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor ";
    reference(cidFont, first + 2);
    // The identity mapping holds only because subsetProgram() retains glyph ids; renumbered glyphs
    // would draw the wrong shapes.
    cidFont += " /CIDToGIDMap /Identity /W [";
    // Runs of consecutive used glyphs: first [w1 w2 ...].
    for (size_t glyph = 0; glyph < used.size();) {
        if (!used[glyph]) {
            ++glyph;
            continue;
        }
        appendInteger(cidFont, qint64(glyph));
        cidFont += " [";
        // The inner loop advances the same index as the outer one, which then resumes after the
        // run. Glyphs 0, 3 and 4 with widths 600, 500 and 520 give "0 [600] 3 [500 520]".
        for (bool firstWidth = true; glyph < used.size() && used[glyph]; ++glyph, firstWidth = false) {
            if (!firstWidth)
                cidFont += ' ';
            appendInteger(cidFont, m_widths[glyph]);
        }
        cidFont += "] ";
    }
    cidFont += "] >>";

    QByteArray descriptor = "<< /Type /FontDescriptor /FontName /" + name + " /Flags ";
    // 4 marks the font as symbolic and 64 as italic, so a slanted face gets 68.
    appendInteger(descriptor, m_italicAngle != 0 ? 4 | 64 : 4);
    descriptor += " /FontBBox [";
    for (int corner = 0; corner < 4; ++corner) {
        appendInteger(descriptor, m_bbox[corner]);
        descriptor += corner < 3 ? " " : "]";
    }
    descriptor += " /ItalicAngle ";
    appendNumber(descriptor, m_italicAngle);
    descriptor += " /Ascent ";
    appendInteger(descriptor, m_ascent);
    descriptor += " /Descent ";
    appendInteger(descriptor, m_descent);
    descriptor += " /CapHeight ";
    appendInteger(descriptor, m_capHeight);
    descriptor += " /StemV 80 /FontFile2 ";
    reference(descriptor, first + 3);
    descriptor += " >>";

    // The subset is kept in both forms because the stream states two sizes: /Length counts the
    // compressed bytes, /Length1 the font file after decompression.
    const QByteArray program = subsetProgram(used);
    const QByteArray packed = deflate(program);
    QByteArray fontFile = "<< /Length ";
    appendInteger(fontFile, packed.size());
    fontFile += " /Length1 ";
    appendInteger(fontFile, program.size());
    fontFile += " /Filter /FlateDecode >>\nstream\n" + packed + "\nendstream";

    // Uses the same adjusted flags as the font program, so the map and the embedded glyphs agree.
    const QByteArray packedMap = deflate(toUnicodeMap(used));
    QByteArray toUnicode = "<< /Length ";
    appendInteger(toUnicode, packedMap.size());
    toUnicode += " /Filter /FlateDecode >>\nstream\n" + packedMap + "\nendstream";

    // This order is what the references above assume: first + 1 is the CID font, + 2 the
    // descriptor, + 3 the font file and + 4 the Unicode map.
    return {type0, cidFont, descriptor, fontFile, toUnicode};
}

} // namespace zembra
