#pragma once

#include <QtGlobal>

#include <functional>

class HookMembers;

class Group;

// Nothing here crosses a layer. The disk figures fall back on the store's own when unset;
// tests answer them where no file could.
struct FolderHooks
{
    // A group's disk usage (stored, bin files, full sizes); unset, the store's own figures.
    std::function<void(Group *group, qint64 &stored, qint64 &disk, qint64 &full)> diskUsage;

    // Every member by name, filled or not (the check that start-up fills the seams).
    void listMembers(HookMembers &members) const;
};

FolderHooks &folderHooks();
