#pragma once

#include <QByteArray>

class Account;
class Group;

// One message handed to the store by a mail fetch (POP3, IMAP) or the batch import.
struct FetchedMessage
{
    Group *target = nullptr;
    QByteArray raw;
    // compressMessage(raw) made ahead (compressMessageAhead), or empty; stored as such while
    // the bytes to store are still raw.
    QByteArray compressedRaw;
    bool headerOnly = false;
    Account *account = nullptr;
    // IMAP UID, NNTP article number or POP3 key; 0 when the message has none.
    int serverId = 0;
    // 0 gives the message the group's next number (and runs the filters); a given number
    // keeps the place an earlier copy had and skips them.
    int number = 0;
    bool read = false;
    bool replied = false;
    bool flagged = false;
    // The filter kinds to run when the message has no account to tell mail from news.
    bool filterMail = false;
    bool filterNews = false;
    bool junk = false;
};
