#pragma once

// Puts the Filters, junk data and MailingLists files into the start-up, tick and quit
// sequence and installs the store's filter, junk and mailing-list hooks. Called once
// before start-up.
void registerFilters();

// The hooks alone, for tests that load the files without the sequence.
void installFilterStoreHooks();

class ListMembership;
// The mailing lists as a message's subject and recipients meet them, for the program to
// install in the messages' port.
ListMembership &mailingListsForMessages();
