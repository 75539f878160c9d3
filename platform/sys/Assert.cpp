/*
 * Reports a failed assertion on standard error as "file:line: message (condition)", then aborts
 * the process.
 */
#include "platform/sys/Assert.h"

#include <cstdio>
#include <cstdlib>

namespace corvane {

void AssertionFailed(const char* condition, const char* message, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: %s (%s)\n", file, line, message, condition);
    std::fflush(stderr);
    std::abort();
}

} // namespace corvane
