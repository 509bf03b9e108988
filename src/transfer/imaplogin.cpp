// From the IMAP server's greeting to a logged-in connection: the capabilities, STARTTLS and
// LOGIN, which never goes in clear to a server that says LOGINDISABLED.
#include "transfer/imapfetcher.h"

#include "transfer/imaptext.h"

#include "accounts/account.h"

void IMAPFetcher::onGreeting(const IMAPResponse &response)
{
    if (response.kind != IMAPResponse::Untagged || !response.isOk()) {
        emitError(FetchServiceUnavailable, QString::fromLatin1(response.line), true);
        return;
    }
    // An online transfer with no folder to bring up to date (another connection holds the
    // only one) is done before it begins: it says goodbye and completes.
    if (mode == IMAPMode::Fetch && noGroupLeft) {
        sendLogout();
        return;
    }
    loginStep();
}

bool IMAPFetcher::wantsStartTls() const
{
    const Account *a = account();
    return a && a->hasFlag(AccountFlag::UseTLS) && !a->hasFlag(AccountFlag::NoStartTLS);
}

bool IMAPFetcher::hasCapability(QByteArrayView name) const
{
    return std::any_of(capabilities.cbegin(), capabilities.cend(),
                       [name](const QByteArray &capability) { return capability == name; });
}

// From a CAPABILITY response, or a [CAPABILITY ...] code on any status response.
void IMAPFetcher::recordCapabilities(const IMAPResponse &response)
{
    QList<QByteArray> listed;
    if (readImapCapabilities(response, &listed)) {
        capabilities = listed;
        capabilitiesKnown = true;
    }
}

// What the connection needs before it may log in: TLS when the account asks for it, the
// server's capabilities, and TLS when the server refuses logins in clear.
void IMAPFetcher::loginStep()
{
    if (wantsStartTls() && !tls) {
        sendCommand("STARTTLS", IMAPState::StartingTls, &IMAPFetcher::onStartTlsDone);
        return;
    }
    if (!capabilitiesKnown) {
        sendCommand("CAPABILITY", IMAPState::AskingCapabilities, &IMAPFetcher::onCapabilityDone);
        return;
    }
    if (!tls && hasCapability("LOGINDISABLED")) {
        const Account *a = account();
        if (hasCapability("STARTTLS") && a && !a->hasFlag(AccountFlag::NoStartTLS)) {
            sendCommand("STARTTLS", IMAPState::StartingTls, &IMAPFetcher::onStartTlsDone);
            return;
        }
        emitError(FetchUnexpectedResponse,
                  tr("The server requires an encrypted connection to log in"), true);
        return;
    }
    sendLogin();
}

void IMAPFetcher::onCapabilityDone(InFlight &, const IMAPResponse &)
{
    // A server that will not say what it can do is taken to say nothing.
    capabilitiesKnown = true;
    loginStep();
}

void IMAPFetcher::onStartTlsDone(InFlight &command, const IMAPResponse &response)
{
    if (!response.isOk()) {
        unexpectedReply(command, response);
        return;
    }
    // What the server said before the handshake could have been anyone's.
    capabilities.clear();
    capabilitiesKnown = false;
    tls = true;
    // LOGIN (or CAPABILITY first) follows from connectionUp once the handshake is done.
    startTlsHandshake();
}

void IMAPFetcher::sendLogin()
{
    Account *a = account();
    if (!a)
        return;
    commandLiterals.clear();
    const QByteArray user = quoteArgument(a->user().toLatin1());
    const QByteArray password = quoteArgument(a->password().toLatin1());
    // What the server can do once logged in comes with its answer.
    capabilitiesKnown = false;
    setStatus(tr("Logging in..."), true);
    sendCommandWithLiterals("LOGIN " + user + ' ' + password, IMAPState::LoggingIn,
                            &IMAPFetcher::onLoginDone);
}

// A refused login ends the connection with reason 7, so that the next transfer asks for the
// login details again; a refusal whose code says the server cannot serve now (RFC 5530
// UNAVAILABLE, or the mailbox in use) is the server's trouble, and the login stays.
void IMAPFetcher::onLoginDone(InFlight &command, const IMAPResponse &response)
{
    if (response.isNo()) {
        const bool serverSide = response.code == "UNAVAILABLE" || response.code == "INUSE";
        emitError(serverSide ? FetchServiceUnavailable : FetchLoginFailed,
                  QString::fromLatin1(response.line), true);
        return;
    }
    if (!response.isOk()) {
        unexpectedReply(command, response);
        return;
    }
    recordCapabilities(response);
    if (mode == IMAPMode::List)
        folderListing.start();
    else if (mode == IMAPMode::Fetch)
        sendSelect();
    else if (mode == IMAPMode::Kept)
        queue.runNext(true);
}
