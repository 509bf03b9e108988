/*
 * Holds the ways of filling a compose window that do not answer a message: forwarding, taking a
 * message over as it is, posting to a group, and starting from several chosen groups. Each sets
 * recipientFields, headerTexts and, where there is a source, body, charset and attachments. The
 * functions that return an identity only propose one and may return null. Several of them also
 * change composeMode, and later steps in the same function read the changed mode, so their order
 * matters.
 */
#include "compose/sendwindow.h"

#include "compose/identity.h"
#include "compose/identitylookups.h"
#include "compose/sendattachment_p.h"
#include "filters/mailinglist.h"
#include "message/charsets.h"
#include "message/message.h"
#include "message/mimestructure.h"
#include "message/rawlines.h"
#include "store/group.h"
#include "store/grouptypes.h"

#include <QCoreApplication>
#include <QCryptographicHash>

namespace {

// The headers a message taken as it is loses: the window writes them itself.
const QStringList &rewrittenHeaders()
{
    // Headers not named here survive in extraHeaders. A header the window begins to write itself
    // belongs in this list, or it would go out twice.
    static const QStringList names = {
        QStringLiteral("User-Agent"), QStringLiteral("Content-Type"),
        QStringLiteral("Content-Transfer-Encoding"), QStringLiteral("Content-Disposition"),
        QStringLiteral("Message-ID"), QStringLiteral("Date"), QStringLiteral("Lines"),
        QStringLiteral("Mail-Followup-To"), QStringLiteral("To"), QStringLiteral("CC"),
        QStringLiteral("BCC"), QStringLiteral("From"), QStringLiteral("Reply-To"),
        QStringLiteral("Followup-To"), QStringLiteral("Newsgroups"), QStringLiteral("Archive"),
        QStringLiteral("X-No-Archive"), QStringLiteral("Subject"), QStringLiteral("MIME-Version"),
        QStringLiteral("Posted-And-Mailed"), QStringLiteral("X-ORVANE-SIGN"),
        QStringLiteral("X-ORVANE-ENCRYPT"), QStringLiteral("X-ORVANE-RCPT-TO"),
        QStringLiteral("X-ORVANE-MAIL-FROM"), QStringLiteral("References"),
        QStringLiteral("In-Reply-To"), QStringLiteral("Supersedes"), QStringLiteral("Distribution"),
        QStringLiteral("X-Organization"), QStringLiteral("Organization"),
        QStringLiteral("Disposition-Notification-To"), QStringLiteral("Return-Receipt-To"),
        QStringLiteral("Importance"), QStringLiteral("Path"), QStringLiteral("NNTP-Posting-Host"),
        QStringLiteral("Received")};
    return names;
}

QString translated(const char *text)
{
    // Free functions have no tr of their own; the fixed context finds the same translations as
    // SendWindow's tr.
    return QCoreApplication::translate("SendWindow", text);
}

bool addsListPrefix(const MailingList *list)
{
    // A null list gives false, so callers may use the list without another check once this returns
    // true.
    return list && !list->subjectTag().isEmpty() && (list->flags() & MailingListFlag::AddPrefix);
}

} // namespace

// The name a forwarded message goes out under: its subject, one line, at most 80 characters.
QString forwardedMessageName(const QString &subject, bool news)
{
    QString name = headerSafeText(subject);
    if (name.isEmpty())
        name = translated("Untitled");
    // The cut comes before the ending is added, so the extension is never lost and the full name
    // can reach 84 characters.
    name = name.left(80);
    return name + (news ? QStringLiteral(".nws") : QStringLiteral(".eml"));
}

// Zero means the source gives no usable charset: a MIME part that declares none, or plain
// us-ascii, sets no limit on what is written in answer to it. A part that is not MIME goes
// straight to the lookup by its charset.
int sourceCharsetMib(const Message &source, int part)
{
    MIMEPart mimePart;
    MIMEBlock block;
    bool isMimePart = false;
    if (source.getPart(part, mimePart, block, isMimePart) && isMimePart) {
        const QString declared = mimePart.contentType.parameter(QStringLiteral("charset"));
        if (declared.isEmpty() || declared.compare(QLatin1String("us-ascii"), Qt::CaseInsensitive) == 0)
            return 0;
    }
    return ::charsetMib(source.partCharset(part));
}

