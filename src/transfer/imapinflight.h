#pragma once

#include "transfer/imapresponse.h"
#include "transfer/imapstates.h"

#include <QByteArray>

#include <functional>
#include <future>
#include <vector>

struct IMAPInFlight;

// What handles a command's untagged data or its tagged reply: the IMAP client or one of
// the parts it is made of.
using IMAPReply = std::function<void(IMAPInFlight &command, const IMAPResponse &response)>;

// One message a fetch asked for: its UID, its place among the UIDs, what arrived for it.
struct IMAPFetchSlot
{
    quint32 uid = 0;
    int position = 0;
    bool received = false;
    QByteArray data;
    IMAPFlags flags;
    // Its stored form, compressed on the store's worker while the next ones arrive.
    std::shared_future<QByteArray> compressed;
};

// A command sent and not yet answered, with the handlers of its untagged data and of
// its tagged reply. Fetches of messages may be several at once (pipelined), each for a
// set of UIDs; every other command goes alone.
struct IMAPInFlight
{
    int tag = 0;
    IMAPState state = IMAPState::Disconnected;
    // Empty: the command's untagged data needs nothing beyond what every command does.
    IMAPReply onData;
    IMAPReply onDone;
    // A message fetch: its messages in UID order, and how many of them are settled
    // (stored, or dropped after an expunge).
    bool fetchesMessage = false;
    std::vector<IMAPFetchSlot> messages;
    size_t settled = 0;
    // A body fetch: its bytes arrived.
    bool received = false;
    // The tagged reply came before those of commands sent earlier; it waits for them.
    bool answered = false;
    IMAPResponse reply;
};

// The handler of part that takes a command's data or its reply.
template <class Part>
IMAPReply imapReply(Part *part, void (Part::*handler)(IMAPInFlight &, const IMAPResponse &))
{
    return [part, handler](IMAPInFlight &command, const IMAPResponse &response) {
        (part->*handler)(command, response);
    };
}
