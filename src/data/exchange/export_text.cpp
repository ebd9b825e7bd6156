#include "data/exchange/export_text.h"

#include "data/util/ecma_whitespace.h"

#include <QRegularExpression>

namespace zembra::exporttext {

namespace {

bool isXmlChar(char16_t c)
{
    return c >= 0x20 ? c < 0xFFFE : (c == 0x09 || c == 0x0A || c == 0x0D);
}

// Characters a URI never holds as they are: controls, space and the
// delimiters RFC 3986 leaves out.
bool needsEscape(char16_t c)
{
    if (c <= 0x20 || c == 0x7F)
        return true;
    switch (c) {
    case u'"': case u'<': case u'>': case u'\\': case u'^': case u'`': case u'{': case u'|': case u'}':
        return true;
    default:
        return false;
    }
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
    const QString trimmed = xmlSafe(ecma::trim(*link));
    const qsizetype colon = trimmed.indexOf(u':');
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
    QString address;
    address.reserve(trimmed.size());
    for (const QChar c : trimmed) {
        if (!needsEscape(c.unicode())) {
            address += c;
            continue;
        }
        for (const char byte : QString(c).toUtf8())
            address += u'%' + QString::number(uchar(byte), 16).toUpper().rightJustified(2, u'0');
    }
    return address;
}

quint32 fnv1a32(const QByteArray &bytes)
{
    quint32 hash = 2166136261u;
    for (const char byte : bytes) {
        hash ^= quint32(uchar(byte));
        hash *= 16777619u;
    }
    return hash;
}

QString languageTag(const QString &code)
{
    static const QRegularExpression tag(QStringLiteral("^[A-Za-z]{2,8}(-[A-Za-z0-9]{1,8})*$"));
    QString candidate = ecma::trim(code);
    candidate.replace(u'_', u'-');
    return tag.match(candidate).hasMatch() ? candidate : QStringLiteral("und");
}

} // namespace zembra::exporttext
