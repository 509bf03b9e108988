#pragma once

// The filters' face, what the other subsystems and the program include:
//   filtersregistration.h  their registration and the port answers they give
//   filterports.h          the ports the layers above fill (contacts, compose, bouncing)
//   filterevents.h         their notices (a filter, known sender or mailing list added or gone)
//   filter.h               one filter, its clauses and actions, the filter store
//   junkfilter.h           the junk classifier, its training and "Bayes"
//   junkdecision.h         whether an arriving message is junk
//   knownsenders.h         the known senders and own addresses, "Senders"
//   mailinglist.h          the mailing lists and their store
//   searchengine.h         the stepping search behind the Search window
//   userslist.h            the addresses of the program's own users' list
// The *_p.h headers beside them are the filters' own, and the search's searchabsence.h and
// searchcandidates.h.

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
