#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <functional>
#include <vector>

namespace zembra {

// One TrueType face as a PDF embeds it: what is read from its tables once
// (names, metrics, advance widths and the character of each glyph) and, at the
// end of an export, its subset holding only the glyphs the pages used.
//
// Page content refers to glyphs by their ids in the full face; the subset
// keeps every glyph at its id (the unused ones empty), so content written on
// any thread before the set of used glyphs is known stays valid.
class PdfFontFace
{
public:
    // Throws FormatError when the bytes are no font.
    explicit PdfFontFace(QByteArray bytes);

    // A TrueType font file put together from the tables of a face that is
    // known only by its tables (one the machine lends the layout): `table`
    // gives a table's bytes by its four-letter tag, empty when the face has
    // none. Only what a PDF needs of a face is kept. Empty when the face has
    // no TrueType outlines.
    static QByteArray trueTypeFromTables(const std::function<QByteArray(QByteArrayView tag)> &table);

    const QByteArray &bytes() const { return m_bytes; }
    // The face's 'head' table, which tells one build of a face from another.
    const QByteArray &headTable() const { return m_head; }
    int glyphCount() const { return int(m_widths.size()); }
    // The advance of a glyph in thousandths of the type size.
    int width(quint32 glyph) const { return glyph < m_widths.size() ? m_widths[glyph] : 0; }

    // The PDF objects of the face with the glyphs used (one flag per glyph
    // id), starting at object number `first`: the Type 0 font, its CID font,
    // the descriptor, the font program and the map back to characters. The
    // font object is `first`; the objects take numbers first..first+4.
    std::vector<QByteArray> objects(const std::vector<bool> &used, int first) const;
    static constexpr int objectCount = 5;

private:
    QByteArray subsetProgram(const std::vector<bool> &used) const;
    QByteArray toUnicodeMap(const std::vector<bool> &used) const;

    QByteArray m_bytes;
    QByteArray m_head;
    QByteArray m_postScriptName;
    std::vector<int> m_widths;
    std::vector<char32_t> m_characters; // per glyph, 0 when none maps to it
    int m_unitsPerEm = 1000;
    int m_bbox[4] = {0, 0, 0, 0};
    int m_ascent = 0;
    int m_descent = 0;
    int m_capHeight = 0;
    double m_italicAngle = 0;
};

} // namespace zembra
