#pragma once

#include <QLinkedList>
#include <cstdlib>

// Puts a work list of pointers into random order with the C library's generator (seeded
// at start-up). Every copy of a drawn element leaves the old list with it, so a pointer
// listed twice comes out once.
template <typename T>
void shuffleList(QLinkedList<T *> &list)
{
    QLinkedList<T *> shuffled;
    while (!list.isEmpty()) {
        auto it = list.begin();
        std::advance(it, std::rand() % list.size());
        T *const chosen = *it;
        shuffled.append(chosen);
        list.removeAll(chosen);
    }
    list = shuffled;
}
