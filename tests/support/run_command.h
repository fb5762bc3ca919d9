#pragma once
// A shell command run to its end, as the tests that start the deadlanes program run it.
#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace deadlanes::testing {

struct CommandRun {
    int code;            // exit status; -1 when it did not exit normally
    std::string output;  // what it wrote to its standard output
};

inline CommandRun RunCommand(const std::string& command) {
    FILE* p = popen(command.c_str(), "r");
    std::string out;
    char buf[4096];
    while (p && fgets(buf, sizeof buf, p)) out += buf;
    int status = p ? pclose(p) : -1;
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

}  // namespace deadlanes::testing
