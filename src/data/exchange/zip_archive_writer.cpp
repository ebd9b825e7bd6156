/*
 * Queues entries with libzip and lets it write the whole archive into memory when finish calls
 * zip_close; until then add only registers sources. Archive owns the libzip handles and is also
 * the storage behind a custom source: the commands libzip issues arrive in handle, and written
 * bytes become readable at commit. A stop raised inside a callback is held in CloseWatch until the
 * C library has returned. A successful finish leaves the zip handle null, which makes later calls
 * to add or finish throw.
 */
#include "data/exchange/zip_archive_writer.h"

#include "data/util/errors.h"

#include <sys/stat.h>
#include <zip.h>

#include <algorithm>
#include <cstring>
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

// The archive's bytes: a libzip source that libzip writes the archive into
// (seeking back to complete each entry's header) and that holds the result in
// one byte array, so the finished archive is neither copied nor fragmented.
struct ZipArchiveWriter::Archive
{
    // Written bytes gather in writing and move here at commit. The read-side commands use only
    // this array, so a write that is unfinished or rolled back is not seen as the archive.
    QByteArray committed;
    QByteArray writing;
    qint64 writePosition = 0;
    qint64 readPosition = 0;
    zip_error_t error;
    zip_source_t *target = nullptr;
    zip_t *zip = nullptr;
    // Taken once when the writer is created, so all entries carry the same modification time.
    time_t time = std::time(nullptr);
    qsizetype sizeHint = 0;

    Archive() { zip_error_init(&error); }
    // The archive handle goes first and gives back its own reference to the source, then the
    // reference kept here is released. Freeing can still call handle, so error is cleaned up last.
    ~Archive()
    {
        if (zip)
            zip_discard(zip);
        if (target)
            zip_source_free(target);
        zip_error_fini(&error);
    }

    // libzip holds the raw Archive pointer as userdata, so the object must stay at one address
    // while the source lives; the writer keeps it on the heap behind a unique_ptr.
    static zip_int64_t callback(void *userdata, void *data, zip_uint64_t length, zip_source_cmd_t command)
    {
        return static_cast<Archive *>(userdata)->handle(data, length, command);
    }

    zip_int64_t handle(void *data, zip_uint64_t length, zip_source_cmd_t command)
    {
        switch (command) {
        case ZIP_SOURCE_SUPPORTS:
            return zip_source_make_command_bitmap(
                ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE,
                ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL, ZIP_SOURCE_BEGIN_WRITE, ZIP_SOURCE_COMMIT_WRITE,
                ZIP_SOURCE_ROLLBACK_WRITE, ZIP_SOURCE_WRITE, ZIP_SOURCE_SEEK_WRITE, ZIP_SOURCE_TELL_WRITE,
                ZIP_SOURCE_REMOVE, ZIP_SOURCE_SUPPORTS, -1);
        case ZIP_SOURCE_STAT: {
            auto *stat = static_cast<zip_stat_t *>(data);
            zip_stat_init(stat);
            stat->size = zip_uint64_t(committed.size());
            stat->comp_size = stat->size;
            stat->comp_method = ZIP_CM_STORE;
            stat->encryption_method = ZIP_EM_NONE;
            stat->valid = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_ENCRYPTION_METHOD;
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_ERROR:
            return zip_error_to_data(&error, data, length);
        case ZIP_SOURCE_OPEN:
            readPosition = 0;
            return 0;
        case ZIP_SOURCE_READ: {
            // With 1000 bytes committed and readPosition at 950, a request for 100 yields 50 and
            // the next yields 0, which means end of data.
            const qint64 count = std::min<qint64>(qint64(length), committed.size() - readPosition);
            if (count > 0)
                std::memcpy(data, committed.constData() + readPosition, size_t(count));
            readPosition += std::max<qint64>(count, 0);
            return std::max<qint64>(count, 0);
        }
        case ZIP_SOURCE_SEEK: {
            // The helper decodes offset and origin from data and returns an absolute position no
            // further than the size, or a negative value with error filled in for a later
            // ZIP_SOURCE_ERROR.
            const zip_int64_t offset = zip_source_seek_compute_offset(zip_uint64_t(readPosition),
                                                                      zip_uint64_t(committed.size()), data, length, &error);
            if (offset < 0)
                return -1;
            readPosition = offset;
            return 0;
        }
        case ZIP_SOURCE_TELL:
            return readPosition;
        case ZIP_SOURCE_CLOSE:
        case ZIP_SOURCE_FREE:
            return 0;
        case ZIP_SOURCE_BEGIN_WRITE:
            writing = QByteArray();
            writing.reserve(sizeHint);
            writePosition = 0;
            return 0;
        case ZIP_SOURCE_WRITE: {
            const qint64 end = writePosition + qint64(length);
            // Only a write past the end grows the array. With 1000 bytes present, 30 bytes written
            // at position 200 replace bytes 200 to 229 and leave the size alone, which is how a
            // header is completed later.
            if (end > writing.size())
                writing.resize(end);
            std::memcpy(writing.data() + writePosition, data, size_t(length));
            writePosition = end;
            return zip_int64_t(length);
        }
        case ZIP_SOURCE_SEEK_WRITE: {
            const zip_int64_t offset = zip_source_seek_compute_offset(zip_uint64_t(writePosition),
                                                                      zip_uint64_t(writing.size()), data, length, &error);
            if (offset < 0)
                return -1;
            writePosition = offset;
            return 0;
        }
        case ZIP_SOURCE_TELL_WRITE:
            return writePosition;
        case ZIP_SOURCE_COMMIT_WRITE:
            committed = std::move(writing);
            writing = QByteArray();
            return 0;
        case ZIP_SOURCE_ROLLBACK_WRITE:
            writing = QByteArray();
            return 0;
        case ZIP_SOURCE_REMOVE:
            committed = QByteArray();
            return 0;
        default:
            zip_error_set(&error, ZIP_ER_OPNOTSUPP, 0);
            return -1;
        }
    }
};

ZipArchiveWriter::ZipArchiveWriter(qsizetype sizeHint) : m_archive(std::make_unique<Archive>())
{
    m_archive->sizeHint = sizeHint;
    zip_error_t error;
    zip_error_init(&error);
    m_archive->target = zip_source_function_create(&Archive::callback, m_archive.get(), &error);
    if (!m_archive->target)
        fail("buffer", &error);
    // If opening fails, the source still belongs to the caller and ~Archive frees it through
    // target. The extra reference is therefore taken only after success.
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
    // Growing the vector moves the QByteArray objects but not their heap data, so pointers given
    // to libzip for earlier entries stay valid.
    m_entries.push_back(bytes); // shared copy: keeps the bytes alive until zip_close
    const QByteArray &kept = m_entries.back();
    // The final 0 tells libzip not to free the data, which m_entries owns.
    zip_source_t *source = zip_source_buffer(zip, kept.constData(), zip_uint64_t(kept.size()), 0);
    if (!source)
        fail("entry", zip_get_error(zip));
    // On success the archive owns the source; on failure it stays with the caller, hence the free
    // in the error branch.
    const zip_int64_t index = zip_file_add(zip, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        zip_source_free(source);
        fail("entry", zip_get_error(zip));
    }
    const auto entry = zip_uint64_t(index);
    const bool stored = compression == Compression::stored;
    // The upper 16 bits of the attributes hold the Unix mode: S_IFREG | 0644 is 0x81A4, giving
    // 0x81A40000.
    if (zip_set_file_compression(zip, entry, stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE, stored ? 0 : kDeflateLevel) < 0
        || zip_file_set_mtime(zip, entry, m_archive->time, 0) < 0
        || zip_file_set_external_attributes(zip, entry, 0, ZIP_OPSYS_UNIX, zip_uint32_t(S_IFREG | 0644) << 16) < 0)
        fail("entry", zip_get_error(zip));
}

namespace {

// What libzip's callbacks share while it writes the archive: they come from
// C code, so a stop is noted here and thrown once zip_close has returned.
struct CloseWatch
{
    const WorkProgress &progress;
    bool stopped = false;

