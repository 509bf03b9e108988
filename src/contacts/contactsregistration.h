#pragma once

// The address book's face, what the other subsystems and the program include:
//   contactsregistration.h  its registration and the port answers it gives
//   contactevents.h         its notices (the birthdays changed)
//   contactstore.h          the contacts, their look-ups and order
//   contact.h               one contact, folder or distribution list
//   contacteditor.h         the contact properties dialog
//   addresspicker.h         the address picker window
//   aliases.h               aliases and distribution lists expanded in address texts
// The *_p.h headers beside them are the address book's own.

// Puts the address book into the program: its file loads at start-up and saves on the tick
// and at quit; the compose window, the junk filter, the filter actions, the lists, the viewer
// and the new-mail chime ask it about addresses; the main window's Tools command opens it.
// Called once before start-up.
void registerContacts();

class AddressBook;
// The contact editors on a shown message's addresses and cards, for the program to install
// in the viewer's port.
AddressBook &contactEditorsForViewer();

class ContactAddresses;
// The address book as the junk decision and the filter actions ask it, for the program to
// install in the filters' port.
ContactAddresses &contactAddressesForFilters();

class RecipientContacts;
// The send options and automatic contacts of a message's recipients, for the program to
// install in the compose window's port.
RecipientContacts &contactsForRecipients();

class AddressBookWindow;
// The address book window the main window opens, for the program to install in the
// application's port.
AddressBookWindow &addressBookForMainWindow();

class ContactSounds;
// The contacts' arrival sounds, for the program to install in the application's port.
ContactSounds &contactSoundsForNewMail();

class ListContacts;
// Contact names and contacts derived from messages, for the program to install in the
// folders' port.
ListContacts &contactsForLists();

class AddressChoices;
// The address fields' aliases and picker, for the program to install in the toolkit's port.
AddressChoices &addressBookForFields();
