/*
 * Turns XML fragments and entry lists into .docx bytes, hands them to the importer and prints the
 * resulting sections as text. The small writers nest: a run goes into a paragraph, and paragraphs
 * go into DocxParts::body. buildDocx wraps each fragment in its root element and passes the parts
 * to buildZip. That function queues one source per entry in libzip, lets zip_close pull the data
 * into a temporary file, and reads the file back.
 */
#include "exchange/docx_test_package.h"

#include "data/exchange/manuscript_exchange.h"

#include <QFile>
#include <cstring>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <stdexcept>
#include <zip.h>

namespace zembra::import_testing {

namespace {

// A libzip source that yields `size` bytes repeating a pattern, so that a
// test can pack gigabytes without holding them.
struct Generated
{
    QByteArray pattern;
    qint64 size = 0;
    qint64 offset = 0;
};

zip_int64_t generatedSource(void *userdata, void *data, zip_uint64_t length, zip_source_cmd_t command)
{
    auto *state = static_cast<Generated *>(userdata);
    // The read loop takes positions modulo the pattern size, so an empty pattern would divide by
    // zero; a single space stands in for it.
    if (state->pattern.isEmpty())
        state->pattern = QByteArray(1, ' ');
    switch (command) {
    case ZIP_SOURCE_OPEN:
        // Rewinding here makes each opening yield the same bytes from the start.
        state->offset = 0;
        return 0;
    case ZIP_SOURCE_READ: {
        const qint64 count = std::min<qint64>(qint64(length), state->size - state->offset);
        auto *out = static_cast<char *>(data);
        qint64 written = 0;
        while (written < count) {
            // Copies up to the end of the pattern, then wraps. With pattern "abc", offset 4 and 5
            // bytes wanted, the first pass starts at 4 % 3 = 1 and copies "bc", the second starts
            // at 0 and copies "abc". At the end of the data count is 0, which libzip takes as end
            // of file.
            const qint64 at = (state->offset + written) % state->pattern.size();
            const qint64 piece = std::min<qint64>(count - written, state->pattern.size() - at);
            std::memcpy(out + written, state->pattern.constData() + at, size_t(piece));
            written += piece;
        }
        state->offset += count;
        return count;
    }
    case ZIP_SOURCE_CLOSE:
        return 0;
    case ZIP_SOURCE_STAT: {
        auto *stat = static_cast<zip_stat_t *>(data);
        zip_stat_init(stat);
        stat->size = zip_uint64_t(state->size);
        // libzip reads only the fields flagged as valid, so the size needs this bit to count.
        stat->valid |= ZIP_STAT_SIZE;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR: {
        auto *codes = static_cast<int *>(data);
        codes[0] = ZIP_ER_INTERNAL;
        codes[1] = 0;
        return 2 * sizeof(int);
    }
    case ZIP_SOURCE_FREE:
        // The source owns the state allocated in buildZip; this command is the last one it gets.
        delete state;
        return 0;
    case ZIP_SOURCE_SUPPORTS:
        // No seek command is listed, so the source can only be read forward. The -1 ends the
        // argument list.
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default:
        return -1;
    }
}

QString escaped(const QString &text)
{
    return text.toHtmlEscaped();
}

} // namespace

QByteArray buildZip(const std::vector<ZipEntry> &entries)
{
    QTemporaryDir dir;
    if (!dir.isValid())
        throw std::runtime_error("no temporary folder");
    const QByteArray path = dir.filePath(QStringLiteral("archive.zip")).toLocal8Bit();
    int error = 0;
    zip_t *archive = zip_open(path.constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive)
        throw std::runtime_error("zip_open failed");
    // Buffers must live until zip_close.
    std::vector<QByteArray> kept;
    // Room for every entry up front, so the vector does not reallocate while sources point at its
    // buffers.
    kept.reserve(entries.size());
    for (const ZipEntry &entry : entries) {
        zip_source_t *source = nullptr;
        if (entry.generatedSize >= 0) {
            source = zip_source_function(archive, generatedSource,
                                         new Generated{entry.data, entry.generatedSize, 0});
        } else {
            kept.push_back(entry.data);
            source = zip_source_buffer(archive, kept.back().constData(), zip_uint64_t(kept.back().size()), 0);
        }
        if (!source)
            throw std::runtime_error("zip source failed");
        // The raw flag stores the name bytes as given, without a check of their encoding. Without
        // an overwrite flag, a duplicate name makes this call fail. On success the archive owns
        // the source, so only the failure branch frees it.
        const zip_int64_t index = zip_file_add(archive, entry.name.constData(), source, ZIP_FL_ENC_RAW);
        if (index < 0) {
            zip_source_free(source);
            throw std::runtime_error(zip_strerror(archive));
        }
        if (entry.stored)
            zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_STORE, 0);
        if (entry.encrypted
            && zip_file_set_encryption(archive, zip_uint64_t(index), ZIP_EM_AES_256, "secret") != 0)
            throw std::runtime_error(zip_strerror(archive));
    }
    // Compression and encryption happen in this call, which is when the sources are read. A failed
    // close leaves the archive open, and its error text belongs to it, so the message is copied
    // before the discard.
    if (zip_close(archive) != 0) {
        const std::string message = zip_strerror(archive);
        zip_discard(archive);
        throw std::runtime_error(message);
    }
    QFile file(QString::fromLocal8Bit(path));
    // libzip writes no file for an archive without entries, so an empty list ends in this throw.
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read the archive back");
    return file.readAll();
}

QByteArray wordDocumentXml(const QString &body)
{
    return (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                           "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
                           "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
                           "<w:body>")
            + body + QStringLiteral("</w:body></w:document>"))
        .toUtf8();
}

