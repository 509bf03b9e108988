#pragma once

#include <QtGlobal>

#include <vector>

// Asks the system to back the untouched part of a large block (a line of many megabytes
// growing as it arrives) with huge pages. On virtual machines the first touch of every
// 4 KB page is an expensive fault, which made holding such a block cost several times
// what the bytes cost to receive; one fault per 2 MB removes that. The block stays
// ordinary memory, owned and freed as before. Does nothing for small blocks or where the
// system has no such advice.
void preferHugePages(void *block, qsizetype bytes);

// Room for count elements, with huge pages preferred while none of it is touched yet.
template<typename T>
void reserveWithHugePages(std::vector<T> &v, size_t count)
{
    v.reserve(count);
    preferHugePages(v.data(), qsizetype(v.capacity() * sizeof(T)));
}

// assign(count, value), the room reserved with huge pages preferred first.
template<typename T>
void assignWithHugePages(std::vector<T> &v, size_t count, const T &value)
{
    if (v.capacity() < count) {
        std::vector<T> fresh;
        reserveWithHugePages(fresh, count);
        v.swap(fresh);
    }
    v.assign(count, value);
}
