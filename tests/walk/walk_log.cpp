#include "walk_log.h"

#include <QByteArray>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstring>
#include <unistd.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
#define ZEMBRA_WALK_SANITIZED 1
#endif
#endif
#if !defined(ZEMBRA_WALK_SANITIZED) && defined(__SANITIZE_ADDRESS__)
#define ZEMBRA_WALK_SANITIZED 1
#endif
#ifdef ZEMBRA_WALK_SANITIZED
#include <sanitizer/common_interface_defs.h>
#endif

namespace zembra::test::walk_log {

namespace {

constexpr std::size_t kLineBytes = 320;

char g_book[64] = {};
unsigned g_seed = 0;
int g_actions = 0;
std::atomic<int> g_run{0};
std::atomic<bool> g_walking{false};
// The ring: slot (run % kRemembered) holds the action numbered run.
char g_lines[kRemembered][kLineBytes] = {};
std::atomic<bool> g_printed{false};

void writeText(const char *text)
{
    const std::size_t length = std::strlen(text);
    std::size_t written = 0;
    while (written < length) {
        const ssize_t n = ::write(STDERR_FILENO, text + written, length - written);
        if (n <= 0)
            return;
        written += std::size_t(n);
    }
}

void writeNumber(unsigned long value)
{
    char digits[24];
    int at = 23;
    digits[at] = '\0';
    do {
        digits[--at] = char('0' + value % 10);
        value /= 10;
    } while (value != 0 && at > 0);
    writeText(digits + at);
}

void copyInto(char *target, std::size_t size, const QByteArray &text)
{
    const std::size_t length = std::min(size - 1, std::size_t(text.size()));
    std::memcpy(target, text.constData(), length);
    target[length] = '\0';
}

// The handlers these replaced: a sanitizer's, which reports the fault with
// its stack, or the default.
struct sigaction g_previous[NSIG] = {};

void onFatalSignal(int number)
{
    if (g_book[0] != '\0')
        print();
    sigaction(number, &g_previous[number], nullptr);
    // A bad access happens again on return, under the handler before; an
    // abort or a stop from outside is raised again.
    if (number == SIGABRT || number == SIGTERM)
        std::raise(number);
}

#ifdef ZEMBRA_WALK_SANITIZED
void onSanitizerDeath()
{
    if (g_book[0] != '\0')
        print();
}
#endif

void installHandlers()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    // A bad access, an abort (a failed Qt assertion, the C library's heap
    // checks) and a stop from outside (the runner's time bound) print the
    // record, then go on to the handler before (under the sanitizers, theirs
    // reports the fault); a sanitizer's own report calls back below.
    for (int number : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTERM}) {
        struct sigaction action = {};
        action.sa_handler = onFatalSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_NODEFER;
        sigaction(number, &action, &g_previous[number]);
    }
#ifdef ZEMBRA_WALK_SANITIZED
    __sanitizer_set_death_callback(onSanitizerDeath);
#endif
}

} // namespace

void begin(const QString &book, unsigned seed, int actions)
{
    installHandlers();
    copyInto(g_book, sizeof g_book, book.toUtf8());
    g_seed = seed;
    g_actions = actions;
    g_run.store(0);
    g_printed.store(false);
    for (auto &line : g_lines)
        line[0] = '\0';
    g_walking.store(true);
}

void end()
{
    g_walking.store(false);
}

void note(int number, const QString &description)
{
    char *line = g_lines[number % kRemembered];
    // The line is rewritten in place: a signal while it is half written
    // prints a cut line, never a read past its end.
    line[0] = '\0';
    const QByteArray text = QByteArray::number(number) + ". " + description.toUtf8();
    copyInto(line, kLineBytes, text);
    g_run.store(number);
}

void print()
{
    if (g_printed.exchange(true))
        return;
    const int run = g_run.load();
    writeText("\n=== random walk failed: book ");
    writeText(g_book);
    writeText(", seed ");
    writeNumber(g_seed);
    writeText(", at action ");
    writeNumber(static_cast<unsigned long>(run));
    writeText(" of ");
    writeNumber(static_cast<unsigned long>(g_actions));
    // The walk's end (closing what is left open, the last words typed, the
    // window taken down) is numbered after its actions and follows from the
    // whole walk: it runs again with the walk's own count.
    writeText(!g_walking.load() ? " (after the walk)" : run > g_actions ? " (at its end)" : "");
    writeText("\n=== again: ZEMBRA_WALK_SEED=");
    writeNumber(g_seed);
    writeText(" ZEMBRA_WALK_ACTIONS=");
    writeNumber(static_cast<unsigned long>(std::clamp(run, 1, std::max(g_actions, 1))));
    writeText("\n=== the last actions:\n");
    for (int number = std::max(1, run - kRemembered + 1); number <= run; ++number) {
        writeText("  ");
        writeText(g_lines[number % kRemembered]);
        writeText("\n");
    }
    writeText("=== end of the walk's record\n");
}

} // namespace zembra::test::walk_log
