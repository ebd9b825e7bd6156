#pragma once

namespace zembra::start_timing {

// An opt-in account of where the program's start goes. With the environment
// variable ZEMBRA_START_TIMING set to 1, every mark() prints to standard error
// the milliseconds since the process was started and since the previous
// mark, with the phase that just ended:
//
//   zembra start:   212.4 ms (+  38.1)  project opened
//
// The process start comes from the system's record of it, which counts in
// clock ticks (10 ms on most systems); the steps between marks are exact.
// Without the variable a mark costs one test of a flag.
bool enabled();
void mark(const char *phase);

} // namespace zembra::start_timing
