// An environment variable set for the life of a test's object and put back
// as it was (or unset) when the object goes.
#pragma once

#include <QByteArray>
#include <QtGlobal>

namespace zembra::test {

class ScopedEnvironmentVariable
{
public:
    explicit ScopedEnvironmentVariable(const char *name) : _name(name), _previous(qgetenv(name)) {}
    ~ScopedEnvironmentVariable()
    {
        if (_previous.isNull())
            qunsetenv(_name);
        else
            qputenv(_name, _previous);
    }
    ScopedEnvironmentVariable(const ScopedEnvironmentVariable &) = delete;
    ScopedEnvironmentVariable &operator=(const ScopedEnvironmentVariable &) = delete;

    void set(const QByteArray &value) { qputenv(_name, value); }

private:
    const char *_name;
    QByteArray _previous;
};

} // namespace zembra::test
