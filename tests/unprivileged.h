// Tests of what file permissions refuse run that part in a child process bound by them: root
// ignores them, so a root test runner (as CI is) hands the child to the user "nobody"; anyone
// else runs it as themselves.
#pragma once
#include <grp.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>

#include <gtest/gtest.h>

enum class ChildRun { Passed, Failed, NoOtherUser };

// Makes this process a user that file permissions bind: "nobody" for root, else as it is. False
// when root cannot leave.
inline bool becomeUnprivileged() {
    constexpr unsigned NOBODY = 65534;  // and "nogroup"
    return geteuid() != 0 || (setgroups(0, nullptr) == 0 && setgid(NOBODY) == 0 && setuid(NOBODY) == 0);
}

// Runs `body` in a child process as a user bound by file permissions, and tells whether every
// expectation in it held (its failures are printed by the child). The child ends with the test
// and after two minutes at most.
inline ChildRun runUnprivileged(const std::function<void()>& body) {
    constexpr int NO_OTHER_USER = 77;
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t child = fork();
    if (child < 0) return ChildRun::Failed;
    if (child == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        alarm(120);
        if (!becomeUnprivileged()) _exit(NO_OTHER_USER);
        body();
        std::fflush(stdout);
        _exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == NO_OTHER_USER) return ChildRun::NoOtherUser;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ChildRun::Passed : ChildRun::Failed;
}
