/*
 * Fills a new compose window from whatever it was opened with: a stored or given message, a mailto
 * text, a group, or a list of chosen groups. initFromMessage picks one path, and that path sets
 * recipients, header texts and body and may propose an identity. For replies the mode is settled
 * first, because the attribution and the addressing both depend on it. initTail runs last on every
 * path; it settles the identity and adds the sender, the filing folder, the signature and the
 * tagline.
 */
#include "compose/sendwindow.h"

#include "accounts/account.h"
#include "app/mailtomessage.h"
#include "compose/composetext_p.h"
#include "compose/identity.h"
#include "compose/identitylookups.h"
#include "filters/mailinglist.h"
#include "message/addresses.h"
#include "message/charsets.h"
#include "message/headerfields.h"
#include "message/message.h"
#include "store/group.h"
#include "toolkit/settings/config.h"
#include "toolkit/waitcursor.h"

#include <memory>

namespace {

bool isForwardMode(ComposeMode mode)
{
    return mode == ComposeMode::Forward || mode == ComposeMode::ForwardAsAttachment;
}

// Two empty addresses do not count as equal, so a missing list address cannot match a missing
// sender.
bool sameAddress(const QString &a, const QString &b)
{
    return !a.isEmpty() && a.compare(b, Qt::CaseInsensitive) == 0;
}

// The message a "mailto:" text asks for. Its text goes in as UTF-8 with a charset that
// says so: a subject or body outside Latin-1 then survives instead of turning into "?".
Message mailtoMessage(const QString &mailto)
{
    const QString text = mailtoToMessage(mailto);
    // The added lines end in a single newline, so the text that follows continues the same header
    // block; a blank line here would push its headers into the body.
    return Message("MIME-Version: 1.0\nContent-Type: text/plain; charset=utf-8\n" + text.toUtf8());
}

} // namespace

void SendWindow::initFromMessage(const Message *source, const QString &mailto,
                                 const QList<Group *> *groups, const QString &quoted,
                                 const QString &to)
{
    WaitCursor busy(true);
    std::unique_ptr<Message> fromMailto;
    if (!mailto.isEmpty()) {
        // fromMailto owns the message for the whole function, since source points into it from
        // here on. A mailto text takes precedence over a source passed in.
        fromMailto = std::make_unique<Message>(mailtoMessage(mailto));
        source = fromMailto.get();
    }

    Identity *chosen = nullptr;
    if (!source && !origin.group && groups) {
        // Groups are used only when there is neither a message nor an origin group.
        chosen = initPreselected(*groups);
    } else if (origin.group && origin.number == 0 && !isReplyMode(composeMode)
               && !isForwardMode(composeMode)) {
        // Number 0 means a group without a particular message. This path proposes no identity, so
        // initTail looks to the group.
        initNewPost();
    } else if (source || (origin.group && origin.number != 0)) {
        // Every branch works on a copy; a stored message is read without group or account.
        const Message copy = source ? *source : Message(origin.group->messageData(origin.number, false));
        if (isReplyMode(composeMode))
            chosen = initReply(copy, quoted);
        else if (isForwardMode(composeMode))
            chosen = initForward(copy, quoted);
        else if (reusesSource() || fromMailto)
            chosen = initAsItIs(copy);
    }
    // Has to come last: it reads the mode and the filing folder set above, and appends the
    // signature to the body they produced.
    initTail(chosen, groups, to);
}

// Returns the identity the source was addressed to, looking in To before CC, or null to leave the
// choice to initTail.
Identity *SendWindow::initReply(const Message &original, const QString &quoted)
{
    Message source = original;
    source.parseMIME(false, true);
    Identity *chosen = identityForAddresses(source.to());
    if (!chosen)
        chosen = identityForAddresses(source.cc());
    // settleReplyMode may change composeMode, which quoteReply, addressReply and the In-Reply-To
    // test below all read, so it must run before them.
    const MailingList *list = settleReplyMode(source);
    quoteReply(source, quoted);
    addressReply(source, list ? list->address() : QString());
    // To is reduced first, because the finished To is passed in when CC is reduced.
    recipientFields.to = uniqueAddresses(recipientFields.to, QString());
    recipientFields.cc = uniqueAddresses(recipientFields.cc, recipientFields.to);
    // A follow-up to newsgroups refers to its source through References alone.
    if (composeMode != ComposeMode::Followup && composeMode != ComposeMode::FollowupAndMail)
        headerTexts.inReplyTo = source.messageId();

    // The source's own id goes at the end of its References, which keeps the thread in order from
    // oldest to newest.
    headerTexts.references = trimReferences(source.references() + QLatin1Char(' ') + source.messageId());

    QString topic = source.subject().trimmed();
    // The prefix is matched in any case and replaced by the standard form: "RE: Lunch" loses three
    // characters, is trimmed and becomes "Re: Lunch".
    if (topic.toLower().startsWith(QLatin1String("re:")))
        topic = topic.mid(3);
    // A list that tags its postings: the reply subject keeps the tag the source carried
    // (once), and gets none added when the source had none.
    headerTexts.subject = QStringLiteral("Re: ") + topic.trimmed();

    // Only ordinary folders are taken; newsgroups and list folders leave the choice to initTail.
    if (Config::getBool(ConfigKey::FileInSameFolder) && origin.group && !origin.group->isNewsgroup()
        && !origin.group->isMailingList(false))
        recipientFields.fileInGroup = origin.group;
    return chosen;
}