// An optional part that is unset is left out of the package, while one set to an empty string is
// written with an empty root element. The fragments go in unescaped and must be well-formed XML
// already.
QByteArray buildDocx(const DocxParts &parts)
{
    std::vector<ZipEntry> entries;
    entries.push_back({"[Content_Types].xml",
                       "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types "
                       "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>"});
    entries.push_back({"word/document.xml", wordDocumentXml(parts.body)});
    if (parts.styles) {
        entries.push_back({"word/styles.xml",
                           (QStringLiteral("<w:styles xmlns:w=\"http://schemas.openxmlformats.org/"
                                           "wordprocessingml/2006/main\">")
                            + *parts.styles + QStringLiteral("</w:styles>"))
                               .toUtf8()});
    }
    if (parts.numbering) {
        entries.push_back({"word/numbering.xml",
                           (QStringLiteral("<w:numbering xmlns:w=\"http://schemas.openxmlformats.org/"
                                           "wordprocessingml/2006/main\">")
                            + *parts.numbering + QStringLiteral("</w:numbering>"))
                               .toUtf8()});
    }
    if (parts.relationships) {
        entries.push_back({"word/_rels/document.xml.rels",
                           (QStringLiteral("<Relationships xmlns=\"http://schemas.openxmlformats.org/package/"
                                           "2006/relationships\">")
                            + *parts.relationships + QStringLiteral("</Relationships>"))
                               .toUtf8()});
    }
    return buildZip(entries);
}

// Both arguments are raw XML. Empty properties write no w:pPr at all; otherwise it comes before
// the runs, where the schema wants it.
QString paragraph(const QString &runs, const QString &properties)
{
    return QStringLiteral("<w:p>") + (properties.isEmpty() ? QString() : QStringLiteral("<w:pPr>") + properties
                                                                             + QStringLiteral("</w:pPr>"))
        + runs + QStringLiteral("</w:p>");
}

QString styledParagraph(const QString &styleId, const QString &text)
{
    return paragraph(run(text), QStringLiteral("<w:pStyle w:val=\"") + styleId + QStringLiteral("\"/>"));
}

// The text is escaped here, so callers pass it plain; properties go in as raw XML. The preserve
// mark keeps blanks at the ends of the text.
QString run(const QString &text, const QString &properties)
{
    return QStringLiteral("<w:r>")
        + (properties.isEmpty() ? QString() : QStringLiteral("<w:rPr>") + properties + QStringLiteral("</w:rPr>"))
        + QStringLiteral("<w:t xml:space=\"preserve\">") + escaped(text) + QStringLiteral("</w:t></w:r>");
}

QString textParagraph(const QString &text)
{
    return paragraph(run(text));
}

ManuscriptDocument importDocx(const QByteArray &bytes)
{
    return ManuscriptExchange::importBytes(bytes, QStringLiteral("Book.docx"));
}

// A level 2 section "T" with text "x" that starts a page but hides its title gives "2 'T' newpage
// | x". Line breaks in the text are kept, so one section can span several lines.
std::string describeSection(const ManuscriptSection &section)
{
    QString line = QString::number(section.level) + QStringLiteral(" '") + section.title + u'\'';
    if (section.includeTitle)
        line += QStringLiteral(" title");
    if (section.startsOnNewPage)
        line += QStringLiteral(" newpage");
    line += QStringLiteral(" | ") + section.text;
    return line.toStdString();
}

std::string describeSections(const ManuscriptDocument &document)
{
    std::string all;
    for (const auto &section : document.sections)
        all += describeSection(section) + "\n";
    return all;
}

} // namespace zembra::import_testing

namespace zembra {
// GoogleTest finds PrintTo by argument-dependent lookup, so it stands in the namespace zembra and
// not in import_testing.
void PrintTo(const ManuscriptSection &section, std::ostream *out)
{
    *out << import_testing::describeSection(section);
}
} // namespace zembra
