// A message as one entry of an mbox file.
#include "message/message.h"

#include "message/addresses.h"
#include "message/dates.h"

#include <QDateTime>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The envelope address is one word of the "From " line: white space or a control
// character from a header would split the line or start a new one.
QString envelopeWord(const QString &address)
{
    QString word;
    for (const QChar c : address)
        if (!c.isSpace() && c.category() != QChar::Other_Control)
            word += c;
    return word;
}

} // namespace

QByteArray Message::mboxEntry() const
{
    QString envelope = header(QStringLiteral("Return-Path"));
    if (envelope.isEmpty())
        envelope = header(QStringLiteral("Sender"));
    if (envelope.isEmpty())
        envelope = header(QStringLiteral("From"));
    const QString address = envelopeWord(extractAddress(envelope));
    const QDateTime received = QDateTime::fromSecsSinceEpoch(receivedDate()).toLocalTime();

    QByteArray entry = "From " + address.toUtf8() + ' ' + asctimeDate(received).toLatin1() + '\n';
    QByteArray body = raw;
    body.replace("\nFrom ", "\n>From ");
    entry += body;
    if (!entry.endsWith('\n'))
        entry += '\n';
    return entry;
}

bool Message::appendToMbox(const QString &fileName) const
{
    const QByteArray bytes = mboxEntry() + '\n';
    // One write on an O_APPEND descriptor: another writer appending at the same time
    // cannot land inside this entry, and there is no retry loop to freeze the window.
    const int fd = ::open(QFile::encodeName(fileName).constData(),
                          O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    ssize_t written;
    do {
        written = ::write(fd, bytes.constData(), size_t(bytes.size()));
    } while (written < 0 && errno == EINTR);
    const bool closed = ::close(fd) == 0;
    return closed && written == ssize_t(bytes.size());
}
