#include "data/util/start_timing.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#if defined(__linux__)
#include <unistd.h>
#endif

namespace zembra::start_timing {

namespace {

double nowMs()
{
    timespec now{};
#if defined(CLOCK_BOOTTIME)
    clock_gettime(CLOCK_BOOTTIME, &now);
#else
    clock_gettime(CLOCK_MONOTONIC, &now);
#endif
    return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6;
}

// When the process started, on the clock nowMs() reads; a negative value
// when the system does not say.
double processStartMs()
{
#if defined(__linux__) && defined(CLOCK_BOOTTIME)
    // The 22nd field of /proc/self/stat is the start in clock ticks since
    // boot; the command name (field 2) may hold spaces, so fields are counted
    // after its closing parenthesis.
    std::FILE *file = std::fopen("/proc/self/stat", "r");
    if (!file)
        return -1;
    char text[1024] = {};
    const size_t length = std::fread(text, 1, sizeof text - 1, file);
    std::fclose(file);
    text[length] = '\0';
    const char *field = std::strrchr(text, ')');
    if (!field)
        return -1;
    // After ") " comes field 3; field 22 is 19 further.
    for (int skipped = 0; skipped < 20 && field; ++skipped)
        field = std::strchr(field + 1, ' ');
    if (!field)
        return -1;
    const long long ticks = std::strtoll(field + 1, nullptr, 10);
    const long perSecond = sysconf(_SC_CLK_TCK);
    if (ticks <= 0 || perSecond <= 0)
        return -1;
    return double(ticks) * 1000.0 / double(perSecond);
#else
    return -1;
#endif
}

struct Clock
{
    bool on = false;
    double start = 0;
    double previous = 0;
};

Clock &clock()
{
    static Clock instance = [] {
        Clock made;
        const char *value = std::getenv("ZEMBRA_START_TIMING");
        made.on = value && std::strcmp(value, "1") == 0;
        if (made.on) {
            const double now = nowMs();
            const double started = processStartMs();
            made.start = started >= 0 && started <= now ? started : now;
            made.previous = made.start;
        }
        return made;
    }();
    return instance;
}

// The libraries are loaded and relocated once the App's static objects are
// made, which is before the program's main() runs.
[[maybe_unused]] const bool librariesLoaded = [] {
    mark("libraries loaded");
    return true;
}();

} // namespace

bool enabled()
{
    return clock().on;
}

void mark(const char *phase)
{
    Clock &c = clock();
    if (!c.on)
        return;
    const double now = nowMs();
    std::fprintf(stderr, "zembra start: %8.1f ms (+%7.1f)  %s\n", now - c.start, now - c.previous, phase);
    c.previous = now;
}

} // namespace zembra::start_timing
