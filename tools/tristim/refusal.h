// Refusals: the program's one way of reporting a failure. Whoever finds the
// fault throws a Refusal with the exit status it means and the message that
// names it (file, line and column where there are some); main prints it
// once and exits with that status.
#pragma once

#include <string>
#include <utility>

namespace tristim::cli {

// The exit statuses, one table: the help, the man page and tools/README
// print the same one.
constexpr int kExitOk = 0;
constexpr int kExitNoData = 1;     // the library has nothing for the request, or failed
constexpr int kExitInput = 2;      // usage error, unreadable or malformed input
constexpr int kExitWrite = 3;      // the results could not be written
constexpr int kExitTolerance = 4;  // a sample is beyond --tolerance of its standard

struct Refusal {
    int status = kExitInput;
    std::string message;  // without the "tristim: " that main puts before it
    bool usage = false;   // a usage error: main adds the usage line
};

[[noreturn]] inline void Refuse(int status, std::string message) { throw Refusal{status, std::move(message)}; }
[[noreturn]] inline void RefuseUsage(std::string message) { throw Refusal{kExitInput, std::move(message), true}; }

}  // namespace tristim::cli
