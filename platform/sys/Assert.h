// Programmer errors: a broken invariant stops the program with its message where it is found, in debug
// and sanitizer builds (without NDEBUG); release builds compile the checks away. Not for user input or
// for failures a caller can handle: those are exceptions.
#pragma once

namespace corvane {

[[noreturn]] void AssertionFailed(const char* condition, const char* message, const char* file, int line);

} // namespace corvane

#ifdef NDEBUG
#define CORVANE_ASSERT(condition, message) static_cast<void>(0)
#else
#define CORVANE_ASSERT(condition, message)                                                                   \
    ((condition) ? static_cast<void>(0) : ::corvane::AssertionFailed(#condition, message, __FILE__, __LINE__))
#endif
