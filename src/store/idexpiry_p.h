#pragma once

class MessageIdTable;

// The daily expiry of a Message-ID table that points into the group list (the table's
// `expireIds` with the groups' answers). The table asks about its copies line by line in
// the order they were stored; a log that interleaves many groups would otherwise load
// another group's index through the 16-slot cache for nearly every line. Here each group's
// index is read once and the copy states answered from that reading, which stays right
// because the expiry changes no group. The table gets the groups' usual answers back
// afterwards.
bool expireStoredIds(MessageIdTable &table, bool checkDeleted);

// The start-up load of the table, whose rebuild from the log (after a kill, or with a
// damaged table) asks the same line-by-line questions.
bool loadStoredIds(MessageIdTable &table);
