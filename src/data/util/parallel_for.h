#pragma once

#include <cstddef>
#include <functional>

namespace zembra {

// Calls work(i) for every i in [0, count), spread over threads of its own
// (not Qt's global pool, one core fewer than the machine has) and the calling
// thread, and returns when every call has returned. Calls run
// in no particular order and must not depend on each other; each should write
// only its own slot of a result prepared beforehand. The first exception a
// call throws is rethrown here once all calls have ended.
//
// The calling thread takes items too, so the work finishes even when every
// pool thread is busy (or when called from a pool thread).
void parallelFor(std::size_t count, const std::function<void(std::size_t)> &work);

} // namespace zembra
