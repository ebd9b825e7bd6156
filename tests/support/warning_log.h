// Catches what the program logs as warnings while a test runs.
#pragma once

#include <QStringList>
#include <QtGlobal>

namespace zembra::test {

// Collects the warnings (and, apart, the critical messages) logged while it
// lives.
class WarningLog
{
public:
    WarningLog()
    {
        current = this;
        m_previous = qInstallMessageHandler(&WarningLog::handle);
    }
    ~WarningLog()
    {
        qInstallMessageHandler(m_previous);
        current = nullptr;
    }
    WarningLog(const WarningLog &) = delete;
    WarningLog &operator=(const WarningLog &) = delete;

    QStringList warnings;
    // Its critical messages, apart.
    QStringList critical;

private:
    static void handle(QtMsgType type, const QMessageLogContext &, const QString &message)
    {
        if (current && type == QtWarningMsg)
            current->warnings.append(message);
        if (current && type == QtCriticalMsg)
            current->critical.append(message);
    }

    static inline WarningLog *current = nullptr;
    QtMessageHandler m_previous = nullptr;
};

} // namespace zembra::test
