/*
 * Cleans the strings that exports write: text for XML, link addresses and language tags, plus a
 * checksum over bytes. The functions keep no state between calls apart from constant tables and a
 * compiled pattern. Text is handled as UTF-16 units, so surrogates are checked in pairs, while
 * addresses are escaped byte by byte as UTF-8.
 */
#include "data/exchange/export_text.h"

#include "data/util/ecma_whitespace.h"

#include <QRegularExpression>

#include <cstring>

namespace zembra::exporttext {

namespace {

// Judges a single UTF-16 unit and lets surrogates through, so callers must deal with those first.
bool isXmlChar(char16_t c)
{
    return c >= 0x20 ? c < 0xFFFE : (c == 0x09 || c == 0x0A || c == 0x0D);
}

bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The address as a URI: every character outside the URL character set
// percent-encoded (as UTF-8), percent escapes already present kept. The stored
// text keeps the address as the author typed it (Cyrillic letters, spaces);
// the files written for readers carry it in this form.
QString encodedAddress(const QString &address)
{
    static const char *const safe = ";/?:@&=+$,-_.!~*'()#";
    static const char hex[] = "0123456789ABCDEF";
    const QByteArray bytes = address.toUtf8();
    QString result;
    result.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        const auto u = static_cast<unsigned char>(c);
        // Only a percent sign with two hex digits after it counts as an escape; the digits then
        // pass as ordinary characters. "a%20b" stays as it is, while "100%" becomes "100%25".
        if (c == '%' && i + 2 < bytes.size() && isHexDigit(bytes[i + 1]) && isHexDigit(bytes[i + 2])) {
            result += QLatin1Char(c);
            continue;
        }
        // The zero test is needed because strchr also finds the terminator of the safe list, which
        // would let a NUL byte through.
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
            || (u < 0x80 && c != 0 && std::strchr(safe, c) != nullptr)) {
            result += QLatin1Char(c);
            continue;
        }
        // The unsigned value keeps both table indexes within 0 to 15. The letter "я" is the bytes
        // D1 8F and comes out as "%D1%8F".
        result += QLatin1Char('%');
        result += QLatin1Char(hex[u >> 4]);
        result += QLatin1Char(hex[u & 15]);
    }
    return result;
}

} // namespace

bool isXmlSafe(const QString &text)
{
    const char16_t *data = reinterpret_cast<const char16_t *>(text.constData());
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = data[i];
        if (c >= 0x20 && c < 0xD800)
            continue;
        if (QChar::isHighSurrogate(c)) {
            if (i + 1 < size && QChar::isLowSurrogate(data[i + 1])) {
                // Steps over the low half, which would otherwise be taken for an unpaired
                // surrogate on the next pass.
                ++i;
                continue;
            }
            return false;
        }
        if (QChar::isLowSurrogate(c) || !isXmlChar(c))
            return false;
    }
    return true;
}

QString xmlSafe(const QString &text)
{
    if (isXmlSafe(text))
        return text;
    QString clean;
    clean.reserve(text.size());
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate()) {
            // A pair is copied whole; a high surrogate without its partner is dropped, and the
            // unit after it is judged on its own.
            if (i + 1 < size && text.at(i + 1).isLowSurrogate()) {
                clean += c;
                clean += text.at(++i);
            }
            continue;
        }
        if (!c.isLowSurrogate() && isXmlChar(c.unicode()))
            clean += c;
    }
    return clean;
}

std::optional<QString> exportLink(const std::optional<QString> &link)
{
    if (!link)
        return std::nullopt;
    const QString trimmed = ecma::trim(*link);
    const qsizetype colon = trimmed.indexOf(u':');
    // Rejects a missing or empty scheme and an address that ends at its colon, such as "mailto:".
    if (colon <= 0 || colon + 1 >= trimmed.size())
        return std::nullopt;
    const QStringView scheme = QStringView(trimmed).left(colon);
    const bool web = scheme.compare(u"http", Qt::CaseInsensitive) == 0
                     || scheme.compare(u"https", Qt::CaseInsensitive) == 0;
    if (web) {
        // A web address needs its authority: "https:" alone or "http:/x" is no address.
        if (!QStringView(trimmed).mid(colon + 1).startsWith(u"//") || trimmed.size() <= colon + 3)
            return std::nullopt;
    } else if (scheme.compare(u"mailto", Qt::CaseInsensitive) != 0) {
        return std::nullopt;
    }
    return encodedAddress(trimmed);
}

quint32 fnv1a32(const QByteArray &bytes)
{
    quint32 hash = 2166136261u;
    for (const char byte : bytes) {
        // Without the uchar cast, a byte from 0x80 up could be sign-extended and flip the upper 24
        // bits too. The multiplication wraps modulo 2^32, as the algorithm expects.
        hash ^= quint32(uchar(byte));
        hash *= 16777619u;
    }
    return hash;
}

QString languageTag(const QString &code)
{
    // The pattern sees the code after underscores became hyphens: "pt_BR" passes as "pt-BR", while
    // a single letter or an empty code gives "und".
    static const QRegularExpression tag(QStringLiteral("^[A-Za-z]{2,8}(-[A-Za-z0-9]{1,8})*$"));
    QString candidate = ecma::trim(code);
    candidate.replace(u'_', u'-');
    return tag.match(candidate).hasMatch() ? candidate : QStringLiteral("und");
}

} // namespace zembra::exporttext
