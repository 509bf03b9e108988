#pragma once

#include <QList>
#include <QMap>
#include <QString>

// One entry of the known senders (ownAddress false) or of the own addresses (true); an
// address may be a wildcard pattern. Each entry files itself in its list's map.
class KnownSender
{
public:
    KnownSender(const QString &address, bool ownAddress, bool accept, bool automatic);
    ~KnownSender();
    KnownSender(const KnownSender &) = delete;
    KnownSender &operator=(const KnownSender &) = delete;

    QString address() const { return senderAddress; }
    bool isOwnAddress() const { return own; }
    bool isAccepted() const { return accepted; }
    bool isAutomatic() const { return automaticEntry; }
    void setAddress(const QString &address);

private:
    QString senderAddress;
    bool own = false;
    bool accepted = true;
    bool automaticEntry = false;
};

using KnownSenderMap = QMap<QString, KnownSender *>;

// The known senders and the own addresses, each keyed by address, and whether "Senders"
// must be written.
class KnownSenderStore
{
public:
    KnownSenderMap &senders() { return known; }
    KnownSenderMap &ownAddresses() { return own; }
    bool isDirty() const { return dirty; }
    void setDirty(bool on) { dirty = on; }

private:
    KnownSenderMap known;
    KnownSenderMap own;
    bool dirty = false;
};

// The program's one store of senders, and its two maps.
KnownSenderStore &knownSenderStore();
KnownSenderMap &knownSenders();
KnownSenderMap &ownAddresses();

bool isKnownSender(const QString &address);
bool isRejectedSender(const QString &address);
bool isOwnAddress(const QString &address);
bool isAddressedToOwnAddress(const QString &addressList);
void nextKnownSender(KnownSender *&out, bool &more);
void nextOwnAddress(KnownSender *&out, bool &more);
void deleteAllKnownSenders();

// The glob of the entries: "*", "?" and "[...]", anchored, ignoring case.
bool senderPatternMatches(const QString &pattern, const QString &address);

// One Senders line as read: the four fields, escapes undone.
struct SenderLine
{
    QString address;
    bool ownAddress = false;
    bool accept = false;
    bool automatic = false;
};
struct SendersFileContents
{
    QList<SenderLine> lines;
    bool endSeen = false;
};
SendersFileContents parseSendersText(const QString &text);
QString sendersFileText();
// Undoes escapeText, keeping a backslash before any other character as older files hold.
QString unescapeStoredField(const QString &text);

bool readSenders(bool backup);
bool writeSenders();
