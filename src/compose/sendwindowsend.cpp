#include "compose/sendwindow.h"

#include "accounts/account.h"
#include "accounts/accountlookups.h"
#include "compose/identity.h"
#include "compose/identitylookups.h"
#include "filters/junkdecision.h"
#include "filters/mailinglist.h"
#include "message/addresses.h"
#include "message/message.h"
#include "store/group.h"
#include "store/groupindex.h"
#include "store/grouplist.h"
#include "store/storeports.h"
#include "toolkit/settings/config.h"
#include "toolkit/util/clock.h"
#include "toolkit/util/showmessage.h"
#include "toolkit/util/texthelpers.h"
#include "compose/composetext_p.h"

#include <QCryptographicHash>
#include <QTimer>

#include <chrono>

namespace {

// The clock part of a send's Message-IDs: monotonic, never 0 (0 asks for the clock again).
int monotonicTicks()
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    const int ticks = int(std::chrono::duration_cast<std::chrono::microseconds>(now).count() & 0x7fffffff);
    return ticks == 0 ? 1 : ticks;
}

void warn(QWidget *parent, const QString &text)
{
    showMessageTo(parent, 2, "%s", text.toLocal8Bit().constData());
}

// One copy for the outbox, built before anything is stored.
struct OutgoingCopy
{
    QByteArray bytes;
    Account *account = nullptr;
};

// Takes back what a stopped send stored: a later stop must not leave earlier copies to go
// out, or sending again mails their recipients twice.
void removeStored(const QList<QPair<Group *, int>> &stored)
{
    for (const QPair<Group *, int> &copy : stored)
        if (copy.first)
            copy.first->deleteMessage(copy.second, false, false, true);
}

} // namespace

void SendWindow::slotSend()
{
    if (sending)
        return;
    sending = true;
    struct SendingFlag
    {
        bool &flag;
        ~SendingFlag() { flag = false; }
    } running{sending};

    idSeed.time = currentTimeSeconds();
    idSeed.ticks = monotonicTicks();
    idSeed.serial = 0;
    saveHeaderFields();

    QString body = bodyText();
    analyseHeaders();
    scanBody(sendOptions.richText ? wrapText(richTextToPlainText(body), 76) : body);

    // A send-at-once window is never seen: a stop leaves nothing the user could reach, so
    // it goes too instead of waiting hidden (autosaving, counted as an open window).
    auto stop = [this] {
        if (!sendAtOnce)
            return;
        draftStore.stopAutoSave();
        deleteLater();
    };

    if (!sendAtOnce && !checkBeforeSending())
        return stop();
    if (!groupStore().outbox()) {
        if (!sendAtOnce)
            warn(this, tr("Unable to locate outbox"));
        return stop();
    }
    Identity *sender = identityByAddress(extractAddress(recipientFields.from));
    Account *mailAccount = nullptr;
    Account *newsAccount = nullptr;
    if (isMail() || isPostedAndMailed()) {
        mailAccount = sendingAccount(sender);
        if (!mailAccount && !sendAtOnce) {
            warn(this, tr("There is no suitable mail account set up for sending this message"));
            return stop();
        }
    }
    if (isNews()) {
        newsAccount = postingAccount(recipientFields.newsgroups, sender,
                                     Config::getBool(ConfigKey::RequireAllNewsgroups));
        if (!newsAccount && !sendAtOnce) {
            warn(this, tr("There is no suitable news account set up for sending this message"));
            return stop();
        }
    }

    // The one character-set question of the send is asked here; the outbox copies are
    // built quietly in the set it left.
    const QByteArray checkingCopy = composeMessage(sendAtOnce, false);
    if (checkingCopy.isEmpty())
        return stop();
    if (!queueAllCopies(checkingCopy, body, mailAccount, newsAccount))
        return stop();
    // Before any transfer starts, so the replaced message cannot go out beside its successor.
    removeQueuedOriginal();

    if (Config::getBool(ConfigKey::AutoSend)) {
        if (mailAccount)
            mailAccount->transfer(true, true);
        if (newsAccount)
            newsAccount->transfer(true, true);
    }
    rememberSentAddresses();
    updateSource();
    finishSend();
}

