#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Files that must outlive the object that wrote them (drag sources: the drop target reads
// them after the drag has ended). The owner only names the maker and is never dereferenced.
void addTempFile(const void *owner, const QString &path);

// Deletes the files of owner's entries, or of every entry when owner is null (at quit),
// and forgets those entries whether or not the deletion succeeded; an entry naming a
// directory takes it away once it is empty. At quit the private directory createTempFile
// used goes as well once it is empty.
void removeTempFiles(const void *owner);

// Creates a new file holding data, readable by this user only, in the private temporary
// directory of privatetemp.h that no other user can enter, and records it for owner. fileName is the name the drop
// target should see; only its last path component is used, and a number is added when
// the name is taken. Returns the full path, or empty when the file could not be written.
QString createTempFile(const void *owner, const QString &fileName, const QByteArray &data);

// The recorded paths in order, for owner or for every entry when owner is null.
QStringList tempFiles(const void *owner = nullptr);
