#pragma once

// Gives the heap that a large piece of work freed back to the system. The allocator keeps
// freed blocks for reuse, and once a large block has been freed it serves blocks up to that
// size (up to 32 MB) from its heap rather than from mappings of their own: the temporaries of
// a million-message open (the lines' places, the records read for the summaries, the keys of
// the threads and of the list's sort) stayed resident after it, about 40 bytes a message.
// Called once at the end of such work, not per message: it walks the allocator's free lists.
void releaseFreedHeap();
