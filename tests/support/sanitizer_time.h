// Time bounds of tests in a sanitized build.
#pragma once

namespace zembra::test {

// The sanitizers slow every memory access several times over: time bounds
// that measure the program grow by this factor in a sanitized build.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr double kSanitizerTimeFactor = 4.0;
#else
inline constexpr double kSanitizerTimeFactor = 1.0;
#endif

} // namespace zembra::test