// A reply in a mailing-list folder takes its list form; a follow-up to mail replies to all;
// the source's Followup-To and Mail-Copies-To may turn a follow-up into a reply or add or
// drop the mailed copy. The list of the folder, when it has one.
MailingList *SendWindow::settleReplyMode(const Message &source)
{
    MailingList *list = nullptr;
    const bool listFolder = origin.group && origin.group->isMailingList(false);
    if (listFolder) {
        list = findMailingListForGroup(origin.group);
        // Without a known list the mode stays as it was, and the switch to ReplyAll below is
        // skipped too, since that belongs to folders that are not list folders.
        if (list) {
            if (composeMode == ComposeMode::Followup)
                composeMode = ComposeMode::FollowupToList;
            else if (composeMode == ComposeMode::Reply)
                composeMode = ComposeMode::ReplyToList;
            else if (composeMode == ComposeMode::FollowupAndMail)
                composeMode = ComposeMode::FollowupToListAndMail;
        }
    } else if (!source.isNews()
               && (composeMode == ComposeMode::Followup || composeMode == ComposeMode::FollowupAndMail)) {
        composeMode = ComposeMode::ReplyAll;
    }
    const QString followupHeader = source.followupTo().trimmed().toLower();
    const QString copiesTo = source.mailCopiesTo().trimmed().toLower();
    // These tests build on each other and see the mode as changed so far. A Followup turned into
    // Reply here, or into a list form above, is no longer touched by Mail-Copies-To.
    if (composeMode == ComposeMode::Followup && followupHeader == QLatin1String("poster"))
        composeMode = ComposeMode::Reply;
    if (composeMode == ComposeMode::Followup
        && (copiesTo == QLatin1String("always") || copiesTo == QLatin1String("poster")))
        composeMode = ComposeMode::FollowupAndMail;
    if (composeMode == ComposeMode::FollowupAndMail
        && (copiesTo == QLatin1String("never") || copiesTo == QLatin1String("nobody")))
        composeMode = ComposeMode::Followup;
    return list;
}

void SendWindow::quoteReply(const Message &source, const QString &quoted)
{
    QString attribution =
        source.attribution(composeMode == ComposeMode::Reply || composeMode == ComposeMode::ReplyToList);
    // The blank line sets the attribution apart from the quote; without an attribution the quote
    // starts at the top.
    if (!attribution.isEmpty())
        attribution += QStringLiteral("\n\n");
    int part = 0;
    QString text = source.bodyText(part, true, true);
    sendOptions.charsetMib = sourceCharsetMib(source, part);
    // Given text replaces the body, but the charset is still the one found for the source's part.
    if (!quoted.isEmpty())
        text = quoted;
    openingBody = attribution + quoteText(text, sendOptions.wrapWidth);
}

