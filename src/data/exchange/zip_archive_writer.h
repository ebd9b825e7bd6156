#pragma once

#include "data/util/work_progress.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <vector>

namespace zembra {

// Builds a ZIP archive in memory, entry by entry, in the order the entries are
// added (DOCX and EPUB readers care about that order). The entries' bytes are
// not copied: each QByteArray added is kept (shared, not duplicated) until
// finish() has written the archive.
class ZipArchiveWriter
{
public:
    // Text parts are deflated; image data (PNG, JPEG, GIF) is compressed
    // already and is stored as it is, which deflate would only slow down.
    enum class Compression { stored, deflate };

    // sizeHint: the expected size of the archive, reserved up front.
    explicit ZipArchiveWriter(qsizetype sizeHint = 0);
    ~ZipArchiveWriter();
    ZipArchiveWriter(const ZipArchiveWriter &) = delete;
    ZipArchiveWriter &operator=(const ZipArchiveWriter &) = delete;

    // Adds one entry with file mode 0644 and the time of writing. Throws
    // StateError when the archive library refuses it.
    void add(const QString &name, const QByteArray &bytes, Compression compression = Compression::deflate);

    // Writes the archive and answers its bytes; the writer is spent afterwards.
    // The compression reports to the progress and looks at its stop as it
    // goes (throwing WorkStopped), since a long book's text is one entry.
    QByteArray finish(const WorkProgress &progress = {});

private:
    struct Archive;
    std::unique_ptr<Archive> m_archive;
    std::vector<QByteArray> m_entries;
};

} // namespace zembra
