#pragma once

#include <QByteArray>
#include <QString>

// The search texts of one message, taken once however many clauses and filters ask.
struct FilterMatchTexts
{
    bool taken = false;
    bool ok = false;
    QByteArray headers;
    QString text;
};
