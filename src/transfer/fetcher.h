#pragma once

#include "accounts/account.h"
#include "accounts/accounttypes.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class FetcherStatus;
class OSocket;

// The common base of the protocol clients: its account (read as null once the account is
// gone), a serial number for the account log, a row in the transfer status window, and the
// two operations through which the program treats every client alike.
//
// Each client declares its own completion and error signals with itself first
// (fetchComplete(Fetcher*,bool) and fetchError(Fetcher*,AccountFetchReason,QString,bool),
// or sendComplete and sendError for the SMTP sender) and connects them to the account's
// slots in its registered factory (accounts/transferclients.h).
class Fetcher : public QObject
{
    Q_OBJECT

public:
    explicit Fetcher(Account *account);
    ~Fetcher() override;

    Account *account() const { return owner.data(); }
    FetcherStatus *statusRow() const { return row; }
    quint32 serial() const { return serialNumber; }

    // Connected and waiting for work; a sender never is.
    virtual bool isIdle() const;
    // Ends an idle kept client (QUIT); the base does nothing.
    virtual void quit();

    // "(serial) text" in the account log, while the account exists and logs.
    void log(const QString &text);
    // A protocol line as log writes ">>>> " (sent) or "<<<< " (received) and the line's
    // bytes as Latin-1, without making the text of every line of a message.
    void logLine(bool sent, QByteArrayView line);
    // Each LF-ended line of lines as logLine logs it less its CRs: the lines of a literal
    // that arrived together.
    void logLines(bool sent, QByteArrayView lines);
    // Whether log() writes anything: callers skip building the text when not.
    bool logging() const;
    void setStatus(const QString &text, bool alsoLog);

    // Protocol lines: the line goes out with CR LF and is logged as ">>>> " and the line.
    bool sendLine(OSocket *socket, const QByteArray &line);
    // A line that carries a secret (a login or an authentication answer): logged with the
    // account's password, its base64, and every given secret replaced by asterisks. Refused
    // while the account asks for TLS and the connection is not encrypted: nothing is sent,
    // the client fails with reason 5 "TLS required", and false comes back.
    bool sendSecretLine(OSocket *socket, const QByteArray &line,
                        const QList<QByteArray> &secrets = {});
    // A received line, its CR and LF removed, logged as "<<<< " and the line.
    QByteArray receivedLine(const QByteArray &line);
    // Removes every CR and LF of a received line.
    static void stripLineBreaks(QByteArray &line);

    // The client ended because its connection could not be set up as the account asks: the
    // TLS handshake failed (a certificate check among others) or the server never greeted.
    // The user has to change something before a retry can succeed.
    bool failedAtConnectionSetup() const { return setupFailed; }

    // Clients that are not idle (the close question asks while this is above 0).
    static int busyCount();
    static const QList<Fetcher *> &fetchers();

public slots:
    // Every client emits its error signal with reason 1, no text, fatal.
    virtual void abortFetch();

protected:
    // A client reports a fatal error through its own error signal; the base has none.
    virtual void fail(AccountFetchReason reason, const QString &text);
    void setConnectionSetupFailed(bool failed) { setupFailed = failed; }

private:
    QPointer<Account> owner;
    FetcherStatus *row = nullptr;
    quint32 serialNumber = 0;
    // "(serial) >>>> " and "(serial) <<<< ".
    QByteArray sentPrefix;
    QByteArray receivedPrefix;
    bool setupFailed = false;
};

// The body of SMTP DATA and NNTP POST: lines with a leading "." doubled, CR LF line ends,
// empty lines at the end dropped, and the closing "." line.
QByteArray dotStuffMessage(const QByteArray &message);
