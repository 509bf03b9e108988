#include "compose/sendwindow.h"

#include "accounts/account.h"
#include "app/mailtomessage.h"
#include "compose/composetext.h"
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

bool inModes(int mode, std::initializer_list<int> modes)
{
    for (int each : modes)
        if (mode == each)
            return true;
    return false;
}

bool isReplyMode(int mode)
{
    return (mode >= 7 && mode <= 10) || (mode >= 19 && mode <= 21);
}

bool sameAddress(const QString &a, const QString &b)
{
    return !a.isEmpty() && a.compare(b, Qt::CaseInsensitive) == 0;
}

// The message a "mailto:" text asks for. Its text goes in as UTF-8 with a charset that
// says so: a subject or body outside Latin-1 then survives instead of turning into "?".
Message mailtoMessage(const QString &mailto)
{
    const QString text = mailtoToMessage(mailto);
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
        fromMailto = std::make_unique<Message>(mailtoMessage(mailto));
        source = fromMailto.get();
    }

    Identity *chosen = nullptr;
    if (!source && !sourceGroup && groups) {
        chosen = initPreselected(*groups);
    } else if (sourceGroup && sourceNumber == 0 && !isReplyMode(mode) && mode != 11 && mode != 12) {
        initNewPost();
    } else if (source || (sourceGroup && sourceNumber != 0)) {
        // Every branch works on a copy; a stored message is read without group or account.
        const Message copy = source ? *source : Message(sourceGroup->messageData(sourceNumber, false));
        if (isReplyMode(mode))
            chosen = initReply(copy, quoted);
        else if (mode == 11 || mode == 12)
            chosen = initForward(copy, quoted);
        else if (reusesSource() || fromMailto)
            chosen = initAsItIs(copy);
    }
    initTail(chosen, groups, to);
}

Identity *SendWindow::initReply(const Message &original, const QString &quoted)
{
    Message source = original;
    source.parseMIME(false, true);
    Identity *chosen = identityForAddresses(source.to());
    if (!chosen)
        chosen = identityForAddresses(source.cc());

    MailingList *list = nullptr;
    const bool listFolder = sourceGroup && sourceGroup->isMailingList(false);
    if (listFolder) {
        list = findMailingListForGroup(sourceGroup);
        if (list) {
            if (mode == 9)
                mode = 20;
            else if (mode == 7)
                mode = 19;
            else if (mode == 10)
                mode = 21;
        }
    } else if (!source.isNews() && (mode == 9 || mode == 10)) {
        mode = 8;
    }
    const QString followupHeader = source.followupTo().trimmed().toLower();
    const QString copiesTo = source.mailCopiesTo().trimmed().toLower();
    if (mode == 9 && followupHeader == QLatin1String("poster"))
        mode = 7;
    if (mode == 9 && (copiesTo == QLatin1String("always") || copiesTo == QLatin1String("poster")))
        mode = 10;
    if (mode == 10 && (copiesTo == QLatin1String("never") || copiesTo == QLatin1String("nobody")))
        mode = 9;

    QString attribution = source.attribution(mode == 7 || mode == 19);
    if (!attribution.isEmpty())
        attribution += QStringLiteral("\n\n");
    int part = 0;
    QString text = source.bodyText(part, true, true);
    charsetMib = sourceCharsetMib(source, part);
    if (!quoted.isEmpty())
        text = quoted;
    initialBody = attribution + quoteText(text, wrapWidth);

    const QString mailReplyTo = source.header(QStringLiteral("Mail-Reply-To"));
    const QString mailFollowupTo = source.header(QStringLiteral("Mail-Followup-To"));
    const QString listAddress = list ? list->address() : QString();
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
        return others + (!others.isEmpty() && !copies.isEmpty() ? QStringLiteral(", ") : QString())
               + copies;
    };
    auto direct = [&]() -> QString {
        if (!mailReplyTo.isEmpty())
            return mailReplyTo;
        return replyOrFrom;
    };

    switch (mode) {
    case 7:
        to = direct();
        break;
    case 19:
        to = listAuthor();
        break;
    case 8:
        to = removeIdentityAddresses(mailFollowupTo);
        if (to.isEmpty()) {
            to = removeIdentityAddresses(replyOrFrom);
            cc = everyoneElse();
        }
        break;
    case 20:
        if (!mailFollowupTo.isEmpty()) {
            to = mailFollowupTo;
        } else if (!listAddress.isEmpty()) {
            to = listAddress;
        } else {
            to = replyOrFrom;
            cc = everyoneElse();
        }
        break;
    case 21:
        if (!listAddress.isEmpty() || !mailFollowupTo.isEmpty()) {
            to = !listAddress.isEmpty() ? listAddress : mailFollowupTo;
            cc = listAuthor();
        } else {
            to = replyOrFrom;
            cc = everyoneElse();
        }
        break;
    case 9:
    case 10: {
        to = direct();
        if (mode == 10)
            cc = replyOrFrom;
        newsgroups = source.followupTo().isEmpty() ? source.newsgroups() : source.followupTo();
        const QString spread = source.header(QStringLiteral("Distribution"), true);
        distribution = spread.trimmed().toLower() == QLatin1String("world") ? QString() : spread;
        break;
    }
    default:
        break;
    }
    to = uniqueAddresses(to, QString());
    cc = uniqueAddresses(cc, to);
    if (inModes(mode, {7, 8, 19, 20, 21}))
        inReplyTo = source.messageId();

    references = trimReferences(source.references() + QLatin1Char(' ') + source.messageId());

    QString topic = source.subject().trimmed();
    if (topic.toLower().startsWith(QLatin1String("re:")))
        topic = topic.mid(3);
    // A list that tags its postings: the reply subject keeps the tag the source carried
    // (once), and gets none added when the source had none.
    subject = QStringLiteral("Re: ") + topic.trimmed();

    if (Config::getBool(ConfigKey::FileInSameFolder) && sourceGroup && !sourceGroup->isNewsgroup()
        && !sourceGroup->isMailingList(false))
        fileInGroup = sourceGroup;
    return chosen;
}

void SendWindow::initTail(Identity *chosen, const QList<Group *> *groups, const QString &toText)
{
    if ((mode == 1 || mode == 11 || mode == 12) && !toText.isEmpty())
        to = toText;

    if (!chosen && sourceGroup)
        chosen = sourceGroup->identity();
    if (!chosen && sourceGroup && sourceNumber != 0)
        if (Account *account = sourceGroup->messageAccount(sourceNumber))
            chosen = identityById(account->identityId());
    if (!chosen)
        chosen = primaryIdentity;
    identity = chosen;
    if (!chosen)
        return;

    if (!(fileInGroup && Config::getBool(ConfigKey::FileInSameFolder)))
        fileInGroup = isMail() ? chosen->sentMailGroup() : chosen->sentNewsGroup();

    if (reusesSource())
        return;
    from = chosen->fromHeader();
    replyTo = chosen->replyToHeader();
    bool addTagline = chosen->appendTagline();
    QString signature = chooseSignature(chosen, sourceGroup, groups, &addTagline);
    if (!signature.isEmpty()) {
        if (!signature.endsWith(QLatin1Char('\n')))
            signature += QLatin1Char('\n');
        initialBody += QLatin1Char('\n');
        if (chosen->useSeparator())
            initialBody += QStringLiteral("-- \n");
        initialBody += signature;
    }
    if (addTagline) {
        QString tagline = chosen->randomTagline();
        if (!tagline.isEmpty()) {
            if (!tagline.endsWith(QLatin1Char('\n')))
                tagline += QLatin1Char('\n');
            initialBody += tagline;
        }
    }
}
