#include "compose/sendwindow.h"

#include "message/addresses.h"
#include "message/headerwords.h"
#include "store/grouplist.h"
#include "store/grouptypes.h"
#include "toolkit/msgbox.h"
#include "toolkit/promptservice.h"
#include "toolkit/settings/config.h"
#include "toolkit/util/appinfo.h"
#include "toolkit/util/showmessage.h"

namespace {

// The entries of a comma list once every white-space character is removed.
QStringList cleanedEntries(const QString &text)
{
    QString cleaned;
    for (const QChar c : text)
        if (!c.isSpace())
            cleaned += c;
    return cleaned.split(QLatin1Char(','), Qt::SkipEmptyParts);
}

bool warningSilenced(unsigned bit)
{
    return bit != 0 && (unsigned(Config::getInt(ConfigKey::DisabledWarnings)) & bit);
}

} // namespace

void SendWindow::analyseHeaders()
{
    headersNeedEncoding = needsEncoding(from) || (isMail() && needsEncoding(to)) || needsEncoding(cc)
                          || (isMail() && needsEncoding(bcc)) || needsEncoding(replyTo)
                          || (isNews() && needsEncoding(followupTo))
                          || (isNews() && needsEncoding(newsgroups)) || needsEncoding(subject);
    if (allowArchiving) {
        const QString addresses = isMail() ? QStringList{to, cc, bcc}.join(QStringLiteral(", ")) : cc;
        allowArchiving = !hasNoArchiveTarget(addresses, isNews() ? newsgroups : QString());
    }
}

