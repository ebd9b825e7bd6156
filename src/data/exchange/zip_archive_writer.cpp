#include "data/exchange/zip_archive_writer.h"

#include "data/util/errors.h"

#include <sys/stat.h>
#include <zip.h>

#include <ctime>

namespace zembra {

namespace {

// Deflate's fastest level: a book's XML parts are several megabytes, and the
// better ratios of the higher levels cost far more time than they save space.
constexpr zip_uint32_t kDeflateLevel = 1;

[[noreturn]] void fail(const char *what, zip_error_t *error)
{
    throw StateError(QStringLiteral("The archive could not be written (%1: %2).")
                         .arg(QLatin1String(what), QString::fromUtf8(zip_error_strerror(error))));
}

} // namespace

struct ZipArchiveWriter::Archive
{
    zip_source_t *target = nullptr; // the archive's own bytes, kept alive past zip_close
    zip_t *zip = nullptr;
    time_t time = std::time(nullptr);

    ~Archive()
    {
        if (zip)
            zip_discard(zip);
        if (target)
            zip_source_free(target);
    }
};

ZipArchiveWriter::ZipArchiveWriter() : m_archive(std::make_unique<Archive>())
{
    zip_error_t error;
    zip_error_init(&error);
    m_archive->target = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!m_archive->target)
        fail("buffer", &error);
    m_archive->zip = zip_open_from_source(m_archive->target, ZIP_TRUNCATE, &error);
    if (!m_archive->zip)
        fail("open", &error);
    // zip_close frees the source it was opened on; keep it to read the result.
    zip_source_keep(m_archive->target);
}

ZipArchiveWriter::~ZipArchiveWriter() = default;

void ZipArchiveWriter::add(const QString &name, const QByteArray &bytes, Compression compression)
{
    zip_t *zip = m_archive->zip;
    if (!zip)
        throw StateError(QStringLiteral("The archive was already written."));
    m_entries.push_back(bytes); // shared copy: keeps the bytes alive until zip_close
    const QByteArray &kept = m_entries.back();
    zip_source_t *source = zip_source_buffer(zip, kept.constData(), zip_uint64_t(kept.size()), 0);
    if (!source)
        fail("entry", zip_get_error(zip));
    const zip_int64_t index = zip_file_add(zip, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        zip_source_free(source);
        fail("entry", zip_get_error(zip));
    }
    const auto entry = zip_uint64_t(index);
    const bool stored = compression == Compression::stored;
    if (zip_set_file_compression(zip, entry, stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE, stored ? 0 : kDeflateLevel) < 0
        || zip_file_set_mtime(zip, entry, m_archive->time, 0) < 0
        || zip_file_set_external_attributes(zip, entry, 0, ZIP_OPSYS_UNIX, zip_uint32_t(S_IFREG | 0644) << 16) < 0)
        fail("entry", zip_get_error(zip));
}

QByteArray ZipArchiveWriter::finish()
{
    zip_t *zip = m_archive->zip;
    if (!zip)
        throw StateError(QStringLiteral("The archive was already written."));
    if (zip_close(zip) < 0)
        fail("close", zip_get_error(zip));
    m_archive->zip = nullptr;
    m_entries.clear();

    zip_source_t *target = m_archive->target;
    zip_stat_t stat;
    if (zip_source_stat(target, &stat) < 0 || zip_source_open(target) < 0)
        fail("read", zip_source_error(target));
    QByteArray bytes(qsizetype(stat.size), Qt::Uninitialized);
    const zip_int64_t read = zip_source_read(target, bytes.data(), stat.size);
    zip_source_close(target);
    if (read < 0 || zip_uint64_t(read) != stat.size)
        fail("read", zip_source_error(target));
    return bytes;
}

} // namespace zembra
