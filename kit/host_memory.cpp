// The host's allocator settings; only the GNU C library offers them.
#include "kit/host_memory.h"

// Any library header tells whether the library is the GNU one.
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

constexpr int kMapThreshold = 32 << 20;  // the largest the library accepts
constexpr int kTrimThreshold = 256 << 20;
constexpr int kGrowthStep = 4 << 20;
// The library gives threads arenas of their own, each reserving 64 MiB of
// address space, up to eight for every processor: a start on fifteen
// processors reserved a gigabyte, and under an address-space limit (ulimit
// -v) of a few hundred MiB it failed at random, in an allocation or in the
// library itself. The threads allocate little (their buffers are reserved
// once), so a few arenas keep them from waiting on one another.
constexpr int kArenas = 4;

}  // namespace

void KeepLargeBlocksInHeap() {
#if defined(__GLIBC__)
  mallopt(M_MMAP_THRESHOLD, kMapThreshold);
  mallopt(M_TRIM_THRESHOLD, kTrimThreshold);
  mallopt(M_TOP_PAD, kGrowthStep);
  mallopt(M_ARENA_MAX, kArenas);
#endif
}
