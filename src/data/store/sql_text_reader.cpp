#include "data/store/sql_text_reader.h"

#include "data/util/file_bytes.h"

#include <QStringDecoder>
#include <SQLiteCpp/Exception.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace zembra::sql {

namespace {

// The number of bytes of the UTF-8 sequence that this byte begins, or 0 for
// a continuation byte or a byte that begins none.
int sequenceLength(unsigned char lead)
{
    if (lead < 0x80)
        return 1;
    if (lead < 0xC0)
        return 0;
    if (lead < 0xE0)
        return 2;
    if (lead < 0xF0)
        return 3;
    if (lead < 0xF8)
        return 4;
    return 0;
}

// Where a sequence that the bytes end in before it is complete begins, or
// their size when they end whole. Decoding stops short of such a sequence at
// a piece's end and goes on with it at the start of the next piece: cut
// before a lead byte or after a whole sequence, each part decodes on its own
// exactly as it does within the whole text, valid or not.
qsizetype completeEnd(const char *bytes, qsizetype size)
{
    for (qsizetype back = 1; back <= std::min<qsizetype>(3, size); ++back) {
        const int length = sequenceLength(static_cast<unsigned char>(bytes[size - back]));
        if (length == 0)
            continue;
        return length > back ? size - back : size;
    }
    return size;
}

// Decodes the valid UTF-8 at the start of the bytes into UTF-16 at out, up
// to the first byte that begins no valid sequence (or one cut off by the
// end), and answers how many bytes it decoded. Written for speed on the
// plain case (Qt's own decoder takes several times as long over mixed Latin
// and Cyrillic text); what it stops at is left to Qt's decoder.
qsizetype decodeValid(const unsigned char *in, qsizetype size, char16_t *&out)
{
    qsizetype i = 0;
    while (i < size) {
        // ASCII eight bytes at a time.
        while (i + 8 <= size) {
            std::uint64_t word;
            std::memcpy(&word, in + i, sizeof word);
            if (word & 0x8080808080808080ULL)
                break;
            for (int k = 0; k < 8; ++k)
                out[k] = in[i + k];
            out += 8;
            i += 8;
        }
        if (i >= size)
            break;
        const unsigned lead = in[i];
        if (lead < 0x80) {
            *out++ = char16_t(lead);
            ++i;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            if (i + 1 >= size || (in[i + 1] & 0xC0) != 0x80)
                break;
            *out++ = char16_t(((lead & 0x1F) << 6) | (in[i + 1] & 0x3F));
            i += 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            if (i + 2 >= size || (in[i + 1] & 0xC0) != 0x80 || (in[i + 2] & 0xC0) != 0x80)
                break;
            const unsigned code = ((lead & 0x0F) << 12) | ((in[i + 1] & 0x3Fu) << 6) | (in[i + 2] & 0x3Fu);
            // Overlong forms and surrogates are not valid UTF-8.
            if (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF))
                break;
            *out++ = char16_t(code);
            i += 3;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            if (i + 3 >= size || (in[i + 1] & 0xC0) != 0x80 || (in[i + 2] & 0xC0) != 0x80
                || (in[i + 3] & 0xC0) != 0x80)
                break;
            const char32_t code = ((lead & 0x07u) << 18) | ((in[i + 1] & 0x3Fu) << 12) | ((in[i + 2] & 0x3Fu) << 6)
                | (in[i + 3] & 0x3Fu);
            if (code < 0x10000 || code > 0x10FFFF)
                break;
            *out++ = QChar::highSurrogate(code);
            *out++ = QChar::lowSurrogate(code);
            i += 4;
        } else {
            break;
        }
    }
    return i;
}

} // namespace

TextColumnReader::TextColumnReader(sqlite3 *db, const char *table, const char *column, int pieceBytes)
    : m_db(db), m_table(table), m_column(column), m_pieceBytes(std::max(pieceBytes, 1))
{
}

TextColumnReader::~TextColumnReader()
{
    if (m_blob)
        sqlite3_blob_close(m_blob);
}

void TextColumnReader::seek(qint64 rowId)
{
    // Moving an open handle to another row skips compiling its statement again.
    const int rc = m_blob ? sqlite3_blob_reopen(m_blob, rowId)
                          : sqlite3_blob_open(m_db, "main", m_table, m_column, rowId, 0, &m_blob);
    if (rc == SQLITE_OK)
        return;
    // A handle that failed to move is spent; one that failed to open may
    // still have been allocated.
    if (m_blob)
        sqlite3_blob_close(m_blob);
    m_blob = nullptr;
    throw SQLite::Exception(m_db, rc);
}

void TextColumnReader::readPiece(char *into, int bytes, int offset)
{
    const int rc = sqlite3_blob_read(m_blob, into, bytes, offset);
    if (rc != SQLITE_OK)
        throw SQLite::Exception(m_db, rc);
}

QString TextColumnReader::read(qint64 rowId)
{
    seek(rowId);
    const int total = sqlite3_blob_bytes(m_blob);
    if (total <= m_pieceBytes) {
        m_piece.resize(total);
        readPiece(m_piece.data(), total, 0);
        return QString::fromUtf8(m_piece);
    }

    // A text never has more UTF-16 units than it has UTF-8 bytes; the part
    // of the string that stays unused is never touched, so it costs no more
    // memory than the rest of the huge page it begins in.
    QString text;
    text.resize(total);
    // Faulting in a fresh string of a hundred megabytes page by page costs
    // more than decoding into it, most of all on a virtual machine.
    adviseHugePages(text.data(), qsizetype(total) * qsizetype(sizeof(QChar)));
    QChar *const begin = text.data();
    QChar *out = begin;
    // Read whole, a text loses the byte order mark it starts with and keeps
    // any later one: the decoder keeps them all, and the first is skipped
    // here. Kept stateless, it answers a sequence cut short at the text's end
    // as a text read whole does.
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    constexpr qsizetype kMaxCarried = 3;
    m_piece.resize(m_pieceBytes + kMaxCarried);
    int offset = 0;
    if (total >= 3) {
        readPiece(m_piece.data(), 3, 0);
        if (m_piece.startsWith("\xEF\xBB\xBF"))
            offset = 3;
    }
    qsizetype carried = 0;
    while (offset < total) {
        const int bytes = std::min(m_pieceBytes, total - offset);
        readPiece(m_piece.data() + carried, bytes, offset);
        offset += bytes;
        const qsizetype held = carried + bytes;
        const qsizetype end = offset < total ? completeEnd(m_piece.constData(), held) : held;
        // What the plain decoder stops at begins a sequence: Qt's decoder
        // takes the rest of the piece from there as it would within the
        // whole text.
        auto *const piece = reinterpret_cast<const unsigned char *>(m_piece.constData());
        auto *plainOut = reinterpret_cast<char16_t *>(out);
        const qsizetype plain = decodeValid(piece, end, plainOut);
        out = reinterpret_cast<QChar *>(plainOut);
        if (plain < end)
            out = decoder.appendToBuffer(out, QByteArrayView(m_piece.constData() + plain, end - plain));
        carried = held - end;
        std::memmove(m_piece.data(), m_piece.constData() + end, size_t(carried));
    }
    text.truncate(out - begin);
    return text;
}

} // namespace zembra::sql