bool SendWindow::queueAllCopies(const QByteArray &checkingCopy, const QString &body,
                                Account *mailAccount, Account *newsAccount)
{
    Message filed(checkingCopy);
    filed.group = groupStore().outbox();
    filed.account = isNews() ? newsAccount : mailAccount;
    filed.read = Config::getBool(ConfigKey::MarkReadOnSendFile);

    // Every copy is built first, with the Message-ID serials the send gives them; only
    // then is anything stored.
    QList<OutgoingCopy> copies;
    QString text = body;
    if (isNews()) {
        const QByteArray article = buildMessage(text, false, QString(), true, true, false);
        if (article.isEmpty())
            return false;
        copies.append({article, newsAccount});
    }
    if (isMail() || isPostedAndMailed()) {
        // The recipients come from the checking copy's own headers, so that a header block
        // edited as text is obeyed. Encrypted, each Bcc address gets a copy of its own
        // whose keys name nobody else.
        QStringList recipientGroups;
        if (!isMail()) {
            recipientGroups << filed.cc();
        } else if (sendOptions.encrypt) {
            recipientGroups << filed.to() + QLatin1Char(',') + filed.cc();
            recipientGroups << splitAddresses(filed.bcc());
        } else {
            recipientGroups << filed.to() + QLatin1Char(',') + filed.cc() + QLatin1Char(',') + filed.bcc();
        }
        // Below 1 a batch could never take an address: one address per copy.
        const int limit = qMax(1, Config::getInt(ConfigKey::MaxSMTPRecipients));
        for (const QString &group : std::as_const(recipientGroups)) {
            const QStringList addresses = splitAddresses(group);
            for (qsizetype at = 0; at < addresses.size(); at += limit) {
                const QString batch = addresses.mid(at, limit).join(QLatin1Char(','));
                const QByteArray copy = buildMessage(text, isPostedAndMailed(), batch, true, true, false);
                if (copy.isEmpty())
                    return false;
                copies.append({copy, mailAccount});
            }
            ++idSeed.serial;
        }
    }

    // The outgoing filters see the filed copy; a target they choose is not used.
    Group *filterTarget = groupStore().outbox();
    if (!messageFiltering()->filterMessage(filed, &filterTarget, true, false, false))
        return false;

    QList<QPair<Group *, int>> stored;
    for (const OutgoingCopy &copy : std::as_const(copies)) {
        QPair<Group *, int> where(nullptr, 0);
        if (!storeOutgoing(copy.bytes, groupStore().outbox(), copy.account, &where)) {
            removeStored(stored);
            return false;
        }
        if (where.first)
            stored.append(where);
    }
    // Filed last: a copy appended on a server cannot be taken back if a later copy fails.
    if (recipientFields.fileInGroup) {
        bool filedOk = false;
        if (recipientFields.fileInGroup->isImap()) {
            filedOk = recipientFields.fileInGroup->appendMessage(filed);
        } else {
            const int number = recipientFields.fileInGroup->storeMessage(filed, 0);
            filedOk = number > 0;
        }
        if (!filedOk) {
            removeStored(stored);
            if (!sendAtOnce)
                warn(this, tr("Unable to file copy of message"));
            return false;
        }
    }
    return true;
}

void SendWindow::rememberSentAddresses()
{
    const bool addContacts = Config::getBool(ConfigKey::AutoAddAddresses) && isReply();
    const bool whitelist = Config::getBool(ConfigKey::JunkAutoWhitelist);
    if (!isMail() || (!addContacts && !whitelist))
        return;
    rememberRecipients(recipientFields.mailAddressList(), addContacts, whitelist);
}

void SendWindow::updateSource()
{
    if (!origin.group || origin.number == 0 || !isReply())
        return;
    origin.group->setReplied(origin.number, true, false);
    if (Config::getBool(ConfigKey::UnflagOnReply) && indexIsFlagged(origin.group, origin.number))
        origin.group->setFlagged(origin.number, false);
}

void SendWindow::removeQueuedOriginal()
{
    const int number = queuedNumber;
    queuedNumber = 0;
    // Sent meanwhile, the message is gone; a number given out again after the Outbox was
    // emptied belongs to another message, perhaps one of this send's own copies.
    if (number == 0 || !origin.group || !origin.group->hasMessage(number))
        return;
    const QByteArray stored = origin.group->messageData(number, true);
    if (QCryptographicHash::hash(stored, QCryptographicHash::Sha256) == queuedDigest)
        origin.group->deleteMessage(number, false, false, true);
}

void SendWindow::finishSend()
{
    saveWindowState();
    draftStore.removeSent();
    // Through the event loop, also for a window the user sees: the send runs inside one of
    // the window's own actions or buttons, which must not be deleted under themselves.
    draftStore.stopAutoSave();
    hide();
    deleteLater();
}
