#pragma once

#include "transfer/imaptokens.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// One IMAP response, typed: a status response (tagged or untagged OK, NO, BAD, BYE, PREAUTH)
// with its response code, an untagged data response ("* 12 FETCH (...)", "* LIST ...",
// "* SEARCH 3 4", "* CAPABILITY ..."), or a continuation request. Built from the text the
// response reader assembled and its literals.
struct IMAPResponse
{
    enum Kind : quint8 { Untagged, Tagged, Continuation, Unreadable };

    Kind kind = Unreadable;
    // The whole response as it reads, without its line end (literals as references).
    QByteArray line;
    QByteArray tag;
    // OK, NO, BAD, BYE or PREAUTH as the server wrote it; empty for a data response.
    QByteArray status;
    // The response code in brackets after the status, upper-cased, and its arguments.
    QByteArray code;
    QList<IMAPToken> codeArguments;
    // The text after the status and its code, after a "+", or after a data response's name.
    QByteArray text;
    // A data response: its number ("* 3 EXISTS") when it has one, its name upper-cased
    // and what follows, tokenized (dataRead false when that did not read).
    bool numbered = false;
    quint32 number = 0;
    QByteArray name;
    QList<IMAPToken> data;
    bool dataRead = false;

    bool isStatus() const { return !status.isEmpty(); }
    // The status word compared as the client must: "OK" exactly, so "ok" is no OK.
    bool isOk() const { return status == "OK"; }
    bool isNo() const { return status == "NO"; }
    bool isData(QByteArrayView dataName) const { return kind == Untagged && name == dataName; }
};

IMAPResponse parseImapResponse(const QByteArray &response, const QList<QByteArray> &literals);

// The flags of a message and its junk keywords: junk is $Junk or $AutoJunk without
// $NotJunk. Names compare in any case.
struct IMAPFlags
{
    bool seen = false;
    bool answered = false;
    bool flagged = false;
    bool deleted = false;
    bool junk = false;
};
IMAPFlags readImapFlags(const IMAPToken &list);

// The items of a "* n FETCH (...)" response, by name.
class IMAPFetchItems
{
public:
    // False when the response is no readable FETCH.
    bool read(const IMAPResponse &response);

    quint32 sequence = 0;
    // The value of the first item of that name (in any case), or null.
    const IMAPToken *item(QByteArrayView name) const;
    // The first UID item whose value is a number that fits.
    bool uid(quint32 *value) const;
    // FLAGS, when it is there and a list.
    bool flags(IMAPFlags *flags) const;
    // The bytes of BODY[] (headerOnly false) or BODY[HEADER], a literal or a quoted
    // string; false when the item is absent or NIL.
    bool body(bool headerOnly, QByteArray *data) const;

private:
    QList<QPair<QByteArray, IMAPToken>> items;
};

// The capabilities a CAPABILITY response or a [CAPABILITY ...] code lists, upper-cased;
// false when the response carries none.
bool readImapCapabilities(const IMAPResponse &response, QList<QByteArray> *capabilities);

// The UIDs of a "* SEARCH" response (numbers that fit; others are skipped).
QList<quint32> readImapSearch(const IMAPResponse &response);

// The text of an alert: "[ALERT] text" in a status response, or the old "* ALERT text"; a
// literal as the whole text stands for it. False when the response carries none.
bool readImapAlert(const IMAPResponse &response, const QList<QByteArray> &literals, QString *text);

// One "* LIST" or "* LSUB" response: its attributes, its delimiter (one printable
// character, or empty for NIL or anything else) and its name, decoded from modified UTF-7,
// in the form the folder-list file holds (in double quotes, '"' and '\' escaped).
struct IMAPListEntry
{
    QList<QByteArray> attributes;
    QString delimiter;
    QString name;
    QString listedForm;
    bool hasAttribute(QByteArrayView attribute) const;
};
// False when the response is not of that kind or cannot be read. A name holding a control
// character is refused (unsafe set): it would split the line file or reach group names.
bool readImapList(const IMAPResponse &response, QByteArrayView kind, IMAPListEntry *entry,
                  bool *unsafe = nullptr);
