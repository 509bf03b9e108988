/*
 * Turns the state of the compose window into the bytes of a message. composeMessage takes the body
 * text, refreshes the header and body findings and hands over to buildMessage, which settles the
 * character set, encodes the body, gets the header block from writeHeaders or from the header
 * editor, and appends the MIME entity. The findings in bodyStats steer the transfer encoding, so
 * the body has to be scanned before it is built. A null byte array as the result means that there
 * is no message, because the user chose to stop or a step gave nothing back.
 */
#include "compose/sendwindow.h"

#include "compose/composetext_p.h"
#include "compose/identity.h"
#include "compose/identitylookups.h"
#include "compose/sendwindowassembly_p.h"
#include "filters/mailinglist.h"
#include "message/addresses.h"
#include "message/charsets.h"
#include "message/dates.h"
#include "message/headerwords.h"
#include "message/messageid.h"
#include "store/group.h"
#include "toolkit/msgbox.h"
#include "toolkit/settings/config.h"
#include "toolkit/util/appinfo.h"
#include "toolkit/util/texthelpers.h"
#include "toolkit/waitcursor.h"

// Every single-line header value passes headerSafeText before it is encoded: the fields
// come from decoded headers of outside messages, and an encoded line break in a subject
// or a name must not turn into header lines of its own (a "Bcc:" among them).

QString SendWindow::bodyText() const
{
    // Until the editor exists the opening text is the body, and it is returned without wrapping.
    if (!bodyEdit)
        return openingBody;
    if (sendOptions.richText)
        return bodyEdit->toHtml();
    return composeBodyText(bodyEdit->toPlainText(), false, sendOptions.wrapEnabled, sendOptions.wrapWidth);
}

// The two flags choose the version to write, not the kind of window: the mailed copy of a news
// post is written with mail set and news clear. Tests on isNews() instead of the flag therefore
// hold for both versions.
QByteArray SendWindow::writeHeaders(bool mail, bool news) const
{
    const QString charset = charsetName(sendOptions.charsetMib);
    auto asAddressList = [&](const QString &text) {
        // Text is encoded only when MIME is on and the text needs it; otherwise it goes out as
        // plain Latin-1.
        return sendOptions.useMime && needsEncoding(text) ? encodeAddressList(text, charset) : text.toLatin1();
    };
    auto asWord = [&](const QString &text) {
        return sendOptions.useMime && needsEncoding(text) ? encodeHeaderWord(text, charset) : text.toLatin1();
    };
    const QString fromText = headerSafeText(recipientFields.from);
    const QString toText = headerSafeText(recipientFields.to);
    const QString ccText = headerSafeText(recipientFields.cc);
    const QString bccText = headerSafeText(recipientFields.bcc);
    const QString replyText = headerSafeText(recipientFields.replyTo);

    QByteArray block;
    auto line = [&block](const QByteArray &text) { block += text + '\n'; };
    auto folded = [&block](const QByteArray &text) { block += foldHeaderLine(text) + '\n'; };
    // Collects the addresses for two later uses, the mailing list lookup and Mail-Followup-To, so
    // the address lines have to be written before either.
    QString recipients;
    auto addRecipients = [&recipients](const QString &text) {
        if (!recipients.isEmpty())
            recipients += QStringLiteral(", ");
        recipients += text;
    };

    if (news)
        line("Path: not-for-mail");
    line("Date: " + rfc822DateNow().toLatin1());
    if (!fromText.isEmpty())
        line("From: " + asAddressList(fromText));
    // Tests isNews() so that the mailed copy names the groups too. Blanks are taken out: "a.b,
    // c.d" becomes "a.b,c.d".
    if (isNews() && !recipientFields.newsgroups.isEmpty())
        line("Newsgroups: "
             + headerSafeText(recipientFields.newsgroups).remove(QLatin1Char(' ')).toLatin1());
    if (mail && !toText.isEmpty()) {
        folded("To: " + asAddressList(toText));
        addRecipients(toText);
    }
    if (!ccText.isEmpty()) {
        folded("Cc: " + asAddressList(ccText));
        addRecipients(ccText);
    }
    // Bcc addresses are not added to the recipients: Mail-Followup-To is built from that list and
    // would show them to everybody.
    if (mail && !bccText.isEmpty())
        folded("Bcc: " + asAddressList(bccText));
    if (!headerTexts.subject.isEmpty())
        line("Subject: " + asWord(headerSafeText(headerTexts.subject)));
    const QString fromAddress = extractAddress(fromText);
    Identity *sender = identityByAddress(fromAddress);
    // Built from the stored seed rather than a fresh clock reading, so repeated builds of one
    // message pass in the same time, ticks and serial.
    line("Message-ID: "
         + generateMessageId(fromAddress, sender, idSeed.time, idSeed.ticks, idSeed.serial).toLatin1());
    if (!headerTexts.inReplyTo.isEmpty())
        line("In-Reply-To: " + headerSafeText(headerTexts.inReplyTo).toLatin1());
    if (!headerTexts.references.isEmpty())
        folded("References: " + headerSafeText(headerTexts.references).toLatin1());
    if (news && !headerTexts.supersedes.isEmpty())
        line("Supersedes: " + headerSafeText(headerTexts.supersedes).toLatin1());
    if (news && !headerTexts.distribution.isEmpty())
        line("Distribution: " + headerSafeText(headerTexts.distribution).toLatin1());

    // Answers go to the list, not back to the sender, when the message goes to a list.
    const bool toList = (origin.group && origin.group->isMailingList(false))
                        || findMailingListForAddresses(recipients) != nullptr;
    // A Reply-To address takes the place of From as the user's own address in the follow-up list;
    // for a mailing list neither is added. The list lookup above runs first, so the user's own
    // address has no part in it.
    if (!replyText.isEmpty()) {
        if (!toList)
            addRecipients(replyText);
        line("Reply-To: " + asAddressList(replyText));
    } else if (!fromText.isEmpty() && !toList) {
        addRecipients(fromText);
    }
    if (news && !recipientFields.followupTo.isEmpty())
        folded("Followup-To: " + headerSafeText(recipientFields.followupTo).toLatin1());
    if (mail && !recipients.isEmpty())
        folded("Mail-Followup-To: " + asAddressList(uniqueAddresses(recipients, QString())));
    if (sender) {
        const QString organization = sender->organizationHeader();
        if (!organization.isEmpty())
            line((mail ? "X-Organization: " : "Organization: ") + asWord(organization));
    }
    if (!sendOptions.allowArchiving) {
        line("Archive: no");
        line("X-No-Archive: yes");
    }
    if (mail && sendOptions.requestReceipt) {
        // Receipts go where answers go: to Reply-To if there is one, else to From. With both empty
        // no receipt is requested.
        const QString receiptTo = replyText.isEmpty() ? fromText : replyText;
        if (!receiptTo.isEmpty()) {
            const QByteArray value = asAddressList(receiptTo);
            line("Disposition-Notification-To: " + value);
            line("Return-Receipt-To: " + value);
        }
    }
    if (mail) {
        // If both flags are set, high importance wins.
        if (sendOptions.highImportance)
            line("Importance: High");
        else if (sendOptions.lowImportance)
            line("Importance: Low");
    }
    if (news && !recipientFields.newsgroups.isEmpty() && !recipientFields.cc.isEmpty())
        line("Posted-And-Mailed: yes");
    line("User-Agent: " + userAgent().toLatin1());
    // The extra headers go in as they stand, as whole lines. The closing line break matters
    // because buildMessage appends further headers directly behind them.
    if (!headerTexts.extraHeaders.isEmpty()) {
        block += headerTexts.extraHeaders;
        if (!headerTexts.extraHeaders.endsWith('\n'))
            block += '\n';
    }
    // The block ends with a line break but without a blank line, since the header block is still
    // open for the lines that buildMessage adds.
    return block;
}

