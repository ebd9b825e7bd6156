// Another user of this computer, for tests that run as the superuser (which
// may write any file): a child process gives up the superuser's rights and
// becomes that user before it touches a file.
#pragma once

#include <grp.h>
#include <sys/prctl.h>
#include <sys/types.h>
#include <unistd.h>

namespace zembra::test {

// The user "nobody" of the usual Linux systems.
inline constexpr uid_t otherUserId = 65534;

// Becomes the user (and its group of the same number) for good, with no
// other group; false when it cannot.
inline bool becomeUser(uid_t uid)
{
    if (::geteuid() == uid)
        return true;
    if (::setgroups(0, nullptr) != 0 || ::setresgid(uid, uid, uid) != 0 || ::setresuid(uid, uid, uid) != 0)
        return false;
    // A change of user makes the process one no tool may look into, the
    // sanitizers' leak check included.
    ::prctl(PR_SET_DUMPABLE, 1);
    return true;
}

} // namespace zembra::test
