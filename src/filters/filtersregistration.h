#pragma once

// Puts the Filters, junk data and MailingLists files into the start-up, tick and quit
// sequence and fills the messages' services the mailing lists answer. Called once before
// start-up.
void registerFilters();

// The messages' services alone, for tests that load the files without the sequence.
void installFilterMessageServices();

class MessageFiltering;
class MailingListFolders;
// The filters and the mailing lists as the store asks them, for the program to install in
// the store's ports.
MessageFiltering &filtersForStore();
MailingListFolders &mailingListsForStore();

class JunkLearning;
// The junk filter's training and score over stored messages, for the program to install in
// the store's port.
JunkLearning &junkFilterForStore();