// Fills the recipients for the settled mode. An explicit Mail-Reply-To is preferred over Reply-To,
// and Reply-To over From.
void SendWindow::addressReply(const Message &source, const QString &listAddress)
{
    const QString mailReplyTo = source.header(QStringLiteral("Mail-Reply-To"));
    const QString mailFollowupTo = source.header(QStringLiteral("Mail-Followup-To"));
    const QString replyOrFrom = source.replyTo().isEmpty() ? source.from() : source.replyTo();
    // The author of a list message: a Reply-To that only names the list leads back to it.
    auto listAuthor = [&]() -> QString {
        if (!mailReplyTo.isEmpty())
            return mailReplyTo;
        if (!source.replyTo().isEmpty())
            return sameAddress(extractAddress(source.replyTo()), listAddress) ? source.from()
                                                                              : source.replyTo();
        return source.from();
    };
    auto everyoneElse = [&]() {
        const QString others = removeIdentityAddresses(source.to());
        const QString copies = removeIdentityAddresses(source.cc());
        // The separator appears only between two non-empty parts, so a lone To or CC gets no stray
        // comma.
        return others + (!others.isEmpty() && !copies.isEmpty() ? QStringLiteral(", ") : QString())
               + copies;
    };
    auto direct = [&]() -> QString {
        if (!mailReplyTo.isEmpty())
            return mailReplyTo;
        return replyOrFrom;
    };

    switch (composeMode) {
    case ComposeMode::Reply:
        recipientFields.to = direct();
        break;
    case ComposeMode::ReplyToList:
        recipientFields.to = listAuthor();
        break;
    case ComposeMode::ReplyAll:
        // The test comes after the user's own addresses are removed, so a Mail-Followup-To that
        // names only the user falls back to the author plus everyone else.
        recipientFields.to = removeIdentityAddresses(mailFollowupTo);
        if (recipientFields.to.isEmpty()) {
            recipientFields.to = removeIdentityAddresses(replyOrFrom);
            recipientFields.cc = everyoneElse();
        }
        break;
    case ComposeMode::FollowupToList:
        // Here Mail-Followup-To outranks the list address, while FollowupToListAndMail puts the
        // list first and copies the author.
        if (!mailFollowupTo.isEmpty()) {
            recipientFields.to = mailFollowupTo;
        } else if (!listAddress.isEmpty()) {
            recipientFields.to = listAddress;
        } else {
            recipientFields.to = replyOrFrom;
            recipientFields.cc = everyoneElse();
        }
        break;
    case ComposeMode::FollowupToListAndMail:
        if (!listAddress.isEmpty() || !mailFollowupTo.isEmpty()) {
            recipientFields.to = !listAddress.isEmpty() ? listAddress : mailFollowupTo;
            recipientFields.cc = listAuthor();
        } else {
            recipientFields.to = replyOrFrom;
            recipientFields.cc = everyoneElse();
        }
        break;
    case ComposeMode::Followup:
    case ComposeMode::FollowupAndMail: {
        recipientFields.to = direct();
        if (composeMode == ComposeMode::FollowupAndMail)
            recipientFields.cc = replyOrFrom;
        recipientFields.newsgroups =
            source.followupTo().isEmpty() ? source.newsgroups() : source.followupTo();
        const QString spread = source.header(QStringLiteral("Distribution"), true);
        // "world" is dropped in any case, as it sets no limit; other values are carried over.
        headerTexts.distribution = spread.trimmed().toLower() == QLatin1String("world") ? QString() : spread;
        break;
    }
    // Only the reply modes reach here.
    case ComposeMode::NewMail:
    // The remaining modes are spelled out without a default, so the compiler can warn when a new
    // mode is added and not handled.
    case ComposeMode::NewTemplate:
    case ComposeMode::EditTemplate:
    case ComposeMode::MailFromTemplate:
    case ComposeMode::RespondWithTemplate:
    case ComposeMode::NewPost:
    case ComposeMode::Forward:
    case ComposeMode::ForwardAsAttachment:
    case ComposeMode::ResendMail:
    case ComposeMode::ResendToList:
    case ComposeMode::ResendNews:
    case ComposeMode::EditQueued:
    case ComposeMode::MailTo:
    case ComposeMode::PostToList:
    case ComposeMode::Supersede:
        break;
    }
}

void SendWindow::initTail(Identity *chosen, const QList<Group *> *groups, const QString &toText)
{
    // A given recipient is used only for new mail and forwards; elsewhere the addresses already
    // set stay.
    if ((composeMode == ComposeMode::NewMail || isForwardMode(composeMode)) && !toText.isEmpty())
        recipientFields.to = toText;

    // Each step runs only if the one before found nothing: proposed identity, the group's, the one
    // tied to the message's account, then the primary one.
    if (!chosen && origin.group)
        chosen = origin.group->identity();
    if (!chosen && origin.group && origin.number != 0)
        if (Account *account = origin.group->messageAccount(origin.number))
            chosen = identityById(account->identityId());
    if (!chosen)
        chosen = identities().primary;
    chosenIdentity = chosen;
    // With no identity at all, sender, signature and filing folder are left unset by this
    // function.
    if (!chosen)
        return;

    // A folder set by initReply is kept only while FileInSameFolder is on.
    if (!(recipientFields.fileInGroup && Config::getBool(ConfigKey::FileInSameFolder)))
        recipientFields.fileInGroup = isMail() ? chosen->sentMailGroup() : chosen->sentNewsGroup();

    // A reused message already brings its own sender, Reply-To and body, so adding a signature
    // would give it a second one.
    if (reusesSource())
        return;
    recipientFields.from = chosen->fromHeader();
    recipientFields.replyTo = chosen->replyToHeader();
    bool addTagline = chosen->appendTagline();
    QString signature = chooseSignature(chosen, origin.group, groups, &addTagline);
    if (!signature.isEmpty()) {
        // Signature and tagline are each made to end in a newline, so the tagline starts on its
        // own line. With the separator on, a body "Hi\n" and signature "Regards" become "Hi\n\n--
        // \nRegards\n".
        if (!signature.endsWith(QLatin1Char('\n')))
            signature += QLatin1Char('\n');
        openingBody += QLatin1Char('\n');
        // The trailing space belongs to the usual signature delimiter; mail programs look for
        // exactly this line.
        if (chosen->useSeparator())
            openingBody += QStringLiteral("-- \n");
        openingBody += signature;
    }
    if (addTagline) {
        QString tagline = chosen->randomTagline();
        if (!tagline.isEmpty()) {
            if (!tagline.endsWith(QLatin1Char('\n')))
                tagline += QLatin1Char('\n');
            openingBody += tagline;
        }
    }
}