    static void report(zip_t *, double share, void *state)
    {
        auto *watch = static_cast<CloseWatch *>(state);
        try {
            // share runs from 0 to 1, so 0.25 is reported as step 250 of 1000.
            watch->progress.step(qint64(share * 1000), 1000);
        } catch (const WorkStopped &) {
            // An exception must not unwind through libzip's C frames. The next cancel call answers
            // 1 because of this flag, and zip_close then gives up with an error.
            watch->stopped = true;
        }
    }
    // Asked after every few kilobytes written.
    static int cancel(zip_t *, void *state)
    {
        auto *watch = static_cast<CloseWatch *>(state);
        if (!watch->stopped) {
            try {
                watch->progress.throwIfStopped();
            } catch (const WorkStopped &) {
                watch->stopped = true;
            }
        }
        return watch->stopped ? 1 : 0;
    }
};

} // namespace

QByteArray ZipArchiveWriter::finish(const WorkProgress &progress)
{
    zip_t *zip = m_archive->zip;
    if (!zip)
        throw StateError(QStringLiteral("The archive was already written."));
    CloseWatch watch{progress};
    zip_register_progress_callback_with_state(zip, 0.01, &CloseWatch::report, nullptr, &watch);
    zip_register_cancel_callback_with_state(zip, &CloseWatch::cancel, nullptr, &watch);
    const int closed = zip_close(zip);
    if (closed < 0) {
        // The archive stays open and is discarded with the writer.
        zip_register_progress_callback_with_state(zip, 0, nullptr, nullptr, nullptr);
        // watch lives in this stack frame while the archive outlives it after a failure, so both
        // callbacks are withdrawn before anything is thrown.
        zip_register_cancel_callback_with_state(zip, nullptr, nullptr, nullptr);
        if (watch.stopped)
            throw WorkStopped();
        fail("close", zip_get_error(zip));
    }
    // zip_close has freed the handle, and clearing it keeps ~Archive from discarding it again. The
    // entries' bytes were read during the close, so they can go only now.
    m_archive->zip = nullptr;
    m_entries.clear();

    QByteArray bytes = std::move(m_archive->committed);
    m_archive->committed = QByteArray();
    return bytes;
}

} // namespace zembra
