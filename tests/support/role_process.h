// A role of this test program in a process of its own (see child_role.h),
// talked to through its standard input and output: the test waits for its
// first line, tells it to finish with a line of its own, or kills it.
#pragma once

#include "support/child_role.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QProcess>
#include <QStringList>

#include <optional>

#include <csignal>
#include <sys/types.h>

namespace zembra::test {

class RoleProcess
{
public:
    RoleProcess(const QString &role, const QStringList &arguments)
    {
        _process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        _process.start(QCoreApplication::applicationFilePath(), childRoleArguments(role, arguments));
    }
    // A child the test left running is killed, so that none outlives it.
    ~RoleProcess()
    {
        if (_process.state() != QProcess::NotRunning) {
            _process.kill();
            _process.waitForFinished(30000);
        }
    }
    RoleProcess(const RoleProcess &) = delete;
    RoleProcess &operator=(const RoleProcess &) = delete;

    qint64 pid() const { return _process.processId(); }
    int exitCode() const { return _process.exitCode(); }

    // Its first line, waited for with a bound only against a hang; none when
    // it ends or the bound passes first.
    std::optional<QByteArray> firstLine()
    {
        while (!_output.contains('\n')) {
            if (!_process.waitForReadyRead(60000))
                return std::nullopt;
            _output += _process.readAllStandardOutput();
        }
        return _output.left(_output.indexOf('\n'));
    }

    // Writes the line, closes its input and waits for its end; answers its
    // exit code, or -1 should it not end.
    int finishOn(const char *line)
    {
        _process.write(line);
        _process.closeWriteChannel();
        return _process.waitForFinished(60000) ? _process.exitCode() : -1;
    }

    // Ends it as a crash would, with nothing left to run.
    void killHard()
    {
        ::kill(pid_t(_process.processId()), SIGKILL);
        _process.waitForFinished(60000);
    }

private:
    QProcess _process;
    QByteArray _output;
};

} // namespace zembra::test
