/*
 * Common ground for the transfer clients: each fetcher gets a serial number, a status row when a
 * FetcherControl exists, and a place in the list of live fetchers. Lines pass through here on
 * their way to the socket and the account's log, with passwords masked in the log copy. quit,
 * abortFetch and fail do nothing at this level. dotStuffMessage stands apart and prepares a
 * message body for sending.
 */
#include "transfer/fetcher.h"

#include "accounts/account.h"
#include "transfer/fetchercontrol.h"
#include "transfer/osocket_p.h"

#include "toolkit/settings/config.h"
#include "toolkit/util/logfile.h"

#include <algorithm>

namespace {

// Holds plain pointers, kept right by the constructor and destructor; neither the list nor the
// counter has a lock.
QList<Fetcher *> &liveFetchers()
{
    static QList<Fetcher *> fetchers;
    return fetchers;
}

quint32 serialCounter = 0;

QString maskedText(QString text, const QList<QByteArray> &secrets)
{
    for (const QByteArray &secret : secrets) {
        const QString value = QString::fromLatin1(secret);
        // Replacing an empty string would put asterisks between all the characters. Otherwise
        // "PASS abc" with the secret "abc" becomes "PASS ***".
        if (!value.isEmpty())
            text.replace(value, QString(value.size(), QLatin1Char('*')));
    }
    return text;
}

} // namespace

Fetcher::Fetcher(Account *account)
    : owner(account)
{
    serialNumber = ++serialCounter;
    // Built once, for example "(7) >>>> ", so that logging a line need not format the number
    // again.
    sentPrefix = '(' + QByteArray::number(serialNumber) + ") >>>> ";
    receivedPrefix = '(' + QByteArray::number(serialNumber) + ") <<<< ";
    if (FetcherControl *control = FetcherControl::instance())
        row = control->addStatus(this);
    if (account)
        connect(account, &Account::abortFetch, this, &Fetcher::abortFetch);
    liveFetchers().append(this);
}

Fetcher::~Fetcher()
{
    delete row;
    liveFetchers().removeAll(this);
}

bool Fetcher::isIdle() const
{
    // Counts as busy in busyCount.
    return false;
}

void Fetcher::quit() {}

void Fetcher::abortFetch() {}

void Fetcher::fail(AccountFetchReason, const QString &) {}

bool Fetcher::logging() const
{
    // Includes the null test, which lets log and logLine use account() without one of their own.
    const Account *a = account();
    return a && a->hasFlag(AccountFlag::Logging);
}

void Fetcher::log(const QString &text)
{
    if (logging())
        account()->log(QLatin1Char('(') + QString::number(serialNumber) + QLatin1String(") ") + text);
}

void Fetcher::logLine(bool sent, QByteArrayView line)
{
    if (logging())
        account()->logLatin1(sent ? sentPrefix : receivedPrefix, line);
}

void Fetcher::setStatus(const QString &text, bool alsoLog)
{
    if (row)
        row->setStatusText(text);
    if (alsoLog)
        log(text);
}

void Fetcher::logLines(bool sent, QByteArrayView lines)
{
    Account *a = account();
    if (!a || !a->hasFlag(AccountFlag::Logging))
        return;
    const QByteArray &prefix = sent ? sentPrefix : receivedPrefix;
    // The global log takes each line as a text of its own.
    if (Config::getBool(ConfigKey::GlobalLogIncludesFetchers)) {
        QByteArray line;
        for (QByteArrayView rest = lines; !rest.isEmpty();) {
            // Goes from LF to LF, so text after the last one is not logged: "a\r\nb\r\nc" logs "a"
            // and "b". The block should therefore end with a line end.
            const qsizetype lf = rest.indexOf('\n');
            if (lf < 0)
                break;
            line = rest.first(lf).toByteArray();
            line.removeIf([](char c) { return c == '\r'; });
            a->logLatin1(prefix, line);
            rest = rest.sliced(lf + 1);
        }
        return;
    }
    // The log file is used only after openLog has succeeded.
    if (a->openLog())
        a->logFile()->writeLatin1Lines(prefix, lines, false);
}

bool Fetcher::sendLine(OSocket *socket, const QByteArray &line)
{
    logLine(true, line);
    // The line must come without its line end, which is added here and left out of the log.
    return socket->writeBlock(line + "\r\n") >= 0;
}

bool Fetcher::sendSecretLine(OSocket *socket, const QByteArray &line,
                             const QList<QByteArray> &secrets)
{
    Account *a = account();
    if (!a)
        return false;
    // Tested before anything is logged or written, so an account set to TLS never sends the secret
    // over a connection not yet encrypted.
    if (a->hasFlag(AccountFlag::UseTLS) && !socket->isEncryptionEstablished()) {
        fail(FetchUnexpectedResponse, tr("TLS required"));
        return false;
    }
    QList<QByteArray> all = secrets;
    const QByteArray password = a->password().toUtf8();
    // Covers the password sent as it is or in Base64 by itself. A token that encodes it together
    // with other data must be passed in secrets.
    if (!password.isEmpty())
        all << password << password.toBase64() << a->password().toLatin1();
    // Longest first, so a secret inside another is not left half masked.
    std::sort(all.begin(), all.end(),
              [](const QByteArray &x, const QByteArray &y) { return x.size() > y.size(); });
    // Read as Latin-1, the same way maskedText reads the secrets, so that the bytes of a UTF-8
    // password still match. The socket gets the unmasked line.
    log(maskedText(QStringLiteral(">>>> ") + QString::fromLatin1(line), all));
    return socket->writeBlock(line + "\r\n") >= 0;
}

QByteArray Fetcher::receivedLine(const QByteArray &line)
{
    QByteArray text = line;
    stripLineBreaks(text);
    logLine(false, text);
    return text;
}

void Fetcher::stripLineBreaks(QByteArray &line)
{
    // One pass, and no copy of a line that holds neither.
    line.removeIf([](char c) { return c == '\r' || c == '\n'; });
}

int Fetcher::busyCount()
{
    int busy = 0;
    for (const Fetcher *fetcher : liveFetchers()) {
        if (!fetcher->isIdle())
            ++busy;
    }
    return busy;
}

// This is the live list itself: it changes whenever a fetcher is made or destroyed, so a loop that
// may do either needs a copy.
const QList<Fetcher *> &Fetcher::fetchers()
{
    return liveFetchers();
}

QByteArray dotStuffMessage(const QByteArray &message)
{
    // Blank lines at the end are dropped, and bare LF becomes CR LF: ".a\n\n" comes out as
    // "..a\r\n.\r\n".
    QList<QByteArray> lines = message.split('\n');
    while (!lines.isEmpty() && (lines.last().isEmpty() || lines.last() == "\r"))
        lines.removeLast();
    QByteArray out;
    out.reserve(message.size() + message.size() / 32 + 8);
    for (QByteArray &line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
        // The receiver takes one leading dot away again; undoubled, a line holding a single dot
        // would end the message early.
        if (line.startsWith('.'))
            out += '.';
        out += line;
        out += "\r\n";
    }
    out += ".\r\n";
    // The closing dot must stand on a line of its own, which the last line's CR LF normally
    // ensures. An empty message has no such line and becomes "\r\n.\r\n".
    if (lines.isEmpty())
        out.prepend("\r\n");
    return out;
}
