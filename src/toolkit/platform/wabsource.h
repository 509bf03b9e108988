#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>

// The Windows Address Book library as the contacts importer calls it: WABOpen gives the
// address book and the WAB object, the address book the personal address book's entry id and
// its container, the container a contents table of rows of tagged properties, and the WAB
// object frees what those calls handed out. The real source finds no such library on Linux.

// One property of a row: its tag (type in the low word) and, for 8-bit strings, the bytes.
struct WabProperty
{
    quint32 tag = 0;
    QByteArray text;
};

struct WabRow
{
    QList<WabProperty> properties;
};

struct WabRowSet
{
    QList<WabRow> rows;
};

namespace WabValue {
enum : quint32 {
    BestAccess = 0x10,     // MAPI_BEST_ACCESS
    AddressBookContainer = 4, // MAPI_ABCONT
    DisplayName = 0x3001001E,  // PR_DISPLAY_NAME_A
    EmailAddress = 0x3003001E  // PR_EMAIL_ADDRESS_A
};
}

// What WABOpen hands out; each call is false where the library's returns an error.
class WabAddressBook
{
public:
    virtual ~WabAddressBook() = default;
    virtual bool getPAB(QByteArray &entryId) = 0;
    virtual bool openEntry(const QByteArray &entryId, quint32 flags, quint32 &objectType) = 0;
    // The opened container's contents table, then its rows.
    virtual bool getContentsTable(quint32 flags) = 0;
    virtual bool getRowCount(quint32 flags, quint32 &count) = 0;
    virtual bool queryRows(int count, quint32 flags, WabRowSet *&rows) = 0;
    // The WAB object's FreeBuffer, for a row (&rows->rows[i]) and for the set.
    virtual void freeBuffer(const void *buffer) = 0;
};

class WabSource
{
public:
    virtual ~WabSource() = default;
    // The library's path: the default value of HKEY_LOCAL_MACHINE "Software\Microsoft\WAB\
    // DLLPath"; empty when the registry has none.
    virtual QString libraryPath();
    // WABOpen of the library; null when it cannot be loaded, lacks the function or fails.
    virtual std::unique_ptr<WabAddressBook> open(const QString &libraryPath) = 0;
};

WabSource &wabSource();
void setWabSource(WabSource *source);
