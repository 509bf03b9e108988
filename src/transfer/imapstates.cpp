// The response state machine of the IMAP client: what each reply means in each state.
#include "transfer/imapfetcher.h"

#include "transfer/imapparsing.h"
#include "transfer/imaptext.h"
#include "transfer/osocket.h"

#include "accounts/account.h"

#include <algorithm>

// Takes one response and acts on it by state. Untagged responses are searched for data and
// dropped, a tagged OK starts the next step, and a refusal in most states goes to unexpected() or
// emitError(). Where a case sends a command itself, it sets state first, so that the reply is read
// in the state meant for it.
void IMAPFetcher::handleState()
{
    // A reference into the reader, not a copy: whatever a case needs from the response is read
    // before resetResponse().
    const QByteArray &response = reader.response();
    const bool untagged = response.startsWith('*');
    // An untagged "* OK ..." is information and not the end of a command, so ok stays false for
    // it. What is neither untagged nor ok is a refusal or some other line; cases that must tell
    // these two apart ask isTagged().
    const bool ok = !untagged && isOk();

    switch (state) {
    case IMAPConnected: {
        Account *a = account();
        if (untagged && response.startsWith("* OK")) {
            if (a && a->hasFlag(AccountFlag::UseTLS) && !a->hasFlag(AccountFlag::NoStartTLS)
                && !tls) {
                state = IMAPStartingTls;
                sendCommand("STARTTLS");
            } else {
                sendLogin();
            }
        } else if (state == IMAPConnected) {
            emitError(FetchServiceUnavailable, responseText(), true);
        } else {
            resetResponse();
        }
        return;
    }
    case IMAPLoggingIn:
        if (untagged) {
            resetResponse();
        } else if (ok) {
            // The mode set when the operation began picks the path after login: a listing first
            // asks for the delimiter, a fetch selects its folder, and a kept connection turns to
            // its queued commands.
            if (mode == IMAPModeList)
                sendListDelimiter();
            else if (mode == IMAPModeFetch)
                sendSelect();
            else if (mode == IMAPModeKept)
                runNextCommand(true);
            else
                resetResponse();
        } else {
            unexpected();
        }
        return;
    case IMAPListing:
    case IMAPListingSubscribed:
        if (untagged) {
            if (response.startsWith("* LIST ") || response.startsWith("* LSUB "))
                takeFolderLine();
            resetResponse();
        } else if (ok) {
            // Each prefix is listed in two passes when it starts with the subscribed one: the OK
            // of that pass starts a LIST over the same listReference, and only the OK of the LIST
            // goes on to the next prefix.
            if (state == IMAPListingSubscribed) {
                // Emptied before the command is built, so that literals of an earlier command do
                // not go out with this one.
                commandLiterals.clear();
                const QByteArray command = "LIST " + mailboxArgument(listReference) + " \"*\"";
                state = IMAPListing;
                setStatus(tr("Listing folders..."), true);
                sendCommandWithLiterals(command);
            } else {
                nextListPrefix(false);
            }
        } else {
            unexpected();
        }
        return;
    case IMAPListingDelimiter:
        if (untagged) {
            if (response.startsWith("* LIST "))
                takeDelimiter();
            resetResponse();
        } else if (ok) {
            nextListPrefix(true);
        } else {
            unexpected();
        }
        return;
    case IMAPSelecting:
    case IMAPSelectingForBody:
    case IMAPSelectingForCommand:
        if (untagged) {
            takeSelectData();
            resetResponse();
        } else if (ok) {
            // The three selecting states differ only in what comes after the flag listing, so each
            // maps to its own flag state: IMAPSelectingForBody, for example, continues as
            // IMAPFetchingFlagsForBody.
            sendFetchFlags(state == IMAPSelecting ? IMAPFetchingFlags
                           : state == IMAPSelectingForBody ? IMAPFetchingFlagsForBody
                                                           : IMAPFetchingFlagsForCommand);
        } else {
            unexpected();
        }
        return;
    case IMAPSearching:
        if (untagged && response.startsWith("* SEARCH")) {
            // mid(8) cuts off "* SEARCH", so "* SEARCH 3 4" leaves the words 3 and 4. A search
            // without hits leaves one empty word, which toUInt() rejects. UIDs are added to the
            // list, since the result may come in several responses.
            for (const QByteArray &word : response.mid(8).simplified().split(' ')) {
                bool valid = false;
                const quint32 value = word.toUInt(&valid);
                if (valid && value > 0)
                    uids.append(value);
            }
            resetResponse();
        } else if (untagged) {
            // Untagged data (EXISTS, FETCH) is no refusal of the search.
            resetResponse();
        } else if (ok) {
            // A server may list its hits in any order; the lowest UID has to be first before
            // position starts at 0.
            std::sort(uids.begin(), uids.end());
            position = 0;
            total = int(uids.size());
            fetchNextMessage();
        } else if (isTagged()) {
            // A refused search falls back to asking for the UID of each message. Hits gathered
            // before the refusal are dropped, or they would be in the list twice.
            uids.clear();
            // An empty folder has no valid range, as "1:0" names no message, so the fetch step
            // runs at once with a total of 0. With 12 messages the command below is "FETCH 1:12
            // UID".
            if (exists == 0) {
                position = 0;
                total = 0;
                fetchNextMessage();
                return;
            }
            state = IMAPFetchingUids;
            setStatus(tr("Searching..."), true);
            sendCommand(imapPrintf("FETCH 1:%u UID", exists));
        } else {
            resetResponse();
        }
        return;
    case IMAPFetchingUids:
        if (untagged) {
            quint32 value = 0;
            if (imapNumberAfter(response, "UID", &value))
                uids.append(value);
            resetResponse();
        } else if (ok) {
            // The total is known only at the OK, because each untagged FETCH response may have
            // added one more UID.
            position = 0;
            total = int(uids.size());
            fetchNextMessage();
        } else {
            unexpected();
        }
        return;
    // The OK leads back to fetchNextMessage(), which closes the loop over the messages.
    case IMAPMarkingDeleted:
        if (untagged)
            resetResponse();
        else if (ok)
            fetchNextMessage();
        else if (isTagged())
            unexpected();
        else
            resetResponse();
        return;
    case IMAPFetchingMessage:
        if (untagged) {
            // Other untagged data, such as "* 5 EXISTS", can arrive before the message and carries
            // no literal.
            if (!reader.literals().isEmpty())
                takeMessageLiteral();
            resetResponse();
        } else {
            unexpected();
        }
        return;
    // The message is stored at the tagged OK and not when its literal arrives, so a FETCH that
    // ends in a refusal stores nothing.
    case IMAPMessageReceived:
        if (untagged)
            resetResponse();
        else if (ok)
            storeMessage();
        else
            unexpected();
        return;
    case IMAPFetchingFlags:
    case IMAPFetchingFlagsForCommand:
    case IMAPFetchingFlagsForBody:
        if (untagged) {
            takeFlagListing();
            resetResponse();
        } else if (ok) {
            finishFlagListing();
        } else {
            unexpected();
        }
        return;
    case IMAPLoggingOut:
        if (untagged)
            resetResponse();
        else if (ok)
            setIdle();
        else
            unexpected();
        return;
    case IMAPFetchingBody:
        if (untagged) {
            // The index counts from 1, as the "{i}" references do, and 0 or less means that no
            // body was found. The literal is taken before resetResponse() drops the response.
            const int index = imapBodyLiteralIndex(response, false, int(reader.literals().size()));
            if (index > 0) {
                messageData = reader.literals().at(index - 1);
                state = IMAPBodyReceived;
            }
            resetResponse();
        } else {
            // A body would have moved the state on, so a tagged reply met here, even an OK, ended
            // the command without one.
            unexpected();
        }
        return;
    case IMAPBodyReceived:
        if (untagged) {
            resetResponse();
        } else if (ok) {
            resetResponse();
            // Receivers of the signal and the slot may delete this fetcher or the group. The
            // guarded pointers turn null then, and the local copies of the data outlive the
            // fetcher's own.
            QPointer<IMAPFetcher> self(this);
            QByteArray data = messageData;
            QPointer<Group> target = group;
            emit messageFetched(target, requestNumber, data);
            if (self && target) {
                QByteArray body = messageData;
                target->slotMessageFetched(target, requestNumber, body);
            }
            // The next request starts only if the fetcher still exists and no receiver's action
            // made it fail.
            if (self && !failed)
                runNextBodyRequest(true);
        } else {
            unexpected();
        }
        return;
    case IMAPPolling:
        if (!untagged && ok)
            pollDone();
        else if (!untagged && isTagged())
            setIdle(); // a refused NOOP leaves the connection idle
        else
            resetResponse();
        return;
    case IMAPRunningCommand:
        if (untagged) {
            resetResponse();
        } else if (ok) {
            resetResponse();
            completeCommand();
        } else if (isTagged()) {
            // The server's own words are reported for a refused command, unlike the states that go
            // to unexpected().
            emitError(FetchServerError, responseText(), true);
        } else {
            resetResponse();
        }
        return;
    case IMAPClosing:
        if (untagged)
            resetResponse();
        else if (ok)
            runNextCommand(false);
        else
            unexpected();
        return;
    case IMAPAppending:
        if (untagged) {
            resetResponse();
        } else if (ok) {
            resetResponse();
            QPointer<IMAPFetcher> self(this);
            // A copy, because a receiver may delete the fetcher, and currentCommand with it, while
            // the fields are still needed for the slot.
            const IMAPCommand c = currentCommand;
            emit messageAppended(c.group, c.number, c.target, c.flag);
            if (self && c.group)
                c.group->slotMessageAppended(c.group, c.number, c.target, c.flag);
            if (self && !failed)
                runNextCommand(true);
        } else {
            unexpected();
        }
        return;
    case IMAPExpunging:
        if (untagged) {
            resetResponse();
        } else if (ok) {
            state = IMAPLoggingOut;
            setStatus(tr("Disconnecting..."), true);
            sendCommand("LOGOUT");
        } else {
            unexpected();
        }
        return;
    case IMAPCheckingFolder:
        if (untagged) {
            if (response.startsWith("* LIST "))
                takeCheckLine();
            resetResponse();
        } else if (ok) {
            // The verdict waits for the OK: a server answers LIST for a folder it does not have
            // with an OK and no LIST line, so absence shows only at the end.
            finishCheck();
        } else {
            unexpected();
        }
        return;
    case IMAPStartingTls:
        if (untagged) {
            resetResponse();
        } else if (ok) {
            // Bytes that came with or after the go-ahead were sent in clear by anyone on
            // the path; the socket drops them and the connection ends.
            tls = true;
            startTlsHandshake();
        } else {
            // A refused STARTTLS ends in an error; it does not go on to sendLogin() over the
            // unencrypted connection.
            emitError(FetchUnexpectedResponse, responseText(), true);
        }
        return;
    default:
        // In states without a case of their own, whatever the server sends is dropped.
        resetResponse();
        return;
    }
}
