// Work measured in a process of its own: how long it takes (on the clock and
// in processor time, which other programs running at the same time barely
// change) and how far it raises the peak of resident memory, untouched by
// what the test program allocated before. The child role prepares its input, then calls
// measureInChild around the work; the test runs the role with
// runMeasuredChild and reads the figures back.
#pragma once

#include "support/child_role.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cstdio>
#include <sys/resource.h>
#include <functional>

namespace zembra::test {

// A field of /proc/self/status in kB ("VmHWM", "VmRSS"); -1 when unknown.
inline qint64 processStatusKb(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').front().toLongLong();
    }
    return -1;
}

// Processor time of this process so far (user and system, all threads), ms.
inline qint64 processorTimeMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (qint64(usage.ru_utime.tv_sec) + usage.ru_stime.tv_sec) * 1000
           + (qint64(usage.ru_utime.tv_usec) + usage.ru_stime.tv_usec) / 1000;
}

// Runs the work after resetting the peak of resident memory, and prints the
// growth of that peak over the memory resident before the work, and the time
// taken. Answers the work's exit code.
inline int measureInChild(const std::function<int()> &work)
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (!clear.open(QIODevice::WriteOnly) || clear.write("5") != 1)
        return 4;
    clear.close();
    const qint64 before = processStatusKb("VmRSS");
    const qint64 processorBefore = processorTimeMs();
    QElapsedTimer timer;
    timer.start();
    const int code = work();
    const qint64 elapsed = timer.elapsed();
    const qint64 processor = processorTimeMs() - processorBefore;
    const qint64 peak = processStatusKb("VmHWM");
    std::printf("measured peak_growth_kb=%lld elapsed_ms=%lld cpu_ms=%lld\n", static_cast<long long>(peak - before),
                static_cast<long long>(elapsed), static_cast<long long>(processor));
    std::fflush(stdout);
    return code;
}

struct ChildMeasurement
{
    // Whether the child finished in time and printed its figures.
    bool measured = false;
    int exitCode = -1;
    double peakGrowthMb = 0;
    double seconds = 0;
    double processorSeconds = 0;
    QString output;
};

// A bound for a measured child that is a guard against a hang only: decoding
// and importing large pictures under the sanitizers, on a machine busy with
// other work, takes minutes.
inline constexpr int kHangBoundMs = 600'000;

// Runs the child role and waits for it at most timeoutMs.
inline ChildMeasurement runMeasuredChild(const QString &role, const QStringList &arguments, int timeoutMs)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.start(QCoreApplication::applicationFilePath(), childRoleArguments(role, arguments));
    ChildMeasurement result;
    if (!child.waitForFinished(timeoutMs)) {
        child.kill();
        child.waitForFinished(5000);
        result.output = QStringLiteral("no answer within %1 ms").arg(timeoutMs);
        return result;
    }
    result.exitCode = child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
    result.output = QString::fromUtf8(child.readAllStandardOutput() + child.readAllStandardError());
    static const QRegularExpression figures(QStringLiteral("measured peak_growth_kb=(-?\\d+) elapsed_ms=(\\d+) cpu_ms=(\\d+)"));
    const QRegularExpressionMatch match = figures.match(result.output);
    if (!match.hasMatch())
        return result;
    result.measured = true;
    result.peakGrowthMb = match.captured(1).toDouble() / 1024;
    result.seconds = match.captured(2).toDouble() / 1000;
    result.processorSeconds = match.captured(3).toDouble() / 1000;
    return result;
}

// Runs the child role on the input given as a file, whose path comes first
// among the role's arguments.
inline ChildMeasurement runMeasuredChildOn(const QByteArray &input, const QString &role,
                                           const QStringList &arguments, int timeoutMs)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("input"));
    QFile file(path);
    if (!dir.isValid() || !file.open(QIODevice::WriteOnly) || file.write(input) != input.size()) {
        ChildMeasurement failed;
        failed.output = QStringLiteral("the input could not be written");
        return failed;
    }
    file.close();
    return runMeasuredChild(role, QStringList{path} + arguments, timeoutMs);
}

} // namespace zembra::test
