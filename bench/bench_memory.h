#pragma once

// The process's resident memory as Linux reports it, for the benchmarks that
// count what an operation holds at its peak.

#include <QByteArray>
#include <QFile>
#include <QString>

namespace zembra::bench {

// A field of /proc/self/status ("VmRSS", "VmHWM") in megabytes (MiB), or 0
// where the system does not report it.
inline double statusMegabytes(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

// The peak resident memory (VmHWM) is counted again from what the process
// holds now.
inline void restartPeakMemory()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

} // namespace zembra::bench
