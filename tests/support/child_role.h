// Child roles: work that a test needs done in a process of its own, such as a
// restore that is killed halfway. The test starts this same test program again
// (QCoreApplication::applicationFilePath()) with childRoleArguments(); main
// then runs the registered role instead of the tests and exits with its answer.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <map>

namespace zembra::test {

// Answers the exit code; the arguments are those given after the role's name.
using ChildRole = std::function<int(const QStringList &arguments)>;

inline QString childRoleOption() { return QStringLiteral("--child-role="); }

// How the program ends after a role. By default the threads are waited for
// while the application object still exists. A role that stands in for the
// program's own main ends as main does: the application object goes first,
// with whatever the role left running, and only then are threads waited for.
enum class ChildEnding { threadsFirst, applicationFirst };

inline std::map<QString, ChildRole> &childRoles()
{
    static std::map<QString, ChildRole> roles;
    return roles;
}

inline std::map<QString, ChildEnding> &childEndings()
{
    static std::map<QString, ChildEnding> endings;
    return endings;
}

// Registers at static initialisation: `const bool registered = registerChildRole(...);`.
inline bool registerChildRole(const QString &name, ChildRole role, ChildEnding ending = ChildEnding::threadsFirst)
{
    childEndings()[name] = ending;
    return childRoles().emplace(name, std::move(role)).second;
}

// The command line that makes the test program run the role `name`.
inline QStringList childRoleArguments(const QString &name, const QStringList &arguments)
{
    return QStringList{childRoleOption() + name} + arguments;
}

} // namespace zembra::test
