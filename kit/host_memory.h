// How the program takes memory from the host. The start-up builds a few large
// lists on several threads at once, and every change to the mappings of a
// process with many threads holds up the others' page faults and interrupts
// their processors to flush address caches.
#pragma once

// Large blocks come from the heap and go back to it when freed, instead of
// being mapped and unmapped one by one, and the heap grows in big steps.
// Called at the program entry, before any thread starts.
void KeepLargeBlocksInHeap();
