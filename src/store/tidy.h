#pragma once

class Group;

// The daily run: every group tidied, empty folders in the waste basket deleted, the
// Message-ID table expired. Unless forced, once a day ("LastTidy"). A group whose tidy
// fails does not keep the others from theirs; the result is then false.
bool tidyAllGroups(bool force);

// Deletes the groups below group (and group itself unless isRoot) that hold no messages,
// deepest first.
bool deleteEmptyGroups(Group *group, bool isRoot);
