/*
 * Decides whether a message may go out. The window's state is gathered into a PreSendFacts,
 * preSendWarnings turns it into a list of warnings, and each is put to the user until one is
 * refused. Warnings the user has silenced are kept as bits in the configuration.
 */
#include "compose/sendwindow.h"

#include "compose/presendchecks.h"
#include "message/headerwords.h"
#include "toolkit/msgbox.h"
#include "toolkit/promptservice.h"
#include "toolkit/settings/config.h"
#include "toolkit/util/showmessage.h"

void SendWindow::analyseHeaders()
{
    headerEncodingNeeded = recipientFields.needEncoding(isMail(), isNews()) || needsEncoding(headerTexts.subject);
    // An archive flag the user cleared is never set again here.
    if (sendOptions.allowArchiving)
        sendOptions.allowArchiving = !recipientFields.reachNoArchiveGroup(isMail(), isNews());
}

// Only copies: the body and encoding findings are as fresh as the last scanBody and
// analyseHeaders.
PreSendFacts SendWindow::preSendFacts() const
{
    PreSendFacts facts;
    facts.mail = isMail();
    facts.news = isNews();
    facts.reply = isReply();
    facts.from = recipientFields.from;
    facts.to = recipientFields.to;
    facts.cc = recipientFields.cc;
    facts.bcc = recipientFields.bcc;
    facts.subject = headerTexts.subject;
    facts.newsgroups = recipientFields.newsgroups;
    facts.followupTo = recipientFields.followupTo;
    facts.body = bodyStats;
    facts.headersNeedEncoding = headerEncodingNeeded;
    facts.mime = sendOptions.useMime;
    facts.richText = sendOptions.richText;
    facts.attachments = attachmentList.count() > 0;
    // everModified is needed here because saving clears the other flags.
    facts.untouched = !everModified && !modified && !(headerEdit && headerEdit->document()->isModified())
                      && !(bodyEdit && bodyEdit->document()->isModified());
    return facts;
}

bool SendWindow::checkBeforeSending()
{
    const quint32 silenced = quint32(Config::getInt(ConfigKey::DisabledWarnings));
    // The list is made once, so a warning silenced during the loop takes effect at the next check.
    // The first refusal ends it.
    for (const SendWarning warning : preSendWarnings(preSendFacts(), silenced))
        if (!answerWarning(warning))
            return false;
    return true;
}

bool SendWindow::answerWarning(SendWarning warning)
{
    const QString text = warningText(warning);
    bool ticked = false;
    switch (warningReaction(warning)) {
    case WarningReaction::Stop:
        // The text is passed as an argument, so a percent sign in it is not read as a format.
        showMessageTo(this, 1, "%s", text.toLocal8Bit().constData());
        return false;
    case WarningReaction::Ask: {
        const bool goOn = MsgBox::confirmWithCheck(this, text, warningGoButton(warning), tr("&Edit"),
                                                   tr("Don't ask me this again"), &ticked, 1);
        if (ticked)
            disableWarning(warningBit(warning));
        return goOn;
    }
    case WarningReaction::Insist:
        MsgBox::notifyWithCheck(this, text, tr("&OK"), tr("Don't warn me about this again"), &ticked);
        if (ticked)
            disableWarning(warningBit(warning));
        // OK alone returns to editing; only ticking the box lets the message go on.
        return ticked;
    case WarningReaction::Choose:
        return runButtonPrompt(PromptKind::MsgBox, this, QMessageBox::Information, text,
                               warningGoButton(warning), tr("&Edit"), QString(), QString(), nullptr, 1)
               == 1;
    }
    return false;
}
