#pragma once

class Contact;
class MailingList;

// What the store and the mailing lists tell every open address-book tree (contactlistview.cpp).
// Each call reaches every tree in turn; a null argument or a tree without a row for the
// object does nothing.
void contactAdded(Contact *contact);
void contactUpdated(Contact *contact);
void contactRemoved(Contact *contact);
void contactMoved(Contact *contact, Contact *newFolder);
void listAdded(MailingList *list);
void listUpdated(MailingList *list);
void listRemoved(MailingList *list);
