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

}  // namespace

void KeepLargeBlocksInHeap() {
#if defined(__GLIBC__)
  mallopt(M_MMAP_THRESHOLD, kMapThreshold);
  mallopt(M_TRIM_THRESHOLD, kTrimThreshold);
  mallopt(M_TOP_PAD, kGrowthStep);
#endif
}
