#pragma once

class Group;

// Starts the Message-ID table afresh and adds every live, undeleted message of every group
// from its Overview file.
bool rebuildIdDatabase();

// Adds (and logs) the Message-ID of every live, undeleted message of the group. An Overview
// file that cannot be opened is reported and the group passed over (true).
bool addGroupMessageIds(Group *group);
