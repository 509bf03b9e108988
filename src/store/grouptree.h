#pragma once

class Account;

// Places every IMAP group under the group its name says is its parent: the raw name is cut
// at the account's hierarchy delimiter, last piece first, until a folder of that account
// has the prefix as its name. With notify, groupReparented tells the folder trees.
void reparentIMAPGroups(bool notify);

// Deletes, without the waste basket and without asking any server, every group of an
// account that is being removed.
void deleteAccountGroups(Account *account);
