// The allocator settings: once they are made, a block of a megabyte comes
// from the heap instead of a mapping of its own.
#include "kit/host_memory.h"

#include <gtest/gtest.h>

#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

TEST(KeepLargeBlocksInHeap, LargeBlockIsNotMappedOnItsOwn) {
#if !defined(__GLIBC__) || defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "only the GNU C library's own allocator has the settings";
#else
  KeepLargeBlocksInHeap();
  const size_t mappedBefore = mallinfo2().hblks;
  void* block = std::malloc(size_t{1} << 20);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(mallinfo2().hblks, mappedBefore);
  std::free(block);
#endif
}

}  // namespace
