#pragma once

#include <QString>

// "Accounts/Index": read at start-up (false stops it) and written when dirty.
bool readAccounts(bool backup);
bool writeAccounts(bool force = false);

// The protected form of a password in the accounts file's fourth field, and back. A field
// without the marker is a plain password of an older file.
QString protectedPasswordField(const QString &password);
// False when the field is protected but does not open with this user's key.
bool passwordFromField(const QString &field, QString &password, bool *wasPlain);