// Attaches the whole source or quotes it between marker lines, according to the mode. The proposed
// identity is found as in initReply, through To and then CC.
Identity *SendWindow::initForward(const Message &original, const QString &quoted)
{
    Message source = original;
    source.parseMIME(false, true);
    Identity *chosen = identityForAddresses(source.to());
    if (!chosen)
        chosen = identityForAddresses(source.cc());

    if (composeMode == ComposeMode::ForwardAsAttachment) {
        QByteArray raw = source.rawData();
        // Attached messages need CRLF line ends. The replacement expects bare LF in the raw data,
        // because an existing CRLF would gain a second CR.
        raw.replace("\n", "\r\n");
        attachmentList.addPending(new SendAttachment(forwardedMessageName(source.subject(), source.isNews()),
                                                     QStringLiteral("message/rfc822"), QString(), &raw));
    } else {
        QString summary;
        auto add = [&summary](const char *name, const QString &value) {
            // Empty values add no line, so a mail source shows no empty "Newsgroups:" entry.
            if (!value.isEmpty())
                summary += QLatin1String(name) + value + QLatin1Char('\n');
        };
        add("Date: ", source.dateText());
        add("From: ", source.from());
        add("To: ", source.to());
        add("Newsgroups: ", source.newsgroups());
        add("Cc: ", source.cc());
        add("Subject: ", source.subject());
        int part = 0;
        QString text = quoted;
        if (text.isEmpty()) {
            text = source.bodyText(part, true, true);
            sendOptions.charsetMib = sourceCharsetMib(source, part);
        } else {
            // Given text does not come straight from a part, so no part's charset is claimed for
            // it.
            sendOptions.charsetMib = 0;
        }
        openingBody = translated("----- Begin forwarded message -----\n") + summary + QLatin1Char('\n')
                      + text + QLatin1Char('\n') + translated("------ End forwarded message ------\n");
        const int count = source.partCount();
        // A text part 1 is already quoted in the body, so attaching starts at 2; otherwise it
        // starts at 1. With three parts and text first, parts 2 and 3 are attached. With no parts
        // the loop does not run.
        for (int n = count >= 1 && source.isTextPart(1) ? 2 : 1; n <= count; ++n) {
            const QByteArray data = source.partData(n);
            if (data.isNull())
                break;
            attachmentList.addPending(new SendAttachment(source.partName(n), source.partContentType(n, false),
                                                         QString(), &data));
        }
    }

    QString topic = source.subject().trimmed();
    // Both forward marks go before the new one is added: "FW: Plan (fwd)" becomes " Plan (fwd)",
    // then " Plan ", and ends as "Fw: Plan".
    if (topic.toLower().startsWith(QLatin1String("fw:")))
        topic = topic.mid(3);
    if (topic.toLower().endsWith(QLatin1String("(fwd)")))
        topic.chop(5);
    headerTexts.subject = QStringLiteral("Fw: ") + topic.trimmed();
    return chosen;
}

// Takes over a stored message with its recipients, subject, body and attachments. The queued entry
// and the draft are noted first, and the mode is settled before the fields are filled.
Identity *SendWindow::initAsItIs(const Message &original)
{
    Message source = original;
    // This must precede the mode change below, after which nothing says EditQueued any more. The
    // hash covers the raw data before parsing.
    if (composeMode == ComposeMode::EditQueued && origin.group && origin.number != 0
        && origin.group->type == GroupType::Outbox) {
        // Re-editing a queued message: the send replaces it, or its recipients get both.
        queuedNumber = origin.number;
        queuedDigest = QCryptographicHash::hash(source.rawData(), QCryptographicHash::Sha256);
    }
    // Sending an edited message again works like a resend, so the rest of the code needs no queued
    // case.
    if (composeMode == ComposeMode::EditQueued)
        composeMode = source.isNews() ? ComposeMode::ResendNews : ComposeMode::ResendMail;
    if (reusesSource() && origin.group && origin.group->type == GroupType::Drafts) {
        // The stored draft becomes this window's own copy: the next save replaces it,
        // sending removes it, closing keeps it.
        draftStore.adopt(origin.number);
    }
    source.parseMIME(false, true);
    Identity *chosen = source.identity(true);

    const QString signHeader = source.header(QStringLiteral("X-ORVANE-SIGN"));
    if (!signHeader.isEmpty()) {
        // A stored header counts as the user's decision, so slotRecipientsChanged will not
        // override it. Only "yes", in any case, switches the option on; other values are an
        // explicit no.
        sendOptions.signSetByUser = true;
        sendOptions.sign = signHeader.toLower() == QLatin1String("yes");
    }
    const QString encryptHeader = source.header(QStringLiteral("X-ORVANE-ENCRYPT"));
    if (!encryptHeader.isEmpty()) {
        sendOptions.encryptSetByUser = true;
        sendOptions.encrypt = encryptHeader.toLower() == QLatin1String("yes");
    }

    headerTexts.extraHeaders = removeHeaders(source.headerBytes(), rewrittenHeaders(), false);
    // Cuts trailing blank lines down to one line end, as a blank line would end the header block
    // early: "X: 1\n\n\n" becomes "X: 1\n".
    while (headerTexts.extraHeaders.endsWith("\n\n"))
        headerTexts.extraHeaders.chop(1);

    if (isMail()) {
        recipientFields.to = source.to();
        recipientFields.bcc = source.bcc();
        headerTexts.inReplyTo = source.inReplyTo();
    }
    if (isNews()) {
        recipientFields.newsgroups = source.newsgroups();
        recipientFields.followupTo = source.followupTo();
        if (composeMode == ComposeMode::Supersede)
            headerTexts.supersedes = source.messageId();
    }
    recipientFields.from = source.from();
    headerTexts.subject = source.subject();
    recipientFields.cc = source.cc();
    recipientFields.replyTo = source.replyTo();
    headerTexts.references = source.references();

    // Runs after To and CC are filled, because the list is looked up from the addresses in
    // recipientFields.
    if (composeMode == ComposeMode::ResendMail
        && findMailingListForAddresses(recipientFields.mailAddressList()))
        composeMode = ComposeMode::ResendToList;

    const int part = source.displayPart(false);
    // bodyText gets a variable of its own, so part still names the displayed part for the HTML
    // test, the charset and the loop below.
    int shown = part;
    openingBody = source.bodyText(shown, false, false);
    originWasHtml = source.isHtmlPart(part);
    sendOptions.charsetMib = sourceCharsetMib(source, part);

    const int count = source.partCount();
    for (int n = 2; n <= count; ++n) {
        // The part shown in the body is not attached again.
        if (n == part)
            continue;
        const QByteArray data = source.partData(n);
        if (data.isNull())
            continue;
        attachmentList.addPending(new SendAttachment(source.partName(n), source.partContentType(n, false),
                                                     QString(), &data));
    }
    return chosen;
}

