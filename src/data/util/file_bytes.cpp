/*
 * Reads the rest of an open file into one buffer sized up front, which adviseHugePages gets before
 * the first read touches its pages. Reading stops at maxBytes + 1 bytes on each path.
 */
#include "data/util/file_bytes.h"

#include <QFile>

#include <algorithm>
#include <cstdint>

#ifdef Q_OS_LINUX
#include <sys/mman.h>
#endif

namespace zembra {

namespace {

constexpr qsizetype kHugePage = 2 * 1024 * 1024;

} // namespace

QByteArray readFileBytes(QFile &file, qsizetype maxBytes)
{
    if (file.isSequential())
        return file.read(maxBytes + 1);
    const qsizetype wanted = qsizetype(std::min<qint64>(file.size() - file.pos(), qint64(maxBytes) + 1));
    // Some files, such as those under /proc, report size 0 yet have content, so only a read can
    // tell.
    if (wanted <= 0)
        return file.read(maxBytes + 1);
    QByteArray bytes(wanted, Qt::Uninitialized);
    adviseHugePages(bytes.data(), wanted);
    qsizetype got = 0;
    while (got < wanted) {
        const qint64 read = file.read(bytes.data() + got, wanted - got);
        if (read <= 0)
            break;
        got += qsizetype(read);
    }
    bytes.truncate(got);
    // A file that grew since its size was taken is read on to the bound.
    if (got == wanted && wanted <= maxBytes)
        bytes += file.read(maxBytes + 1 - got);
    return bytes;
}

void adviseHugePages([[maybe_unused]] void *data, qsizetype size)
{
    if (size < 2 * kHugePage)
        return;
#ifdef Q_OS_LINUX
    const auto mask = std::uintptr_t(kHugePage - 1);
    const auto start = reinterpret_cast<std::uintptr_t>(data);
    // The start rounds up and the end down, leaving neighbouring memory out: 5 MiB starting 1 MiB
    // past a boundary gives 4 MiB.
    const std::uintptr_t first = (start + mask) & ~mask;
    const std::uintptr_t last = (start + std::uintptr_t(size)) & ~mask;
    if (last > first)
        madvise(reinterpret_cast<void *>(first), last - first, MADV_HUGEPAGE);
#endif
}

} // namespace zembra
