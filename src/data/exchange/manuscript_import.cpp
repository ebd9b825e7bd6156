// Import of picked files: the extension chooses the reader; plain text and
// Markdown are read here, Word documents in docx_paragraphs.cpp.
#include "data/exchange/manuscript_import.h"

#include "data/exchange/manuscript_exchange.h"
#include "data/util/ecma_whitespace.h"
#include "data/util/errors.h"

#include <utility>

namespace zembra {

namespace detail {

bool isStrictUtf8(const QByteArray &bytes, qsizetype *badOffset)
{
    const auto *data = reinterpret_cast<const unsigned char *>(bytes.constData());
    const qsizetype size = bytes.size();
    qsizetype i = 0;
    while (i < size) {
        const unsigned char lead = data[i];
        if (lead < 0x80) {
            ++i;
            continue;
        }
        int length = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0)
                low = 0xA0; // overlong below U+0800
            else if (lead == 0xED)
                high = 0x9F; // UTF-16 surrogates
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0)
                low = 0x90; // overlong below U+10000
            else if (lead == 0xF4)
                high = 0x8F; // past U+10FFFF
        } else {
            if (badOffset)
                *badOffset = i;
            return false;
        }
        for (int k = 1; k < length; ++k) {
            const qsizetype at = i + k;
            const unsigned char lo = k == 1 ? low : 0x80;
            const unsigned char hi = k == 1 ? high : 0xBF;
            if (at >= size || data[at] < lo || data[at] > hi) {
                if (badOffset)
                    *badOffset = i; // where the broken sequence starts
                return false;
            }
        }
        i += length;
    }
    return true;
}

QString decodeStrictUtf8(const QByteArray &bytes)
{
    qsizetype bad = 0;
    if (!isStrictUtf8(bytes, &bad)) {
        throw FormatError(QStringLiteral("The file is not valid UTF-8 text (invalid byte at offset %1). "
                                         "Save it as UTF-8 and import it again.")
                              .arg(bad));
    }
    // A byte order mark says nothing about the text.
    const bool bom = bytes.startsWith("\xEF\xBB\xBF");
    return bom ? QString::fromUtf8(bytes.constData() + 3, bytes.size() - 3) : QString::fromUtf8(bytes);
}

namespace {

ManuscriptDocument importedDocument(const QString &title, std::vector<ManuscriptSection> sections)
{
    ManuscriptDocument document;
    document.title = title;
    document.languageCode = QStringLiteral("ru");
    document.sections = std::move(sections);
    return document;
}

ManuscriptSection importedSection(const QString &title, int level, const QString &text)
{
    ManuscriptSection section;
    section.title = title;
    section.level = level;
    section.text = text;
    section.includeTitle = true;
    section.startsOnNewPage = false;
    return section;
}

bool isLineTerminator(QChar c)
{
    return c == u'\n' || c == u'\r' || c == u'\u2028' || c == u'\u2029';
}

// An ATX heading line: one to six "#", at least one blank or tab, then text
// that does not cross a line terminator, white space allowed at its end. The
// same as matching "^(#{1,6})[ \t]+(.+?)\s*$" (JavaScript semantics), in one
// pass: a regular expression backtracks quadratically over a long run of
// blanks. Answers the level and the trimmed title.
std::optional<std::pair<int, QString>> atxHeading(QStringView line)
{
    qsizetype hashes = 0;
    while (hashes < line.size() && line[hashes] == u'#')
        ++hashes;
    if (hashes < 1 || hashes > 6 || hashes >= line.size() || (line[hashes] != u' ' && line[hashes] != u'\t'))
        return std::nullopt;
    const QStringView rest = line.mid(hashes);
    const QStringView afterBlank = rest.mid(1);
    if (afterBlank.isEmpty())
        return std::nullopt;
    qsizetype end = afterBlank.size();
    while (end > 0 && ecma::isWhiteSpace(afterBlank[end - 1]))
        --end;
    if (end == 0) {
        // Only white space: one character of it must stand for the title.
        if (isLineTerminator(afterBlank[0]))
            return std::nullopt;
    } else {
        for (qsizetype i = 0; i < end; ++i) {
            if (isLineTerminator(afterBlank[i]))
                return std::nullopt;
        }
    }
    return std::make_pair(int(hashes), ecma::trim(rest));
}

} // namespace

QString noSections()
{
    return QStringLiteral("The imported document has no sections.");
}

ManuscriptDocument manuscriptFromPlainText(const QString &text, const QString &baseName)
{
    const QString trimmed = ecma::trim(text);
    if (trimmed.isEmpty())
        throw FormatError(noSections());
    std::vector<ManuscriptSection> sections;
    sections.push_back(importedSection(baseName, 1, trimmed));
    return importedDocument(baseName, std::move(sections));
}

ManuscriptDocument manuscriptFromMarkdown(const QString &text, const QString &baseName)
{
    QString normalized = text;
    normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));

    std::vector<ManuscriptSection> sections;
    std::optional<QString> pendingTitle;
    int pendingLevel = 1;
    QString buffer;

    auto finishSection = [&] {
        if (!pendingTitle && ecma::isBlank(buffer))
            return;
        sections.push_back(importedSection(pendingTitle.value_or(baseName), pendingLevel, ecma::trim(buffer)));
        buffer.clear();
    };

    qsizetype from = 0;
    while (from <= normalized.size()) {
        qsizetype to = normalized.indexOf(u'\n', from);
        if (to < 0)
            to = normalized.size();
        const QStringView line = QStringView(normalized).mid(from, to - from);
        if (const auto heading = atxHeading(line)) {
            finishSection();
            pendingLevel = heading->first;
            pendingTitle = heading->second;
        } else {
            buffer += line;
            buffer += u'\n';
        }
        from = to + 1;
    }
    finishSection();

    // An empty or blank file would make an empty book.
    if (sections.empty())
        throw FormatError(noSections());
    return importedDocument(baseName, std::move(sections));
}

} // namespace detail

ManuscriptDocument ManuscriptExchange::importBytes(const QByteArray &bytes, const QString &fileName)
{
    // Only the last path component counts; a leading dot starts a hidden
    // file's name, not an extension.
    const QString name = fileName.mid(fileName.lastIndexOf(u'/') + 1);
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString extension = dot > 0 ? name.mid(dot).toLower() : QString();
    const QString baseName = dot > 0 ? name.left(dot) : name;

    if (extension == QLatin1String(".txt"))
        return detail::manuscriptFromPlainText(detail::decodeStrictUtf8(bytes), baseName);
    if (extension == QLatin1String(".md") || extension == QLatin1String(".markdown"))
        return detail::manuscriptFromMarkdown(detail::decodeStrictUtf8(bytes), baseName);
    if (extension == QLatin1String(".docx"))
        return detail::manuscriptFromDocx(bytes, baseName);
    throw FormatError(QStringLiteral("Supported import formats: TXT, Markdown and DOCX."));
}

} // namespace zembra
