#pragma once
// Running a program and collecting what it prints. Programs are started from an argument list,
// never through a shell, with standard input from /dev/null and no descriptor of ours but the
// output pipes.
#include <atomic>
#include <string>
#include <vector>

namespace platform {

struct ProcessResult {
    bool started = false;   // the program could be started
    bool finished = false;  // it ended by itself within the time allowed
    int exitCode = -1;      // its exit status when it exited normally, else -1
    std::string output;     // standard output (at most 4 MiB is kept)
    std::string errors;     // standard error (at most 64 KiB is kept)
};

// Runs the program (an absolute path) with the arguments. `environment` holds "NAME=value"
// entries that replace or add to the process environment for the child. A program that has not
// finished after `timeoutMs` milliseconds is killed; the result then says not finished. So is one
// still running when `cancel` (looked at every 50 ms) becomes true.
ProcessResult runProcess(const std::string& program, const std::vector<std::string>& arguments,
                         int timeoutMs, const std::vector<std::string>& environment = {},
                         const std::atomic<bool>* cancel = nullptr);

// The path of a program of the system folders (/usr/bin, /bin, /usr/sbin, /sbin); empty when
// none of them holds an executable of that name. PATH plays no part.
std::string findSystemProgram(const std::string& name);

// The resident memory of this process in KiB (from /proc/self/statm); -1 when it cannot be read.
long residentMemoryKiB();

} // namespace platform
