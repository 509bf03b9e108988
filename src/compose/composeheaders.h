#pragma once

#include <QByteArray>
#include <QString>

// The header texts of a message besides its recipients, kept while the header grid does
// not show them and read by every build.
struct ComposeHeaders
{
    QString subject;
    QString inReplyTo;
    QString references;
    // The Message-ID of the posting a supersede replaces.
    QString supersedes;
    QString distribution;
    // Header lines kept from a source message taken as it is; they follow "User-Agent".
    QByteArray extraHeaders;
};
