// Time bounds of tests in a sanitized build.
#pragma once

// GCC names an AddressSanitizer build with a macro, Clang with a feature.
#if defined(__SANITIZE_ADDRESS__)
#define ZEMBRA_TEST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZEMBRA_TEST_SANITIZED 1
#endif
#endif

namespace zembra::test {

#if defined(ZEMBRA_TEST_SANITIZED)
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif

// The sanitizers slow every memory access several times over: time bounds
// that measure the program grow by this factor in a sanitized build.
inline constexpr double kSanitizerTimeFactor = kSanitized ? 4.0 : 1.0;

} // namespace zembra::test