// Builds one version of the message. postedAndMailed asks for the mail copy of a news post,
// queueCopy for the form with recipients and PGP applied, and draft counts only when queueCopy is
// off. With quiet set, the character set question is left out.
QByteArray SendWindow::buildMessage(QString &body, bool postedAndMailed, QString recipients,
                                    bool queueCopy, bool quiet, bool draft)
{
    WaitCursor busy(true);
    QString charset = charsetName(sendOptions.charsetMib);

    // This string is never sent. It joins all the text that has to fit the character set, so that
    // one test covers the body, the headers in use and the attachment names.
    QString checkText =
        body + recipientFields.from + recipientFields.cc + recipientFields.replyTo + headerTexts.subject;
    if (isMail())
        checkText += recipientFields.to + recipientFields.bcc;
    if (isNews())
        checkText += recipientFields.followupTo + recipientFields.newsgroups;
    for (const SendAttachmentItem *item : attachmentItems())
        checkText += item->name();

    // Without a codec nothing can be tested, so the question is skipped and the encoding below
    // falls back to Latin-1 if it fails.
    const bool hasCodec = hasCharsetCodec(charset);
    if (hasCodec && !quiet && !canEncodeCharset(checkText, charset)) {
        const int suggested = charsetForText(checkText);
        const QString suggestedName = charsetName(suggested);
        QString text = tr("Your message contains characters that can't be encoded in the selected character set.\n");
        if (!suggestedName.isEmpty())
            text += tr("The '") + suggestedName + tr("' character set would appear to be more suitable.\n");
        text += tr("Would you like to change the character set or continue with the current setting?");
        if (!suggestedName.isEmpty()) {
            const int answer = MsgBox::choose(this, text, tr("&Use Suggested Character Set"),
                                              tr("&Select Character Set Manually"),
                                              tr("&Continue With Current Setting"), QString(),
                                              nullptr, 2);
            // Button 2 leaves without a message so that the user can pick a set; button 1 takes
            // the suggestion; any other answer goes on with the current set.
            if (answer == 2)
                return QByteArray();
            if (answer == 1) {
                // The option has to change along with the local name: writeHeaders reads the
                // character set from sendOptions again, and the headers would otherwise be encoded
                // differently from the body.
                sendOptions.charsetMib = suggested;
                charset = suggestedName;
                updateCaption();
            }
        } else if (MsgBox::confirm(this, text, tr("&Select Character Set Manually"),
                                   tr("&Continue With Current Setting"), 1)) {
            return QByteArray();
        }
    }

    auto encoded = [&charset](const QString &text) {
        const std::optional<QByteArray> bytes = encodeCharset(text, charset);
        QByteArray out = bytes ? *bytes : text.toLatin1();
        if (!out.endsWith('\n'))
            out += '\n';
        return out;
    };
    QByteArray bodyBytes = encoded(body);
    QByteArray plainAlternative;
    // In rich text mode the body is HTML, so a plain version wrapped at 76 columns is made as the
    // alternative.
    if (sendOptions.richText)
        plainAlternative = encoded(wrapText(richTextToPlainText(body), 76));

    // A re-edited draft already carries the line: it is added once, and never to a draft.
    if (isNews() && !recipientFields.newsgroups.isEmpty() && !recipientFields.cc.isEmpty() && !sendOptions.richText
        && !draft) {
        const QByteArray marker = tr("[Posted and mailed]").toLatin1() + "\n\n";
        if (!bodyBytes.startsWith(marker))
            bodyBytes.prepend(marker);
    }

    QByteArray headers;
    if (editingHeaders && headerEdit) {
        headers = headerEdit->toPlainText().toLatin1();
        // A blank line would end the header block early. One pass is not enough for longer runs:
        // four line breaks become two, and only the next pass leaves one.
        while (headers.contains("\n\n"))
            headers.replace("\n\n", "\n");
        if (!headers.endsWith('\n'))
            headers += '\n';
    } else {
        headers = writeHeaders(isMail() || postedAndMailed, isNews() && !postedAndMailed);
    }
    const bool mailCopy = isMail() || (isNews() && postedAndMailed);
    if (queueCopy) {
        if (mailCopy && !recipients.isEmpty())
            headers += "X-ORVANE-RCPT-TO: " + headerSafeText(recipients).toLatin1() + '\n';
    } else if (draft) {
        // "No" is written only when the user turned the option off. If neither line is present,
        // the draft records no decision.
        if (sendOptions.sign)
            headers += "X-Orvane-Sign: Yes\n";
        else if (sendOptions.signSetByUser)
            headers += "X-Orvane-Sign: No\n";
        if (sendOptions.encrypt)
            headers += "X-Orvane-Encrypt: Yes\n";
        else if (sendOptions.encryptSetByUser)
            headers += "X-Orvane-Encrypt: No\n";
    }
    if (sendOptions.useMime || bodyStats.hasEightBitText || sendOptions.richText)
        headers += "MIME-Version: 1.0\n";

    // Only mail copies with MIME on use quoted-printable. Signing asks for it even with plain
    // ASCII text, because a signature fails if transport alters a line.
    const bool quotedPrintable = mailCopy && sendOptions.useMime
                                 && (bodyStats.hasEightBitText || bodyStats.hasControlChars
                                     || bodyStats.hasOverlongLines || sendOptions.sign
                                     || Config::getBool(ConfigKey::ForceQP));
    const bool newsVersion = isNews() && !postedAndMailed;
    QByteArray entity = buildTextPart(bodyBytes, plainAlternative, quotedPrintable, charset, newsVersion);
    // Tests for null, not for empty: null is the sign that no part was made.
    if (entity.isNull())
        return QByteArray();
    entity = buildMimeBody(entity, charset);
    if (entity.isNull())
        return QByteArray();
    // Signing and encrypting happen only for the queue copy, and after the MIME body is complete,
    // so that attachments are covered. A draft just carries the marks set above.
    if (queueCopy) {
        if (sendOptions.sign || sendOptions.encrypt) {
            entity = wrapPgp(entity, recipients);
            if (entity.isNull())
                return QByteArray();
        }
    } else if (!sendOptions.useMime && (sendOptions.sign || sendOptions.encrypt)) {
        entity.prepend('\n');
    }
    // Counted last, because PGP wrapping can change the number of lines.
    if (newsVersion)
        headers += "Lines: " + QByteArray::number(countBodyLines(entity)) + '\n';
    return headers + entity;
}

// Refreshes the findings that buildMessage and preSendFacts read; they are out of date once the
// body changes.
void SendWindow::scanBody(const QString &body)
{
    bodyStats = scanBodyText(body);
}

// Builds without a recipient list and without PGP wrapping. analyseHeaders comes before the build
// because it may clear allowArchiving, which decides whether writeHeaders adds the no-archive
// lines.
QByteArray SendWindow::composeMessage(bool quiet, bool draft)
{
    QString body = bodyText();
    analyseHeaders();
    scanBody(body);
    return buildMessage(body, false, QString(), false, quiet, draft);
}
