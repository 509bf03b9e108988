#pragma once

#include <QtGlobal>

// Asks the system to back the untouched part of a large block (a line of many megabytes
// growing as it arrives) with huge pages. On virtual machines the first touch of every
// 4 KB page is an expensive fault, which made holding such a block cost several times
// what the bytes cost to receive; one fault per 2 MB removes that. The block stays
// ordinary memory, owned and freed as before. Does nothing for small blocks or where the
// system has no such advice.
void preferHugePages(void *block, qsizetype bytes);
