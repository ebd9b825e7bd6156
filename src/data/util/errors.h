#pragma once

#include <QString>
#include <stdexcept>

namespace zembra {

// The program's own errors. Each carries a fixed English message that screens
// show after the action's text; SQLite's errors pass through as SQLite::Exception.
class ZembraError : public std::runtime_error
{
public:
    explicit ZembraError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString &message() const noexcept { return m_message; }

private:
    QString m_message;
};

// The data is not in the state the operation needs.
class StateError : public ZembraError
{
public:
    using ZembraError::ZembraError;
};

// An argument is unacceptable.
class ArgumentError : public ZembraError
{
public:
    using ZembraError::ZembraError;
};

// Input (a file, a text to import) is not in the expected format.
class FormatError : public ZembraError
{
public:
    using ZembraError::ZembraError;
};

} // namespace zembra
