/*
 * Sets two glibc malloc thresholds, which also stops glibc from moving the mapping threshold as
 * the program runs.
 */
#include "data/util/process_memory.h"

#if __has_include(<malloc.h>)
#include <malloc.h>
#endif

namespace zembra {

void configureProcessAllocator()
{
#if defined(__GLIBC__)
    constexpr int mapThreshold = 32 << 20;
    constexpr int trimThreshold = 256 << 20;
    mallopt(M_MMAP_THRESHOLD, mapThreshold);
    mallopt(M_TRIM_THRESHOLD, trimThreshold);
#endif
}

} // namespace zembra