bool SendWindow::checkBeforeSending()
{
    auto stop = [this](const QString &text) {
        showMessageTo(this, 1, "%s", text.toLocal8Bit().constData());
        return false;
    };
    // True when the user chose to go on.
    auto ask = [this](const QString &text, const QString &go, const QString &edit, unsigned bit) {
        bool ticked = false;
        const bool goOn = MsgBox::confirmWithCheck(this, text, go, edit,
                                                   tr("Don't ask me this again"), &ticked, 1);
        if (ticked)
            disableWarning(bit);
        return goOn;
    };
    auto insist = [this](const QString &text, unsigned bit) {
        bool ticked = false;
        MsgBox::notifyWithCheck(this, text, tr("&OK"), tr("Don't warn me about this again"), &ticked);
        if (ticked)
            disableWarning(bit);
        return ticked;
    };
    const QString send = tr("&Send");
    const QString post = tr("&Post");
    const QString edit = tr("&Edit");
    const bool attachments = attachmentView && attachmentView->count() > 0;
    const bool untouched = !everModified && !modified
                           && !(headerEdit && headerEdit->document()->isModified())
                           && !(bodyEdit && bodyEdit->document()->isModified());

    if (!isValidAddress(from))
        return stop(tr("Your from header is invalid"));

    if (isMail()) {
        if (cleanedEntries(to + QLatin1Char(',') + cc + QLatin1Char(',') + bcc).isEmpty())
            return stop(tr("You have not specified any recipients"));
        if (subject.trimmed().isEmpty() && !warningSilenced(0x2000000)
            && !ask(tr("You have not specified a subject for your message.\nDo you want to send it anyway or continue editing?"),
                    send, edit, 0x2000000))
            return false;
        if ((bodyStats.hasEightBitText || bodyStats.hasControlChars || headersNeedEncoding) && !useMime)
            return stop(tr("Your message contains characters that require MIME encoding"));
        bool askedEmpty = false;
        if (bodyStats.newLineCount + bodyStats.quotedLineCount == 0 && !attachments && !warningSilenced(0x10000)) {
            askedEmpty = true;
            if (!ask(tr("Your message contains no content.\nDo you want to send it anyway or continue editing?"),
                     send, edit, 0x10000))
                return false;
        }
        if (!askedEmpty && isReply() && untouched && !warningSilenced(0x10000000)
            && !ask(tr("Your message has not been modified.\nDo you want to send it anyway or continue editing?"),
                    send, edit, 0x10000000))
            return false;
        if (bodyStats.newLineCount == 0 && bodyStats.quotedLineCount != 0 && !warningSilenced(0x20)
            && !ask(tr("Your message contains only quoted text.\nDo you want to send it anyway or continue editing?"),
                    send, edit, 0x20))
            return false;
    }

    if (isNews()) {
        const QStringList groups = cleanedEntries(newsgroups);
        if (groups.isEmpty())
            return stop(tr("You have not specified any newsgroups"));
        bool anyKnown = false;
        for (const QString &name : groups)
            if (findOrCreateGroup(name.trimmed(), GroupType::Newsgroup, nullptr, false))
                anyKnown = true;
        if (!anyKnown) {
            const int answer = runButtonPrompt(
                PromptKind::MsgBox, this, QMessageBox::Information,
                tr("You are not subscribed to any of the newsgroups to which you are posting.\nDo you want to post your message anyway or continue editing?"),
                post, edit, QString(), QString(), nullptr, 1);
            if (answer != 1)
                return false;
        }
        if (subject.trimmed().isEmpty() && !warningSilenced(0x2000000)
            && !insist(tr("You have not specified a subject"), 0x2000000))
            return false;
        if (subject.startsWith(QLatin1String("cmsg ")))
            return stop(tr("News subjects cannot start with 'cmsg '"));
        if (attachments && !newsgroups.contains(QLatin1String("binaries")) && !warningSilenced(0x800000)
            && !ask(tr("You are attempting to post binaries to a non-binary newsgroup.\nDo you want to post your message anyway or continue editing?"),
                    post, edit, 0x800000))
            return false;
        if (groups.size() > 3 && !warningSilenced(0x200)
            && !ask(tr("You are attempting to cross-post to a large number of newsgroups.\nDo you want to post your message anyway or continue editing?"),
                    post, edit, 0x200))
            return false;
        if (groups.size() > 1 && cleanedEntries(followupTo).isEmpty() && !warningSilenced(0x100)
            && !ask(tr("You are cross-posting your message but haven't set followups\nto another newsgroup.\n\nDo you want to post your message anyway or continue editing?"),
                    post, edit, 0x100))
            return false;
        bool warnedEmpty = false;
        if (bodyStats.newLineCount + bodyStats.quotedLineCount == 0 && !warningSilenced(0x10000)) {
            warnedEmpty = true;
            if (!insist(tr("You are attempting to post a message with no content"), 0x10000))
                return false;
        }
        if (!warnedEmpty && isReply() && untouched && !warningSilenced(0x10000000)
            && !insist(tr("You are attempting to post a message which has not been modified"), 0x10000000))
            return false;
        if (bodyStats.newLineCount == 0 && bodyStats.quotedLineCount != 0 && !warningSilenced(0x20)
            && !insist(tr("You are attempting to post only quoted text"), 0x20))
            return false;
        if (richText && !warningSilenced(0x8000000)
            && !ask(tr("The majority of newsgroups probibit posting in rich text (HTML) format.\nDo you want to send your message anyway or continue editing?"),
                    send, edit, 0x8000000))
            return false;
    }

    if (bodyStats.hasTabs && !warningSilenced(0x40000)
        && !ask(tr("Your message contains tab characters which may appear\ndifferently for other people than they look to you.\n\nDo you want to send your message anyway or continue editing?"),
                send, edit, 0x40000))
        return false;
    bool askedOverlong = false;
    if (bodyStats.hasOverlongLines && !(useMime && !isNews()) && !warningSilenced(0x1000000)) {
        askedOverlong = true;
        const bool goOn = isNews()
            ? ask(tr("Your message contains long lines which breaches netiquette\nand may be truncated during transmission.\n\nDo you want to post your message anyway or continue editing?"),
                  post, edit, 0x1000000)
            : ask(tr("Your message contains long lines which breaches netiquette\nand may be truncated unless MIME encoding is used.\n\nDo you want to send your message anyway or continue editing?"),
                  send, edit, 0x1000000);
        if (!goOn)
            return false;
    }
    if (!askedOverlong && bodyStats.hasLongLines && !richText && !warningSilenced(0x100000)
        && !ask(tr("Your message breaches netiquette by containing lines longer\nthan 80 characters.\n\nDo you want to send your message anyway or continue editing?"),
                send, edit, 0x100000))
        return false;
    if (bodyStats.replyAboveQuote && !warningSilenced(0x4000000)
        && !ask(tr("Your message breaches netiquette by placing the reply above\nthe quoted text.\n\nDo you want to send your message anyway or continue editing?"),
                send, edit, 0x4000000))
        return false;
    if (bodyStats.signatureLineCount > 4 && !warningSilenced(0x200000)
        && !ask(tr("Your signature breaches netiquette by containing more than four lines.\nDo you want to send your message anyway or continue editing?"),
                send, edit, 0x200000))
        return false;
    if (richText && !useMime)
        return stop(tr("Rich text (HTML) must be sent with MIME encoding"));
    return true;
}
