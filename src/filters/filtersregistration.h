#pragma once

// Puts the Filters, junk data and MailingLists files into the start-up, tick and quit
// sequence. Called once before start-up.
void registerFilters();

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

class ListMembership;
// The mailing lists as a message's subject and recipients meet them, for the program to
// install in the messages' port.
ListMembership &mailingListsForMessages();
