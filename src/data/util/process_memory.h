#pragma once

namespace zembra {

// Tunes the C library's allocator for a program that builds large documents
// in memory. By default glibc hands freed memory at the top of the heap back
// to the system as soon as a few hundred kilobytes are free, and serves
// blocks above a moving threshold with their own mappings; a PDF export of a
// long book or a decoded camera picture then maps, faults in and unmaps the
// same memory thousands of times. Keeping up to 256 MiB of freed heap and
// mapping only blocks of 32 MiB or more removes that churn. Call once at
// start-up; does nothing where the allocator is not glibc's.
void configureProcessAllocator();

} // namespace zembra
