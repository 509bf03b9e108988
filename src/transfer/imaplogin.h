#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

class IMAPFetcher;
struct IMAPInFlight;
struct IMAPResponse;

// From the IMAP server's greeting to a logged-in connection: what the server says it can
// do, STARTTLS and LOGIN, which never goes in clear to a server that says LOGINDISABLED.
class IMAPLogin
{
public:
    explicit IMAPLogin(IMAPFetcher &client);

    // A new connection: nothing is known of the server yet.
    void reset();
    void onGreeting(const IMAPResponse &response);
    // What the connection needs before it may log in: TLS when the account asks for it, the
    // server's capabilities, and TLS when the server refuses logins in clear.
    void step();
    // From a CAPABILITY response, or a [CAPABILITY ...] code on any status response.
    void recordCapabilities(const IMAPResponse &response);

private:
    bool wantsStartTls() const;
    bool hasCapability(QByteArrayView name) const;
    void onCapabilityDone(IMAPInFlight &command, const IMAPResponse &response);
    void onStartTlsDone(IMAPInFlight &command, const IMAPResponse &response);
    void sendLogin();
    void onLoginDone(IMAPInFlight &command, const IMAPResponse &response);

    IMAPFetcher &client;
    // What the server said it can do: from the greeting's code or by asking, again after
    // STARTTLS (what came before the handshake no longer counts) and after LOGIN.
    QList<QByteArray> capabilities;
    bool capabilitiesKnown = false;
};
