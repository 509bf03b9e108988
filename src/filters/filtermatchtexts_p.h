#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

// The search texts of one message, taken once however many clauses and filters ask, and
// the values the clauses read from it, each worked out on first use.
struct FilterMatchTexts
{
    bool taken = false;
    bool ok = false;
    QByteArray headers;
    // The decoded text of the text parts as they give it; containment tests read it with
    // its white space collapsed on the fly.
    QString text;
    // The text simplified, for the clauses that compare it whole.
    bool simplifiedTaken = false;
    QString simplified;
    bool headerTextTaken = false;
    QString headerText;
    bool dateTaken = false;
    qint64 date = 0;

    struct HeaderValue
    {
        QString value;
        bool lowerTaken = false;
        QString lower;
    };
    // Decoded first headers by lower-case name.
    QHash<QString, HeaderValue> headerValues;
};
