// From the IMAP server's greeting to a logged-in connection: the capabilities, STARTTLS and
// LOGIN, which never goes in clear to a server that says LOGINDISABLED.
#include "transfer/imaplogin.h"

#include "transfer/imapfetcher.h"
#include "transfer/imaptext.h"

#include "accounts/account.h"

#include <algorithm>

IMAPLogin::IMAPLogin(IMAPFetcher &client)
    : client(client)
{
}

void IMAPLogin::reset()
{
    capabilities.clear();
    capabilitiesKnown = false;
}

void IMAPLogin::onGreeting(const IMAPResponse &response)
{
    if (response.kind != IMAPResponse::Untagged || !response.isOk()) {
        client.emitError(FetchServiceUnavailable, QString::fromLatin1(response.line), true);
        return;
    }
    // An online transfer with no folder to bring up to date (another connection holds the
    // only one) is done before it begins: it says goodbye and completes.
    if (client.mode == IMAPMode::Fetch && client.noGroupLeft) {
        client.sendLogout();
        return;
    }
    step();
}

bool IMAPLogin::wantsStartTls() const
{
    const Account *a = client.account();
    return a && a->hasFlag(AccountFlag::UseTLS) && !a->hasFlag(AccountFlag::NoStartTLS);
}

bool IMAPLogin::hasCapability(QByteArrayView name) const
{
    return std::any_of(capabilities.cbegin(), capabilities.cend(),
                       [name](const QByteArray &capability) { return capability == name; });
}

void IMAPLogin::recordCapabilities(const IMAPResponse &response)
{
    QList<QByteArray> listed;
    if (readImapCapabilities(response, &listed)) {
        capabilities = listed;
        capabilitiesKnown = true;
    }
}

void IMAPLogin::step()
{
    if (wantsStartTls() && !client.tls) {
        client.sendCommand("STARTTLS", IMAPState::StartingTls,
                           imapReply(this, &IMAPLogin::onStartTlsDone));
        return;
    }
    if (!capabilitiesKnown) {
        client.sendCommand("CAPABILITY", IMAPState::AskingCapabilities,
                           imapReply(this, &IMAPLogin::onCapabilityDone));
        return;
    }
    if (!client.tls && hasCapability("LOGINDISABLED")) {
        const Account *a = client.account();
        if (hasCapability("STARTTLS") && a && !a->hasFlag(AccountFlag::NoStartTLS)) {
            client.sendCommand("STARTTLS", IMAPState::StartingTls,
                               imapReply(this, &IMAPLogin::onStartTlsDone));
            return;
        }
        client.emitError(FetchUnexpectedResponse,
                         IMAPFetcher::tr("The server requires an encrypted connection to log in"),
                         true);
        return;
    }
    sendLogin();
}

void IMAPLogin::onCapabilityDone(IMAPInFlight &, const IMAPResponse &)
{
    // A server that will not say what it can do is taken to say nothing.
    capabilitiesKnown = true;
    step();
}

void IMAPLogin::onStartTlsDone(IMAPInFlight &command, const IMAPResponse &response)
{
    if (!response.isOk()) {
        client.unexpectedReply(command, response);
        return;
    }
    // What the server said before the handshake could have been anyone's.
    capabilities.clear();
    capabilitiesKnown = false;
    client.tls = true;
    // LOGIN (or CAPABILITY first) follows from connectionUp once the handshake is done.
    client.startTlsHandshake();
}

void IMAPLogin::sendLogin()
{
    Account *a = client.account();
    if (!a)
        return;
    client.commandLiterals.clear();
    const QByteArray user = client.quoteArgument(a->user().toLatin1());
    const QByteArray password = client.quoteArgument(a->password().toLatin1());
    // What the server can do once logged in comes with its answer.
    capabilitiesKnown = false;
    client.setStatus(IMAPFetcher::tr("Logging in..."), true);
    client.sendCommandWithLiterals("LOGIN " + user + ' ' + password, IMAPState::LoggingIn,
                                   imapReply(this, &IMAPLogin::onLoginDone));
}

// A refused login ends the connection with reason 7, so that the next transfer asks for the
// login details again; a refusal whose code says the server cannot serve now (RFC 5530
// UNAVAILABLE, or the mailbox in use) is the server's trouble, and the login stays.
void IMAPLogin::onLoginDone(IMAPInFlight &command, const IMAPResponse &response)
{
    if (response.isNo()) {
        const bool serverSide = response.code == "UNAVAILABLE" || response.code == "INUSE";
        client.emitError(serverSide ? FetchServiceUnavailable : FetchLoginFailed,
                         QString::fromLatin1(response.line), true);
        return;
    }
    if (!response.isOk()) {
        client.unexpectedReply(command, response);
        return;
    }
    recordCapabilities(response);
    if (client.mode == IMAPMode::List)
        client.folderListing.start();
    else if (client.mode == IMAPMode::Fetch)
        client.sendSelect();
    else if (client.mode == IMAPMode::Kept)
        client.queue.runNext(true);
}
