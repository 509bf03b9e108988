#pragma once

#include <QString>

#include <functional>

// Emptying and deleting a group take its files away in one step: the group's directory is
// renamed to "<id>.deleted" before anything is removed, so that a kill at any point leaves
// either the directory with every file or the aside one. The next start finishes or rolls
// back what it finds (settleInterruptedDeletions).

// Where the group directory of the id goes while it is emptied or deleted.
QString asideDirectoryPath(const QString &groupDirectory);

// The steps of an emptying or a deletion, in order, for the tests that stop the process
// at each of them.
enum class GroupRemovalStep {
    // The index is flushed and every file of the group closed.
    FilesClosed,
    // The directory carries its aside name; nothing is removed yet.
    MovedAside,
    // Emptying: the group's fresh directory and Group file are there.
    DirectoryRemade,
    // Deletion: the groups file no longer lists the group.
    ListWritten,
    // The Message-ID table no longer names the group's messages.
    IdsForgotten,
    // The aside directory is gone.
    FilesRemoved,
};
void setGroupRemovalStepHookForTesting(std::function<void(GroupRemovalStep)> hook);

// What a start found of removals a kill cut short.
struct InterruptedRemovals
{
    // Folders given back whole: their directory had been moved aside, nothing more.
    QStringList restored;
    // Ids whose aside directory was removed: a deletion or an emptying that had got past
    // the point of no return. Their groups (if still listed) hold no messages now, and
    // that is what the user asked for.
    QList<int> finished;
};

// Looks for "<id>.deleted" directories in "Groups": one whose group is listed while its
// own directory is missing goes back under its name; any other is removed.
InterruptedRemovals settleInterruptedDeletions();
