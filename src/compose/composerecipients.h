#pragma once

#include <QList>
#include <QPointer>
#include <QString>

class Group;

// Who a message is from and where it goes: the texts of the address and group fields, kept
// while the header grid does not show them and read by everything that builds, checks
// and sends the message, and the folder that files a copy.
struct ComposeRecipients
{
    QString from;
    QString to;
    // In a news window the addresses that get a copy by mail.
    QString cc;
    QString bcc;
    QString replyTo;
    QString newsgroups;
    QString followupTo;
    // Guarded: a group deleted while the window is open reads as none.
    QPointer<Group> fileInGroup;

    // Bcc, Reply-To or Followup-To holds text: the header grid opens with its advanced rows.
    bool fillsAdvancedFields() const;
    // To, Cc and Bcc as one comma list.
    QString mailAddressList() const;
    // The groups the message goes to: the mailing lists among the mail recipients, or in
    // news the newsgroups and the lists among the copies.
    QList<Group *> targetGroups(bool mail, bool news) const;
    // A text that goes out needs encoding: To and Bcc only in mail, Followup-To and
    // Newsgroups only in news.
    bool needEncoding(bool mail, bool news) const;
    // Some list or newsgroup the message reaches forbids archiving.
    bool reachNoArchiveGroup(bool mail, bool news) const;
};

// The first lists or newsgroups that forbid archiving among those the addresses and
// newsgroups name.
bool anyNoArchiveGroup(const QString &addresses, const QString &newsgroups);

// What the address book asks of messages to some recipients.
struct RecipientPreferences
{
    // Some recipient has preferences of its own.
    bool found = false;
    // They disagree: the last recipient's are taken, or the first character set.
    bool differing = false;
    bool sign = false;
    bool encrypt = false;
    bool receipt = false;
    // 0 when none names a known character set.
    int charsetMib = 0;
};

// Asks the address book (when one is installed) about every address of the comma list.
RecipientPreferences recipientPreferences(const QString &addressList);

// After a send: the recipients of the comma list that are not the user's own nor a
// mailing list become automatic contacts (addContacts) and known senders (whitelist).
void rememberRecipients(const QString &addressList, bool addContacts, bool whitelist);