// Needs a non-null origin.group, which initFromMessage checks before calling.
void SendWindow::initNewPost()
{
    if (composeMode == ComposeMode::NewPost && origin.group->isMailingList(false)) {
        if (MailingList *list = findMailingListForGroup(origin.group)) {
            // A post in a list folder goes out as mail to the list, so the mode changes and To
            // gets the list address. A tag "[dev]" starts the subject as "[dev] ".
            composeMode = ComposeMode::PostToList;
            recipientFields.to = list->address();
            if (addsListPrefix(list))
                headerTexts.subject += list->subjectTag() + QLatin1Char(' ');
        }
    }
    if (origin.group->effectiveType(true) == GroupType::Newsgroup && isNews())
        recipientFields.newsgroups = origin.group->name(false, false);
}

// Turns several chosen groups into recipients and an identity. Null entries are skipped, and
// groups that are neither list nor newsgroup count only through their identity.
Identity *SendWindow::initPreselected(const QList<Group *> &groups)
{
    QList<Identity *> tally;
    QStringList listAddresses;
    QStringList names;
    for (Group *group : groups) {
        if (!group)
            continue;
        // Each group adds one entry, so an identity shared by several groups appears several
        // times, which is what the count below relies on.
        if (Identity *own = group->identity())
            tally.append(own);
        const GroupType type = group->effectiveType(false);
        if (type == GroupType::MailingListFolder) {
            MailingList *list = findMailingListForGroup(group);
            if (list && !list->address().isEmpty()) {
                listAddresses.append(list->address());
                if (addsListPrefix(list))
                    headerTexts.subject += list->subjectTag() + QLatin1Char(' ');
            }
        } else if (type == GroupType::Newsgroup) {
            names.append(group->name(false, false));
        }
    }

    // The identity most groups name; on a tie the one met first.
    Identity *chosen = nullptr;
    qsizetype best = 0;
    // For A, B, B the first A sets best to 1, then B with 2 replaces it. For A, B the second count
    // is not greater, so A stays.
    for (Identity *candidate : std::as_const(tally)) {
        const qsizetype count = tally.count(candidate);
        if (count > best) {
            best = count;
            chosen = candidate;
        }
    }

    if (composeMode == ComposeMode::NewPost) {
        // With newsgroups present the lists get copies through CC. With lists alone they become
        // the main recipients, and the post turns into mail to them.
        if (!names.isEmpty()) {
            recipientFields.newsgroups = names.join(QStringLiteral(", "));
            recipientFields.cc = listAddresses.join(QStringLiteral(", "));
        } else if (!listAddresses.isEmpty()) {
            recipientFields.to = listAddresses.join(QStringLiteral(", "));
            composeMode = ComposeMode::PostToList;
        }
    }
    return chosen;
}
