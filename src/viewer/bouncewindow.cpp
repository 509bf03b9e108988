/*
 * Resends messages by putting a block of Resent- headers in front of the raw text and storing the
 * result in the outbox. The constructors choose the source, one message or a list of references,
 * and build() makes the fields, which slotSend() reads even when no window is shown. There
 * resentHeaders() comes first, then the checks for account and outbox, then queue() stores the
 * copies. After a failure the window stays, so the user can correct the input and send again; the
 * filter's route is silent and reports through sent().
 */
#include "viewer/bouncewindow_p.h"

#include "accounts/account.h"
#include "accounts/accountlookups.h"
#include "filters/junkdecision.h"
#include "filters/mailinglist.h"
#include "message/addresses.h"
#include "message/dates.h"
#include "message/headerwords.h"
#include "message/messagefileports.h"
#include "message/messageid.h"
#include "store/group.h"
#include "store/grouplist.h"
#include "toolkit/addressedit.h"
#include "toolkit/fieldports.h"
#include "toolkit/settings/config.h"
#include "toolkit/util/showmessage.h"
#include "viewer/messageedit.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

bool isQueueHeaderLine(const QByteArray &line)
{
    static const QByteArray names[] = {"x-orvane-rcpt-to:", "x-orvane-mail-from:"};
    // The longer name has 19 bytes, so 24 are enough and a long value is not copied whole. A name
    // of more than 24 bytes would need a larger cut.
    const QByteArray lower = line.left(24).toLower();
    for (const QByteArray &name : names)
        if (lower.startsWith(name))
            return true;
    return false;
}

// A header value as 8-bit text: never more than one line, names outside ASCII encoded.
QByteArray bounceHeaderValue(QString text)
{
    // A line break in the text would start a header line of its own: "a\nBcc: b" becomes "a Bcc:
    // b".
    text.replace(u'\r', u' ').replace(u'\n', u' ');
    if (needsEncoding(text))
        return encodeAddressList(text, QStringLiteral("UTF-8"));
    return text.toLatin1();
}

// Empty when the message has no identity or the identity no address; resentHeaders() then refuses
// to go on until a From text is entered.
QString fromTextFor(const Message &message)
{
    const Identity *identity = message.identity(false);
    if (!identity)
        return QString();
    const IdentityFacts facts = identityFacts(identity);
    if (facts.address.isEmpty())
        return QString();
    return QStringLiteral("%1 <%2>").arg(facts.name, facts.address);
}

} // namespace

QByteArray stripQueueHeaders(const QByteArray &raw)
{
    QByteArray result;
    result.reserve(raw.size());
    qsizetype pos = 0;
    bool dropping = false;
    while (pos < raw.size()) {
        qsizetype end = raw.indexOf('\n', pos);
        end = end < 0 ? raw.size() : end + 1;
        const QByteArray line = raw.mid(pos, end - pos);
        // The first blank line ends the headers. Scanning stops here so that a body line that
        // looks like a queue header survives.
        if (line == "\n" || line == "\r\n") {
            result += raw.mid(pos); // the body and everything after stays as it is
            return result;
        }
        const bool continuation = line.startsWith(' ') || line.startsWith('\t');
        // A continuation line shares the fate of the header above it: after a dropped
        // "X-ORVANE-RCPT-TO: a," the line " b" goes too, and a following "Subject:" sets dropping
        // back to false.
        if (!continuation)
            dropping = isQueueHeaderLine(line);
        if (!dropping)
            result += line;
        pos = end;
    }
    return result;
}

BounceWindow::BounceWindow(const Message &message, QWidget *parent)
    : QDialog(parent), message(message)
{
    build(QString());
}

BounceWindow::BounceWindow(const Message &message, const QString &recipients, bool sendAtOnce)
    : QDialog(nullptr), message(message), sendAtOnce(sendAtOnce)
{
    build(recipients);
    // The fields must exist by now, as slotSend() reads the recipients and sender from them.
    // deleteLater() waits for the event loop, so bounceAtOnce() can still call sent() once the
    // constructor has returned.
    if (sendAtOnce) {
        slotSend();
        deleteLater();
    }
}

BounceWindow::BounceWindow(const MessageRefList &messages, QWidget *parent)
    : QDialog(parent), messages(messages)
{
    // The first message fills the From and Subject lines and picks the suggested sender;
    // slotSend() reads the texts to send through the list instead.
    if (!messages.isEmpty() && messages.first().group)
        message = Message(messages.first().group->messageData(messages.first().number),
                          messages.first().group, messages.first().number);
    build(QString());
}

void BounceWindow::build(const QString &recipients)
{
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    setWindowTitle(tr("Bounce Message"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(6, 6, 6, 6);
    outer->setSpacing(6);
    auto *grid = new QGridLayout;
    outer->addLayout(grid);
    const bool multiple = messages.size() >= 2;
    auto addRow = [this, grid](int row, const QString &label, QWidget *field) {
        auto *caption = new QLabel(label, this);
        caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        caption->setBuddy(field);
        field->setMinimumWidth(350);
        grid->addWidget(caption, row, 0);
        grid->addWidget(field, row, 1);
    };
    fromLine = new QLineEdit(multiple ? tr("[multiple messages]") : message.from(), this);
    fromLine->setReadOnly(true);
    addRow(0, tr("From:"), fromLine);
    subjectLine = new QLineEdit(multiple ? tr("[multiple messages]") : message.subject(), this);
    subjectLine->setReadOnly(true);
    addRow(1, tr("Subject:"), subjectLine);
    fromCombo = new QComboBox(this);
    fromCombo->setEditable(true);
    fromCombo->addItems(identityChoices()->identityFromTexts());
    // Set after the items are added, because a combo box takes the first item as its text when it
    // is filled.
    fromCombo->setEditText(fromTextFor(message));
    addRow(2, tr("Resend &From:"), fromCombo);
    toEdit = new AddressEdit(tr("Resend To"), recipients, this);
    addRow(3, tr("Resend &To:"), toEdit);
    outer->addStretch();
    auto *line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    outer->addWidget(line);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *send = new QPushButton(tr("&Send"), this);
    auto *cancel = new QPushButton(tr("Cancel"), this);
    // Return pressed in a field thus cancels rather than sends mail by accident.
    cancel->setDefault(true);
    buttons->addWidget(send);
    buttons->addWidget(cancel);
    outer->addLayout(buttons);
    connect(send, &QPushButton::clicked, this, &BounceWindow::slotSend);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void BounceWindow::inform(const QString &text, bool warning)
{
    // The filter action has no user to answer a message box; bounceAtOnce() returns false instead.
    if (sendAtOnce)
        return;
    // The text goes in as an argument of "%s", so a percent sign in it is not read as a format.
    if (warning)
        showMessageTo(this, MessageWarning, "%s", text.toUtf8().constData());
    else
        showInformation(text, this);
}

// An empty result means failure, already reported through inform(). On success recipients holds
// the list with aliases expanded, which slotSend() uses again for the known senders.
QByteArray BounceWindow::resentHeaders(QString &recipients)
{
    const QString from = fromCombo->currentText();
    if (from.trimmed().isEmpty()) {
        inform(tr("You have not specified a resend from address"), false);
        return QByteArray();
    }
    recipients = addressChoices()->expandAliases(toEdit->addresses(false));
    if (recipients.trimmed().isEmpty()) {
        inform(tr("You have not specified any recipients"), false);
        return QByteArray();
    }
    const QString address = extractAddress(from);
    Identity *identity = messageIdentities()->identityByAddress(address);
    QByteArray headers;
    headers += "Resent-Date: " + rfc822DateNow().toLatin1() + '\n';
    headers += "Resent-From: " + bounceHeaderValue(from) + '\n';
    headers += "Resent-To: " + bounceHeaderValue(recipients) + '\n';
    headers += "Resent-Message-ID: " + generateMessageId(address, identity).toLatin1() + '\n';
    return headers;
}

// Requires an outbox: slotSend() checks for one first. The new headers end in a line feed without
// a blank line, so they join the message's own header block. Just the old text is stripped of
// queue headers. A result of 0 from storeMessage() counts as failure.
bool BounceWindow::queue(const QByteArray &headers, const QByteArray &raw, Account *account)
{
    Message copy(headers + stripQueueHeaders(raw));
    copy.read = Config::getBool(ConfigKey::MarkReadOnSend);
    copy.account = account;
    copy.group = groupStore().outbox();
    copy.composed = !Config::getBool(ConfigKey::KeepBouncedMail);
    return groupStore().outbox()->storeMessage(copy, 0) != 0;
}

void BounceWindow::slotSend()
{
    // Reset first, so that a failed second attempt does not report the success of an earlier one.
    succeeded = false;
    QString recipients;
    const QByteArray headers = resentHeaders(recipients);
    if (headers.isEmpty())
        return;
    Account *account = defaultSendAccount();
    if (!account) {
        // A bounce without a send account would wait in the outbox for ever; the filter
        // form reports the failure to its action instead.
        inform(tr("There is no suitable account set up for sending this message"), true);
        return;
    }
    if (!groupStore().outbox()) {
        inform(tr("Unable to locate outbox"), true);
        return;
    }
    if (!messages.isEmpty()) {
        while (!messages.isEmpty()) {
            const MessageRef ref = messages.first();
            const QByteArray raw = ref.group ? ref.group->messageData(ref.number) : QByteArray();
            if (raw.isEmpty()) {
                // Gone from its group: skipped (the store has said so) rather than queued
                // as the header block alone.
                if (!ref.group)
                    inform(tr("Message does not exist"), true);
                messages.removeFirst();
                continue;
            }
            // A message leaves the list once its copy is stored. If the second of three fails, the
            // list still holds the second and third, and sending again does not queue the first
            // twice.
            if (!queue(headers, raw, account))
                return;
            messages.removeFirst();
        }
    } else if (!queue(headers, message.rawData(), account)) {
        return;
    }

    // Reached after the copies are queued, so a failed send adds no known senders. The user's own
    // addresses and those of mailing lists are left out.
    if (Config::getBool(ConfigKey::JunkAutoWhitelist)) {
        for (const QString &entry : splitAddressList(recipients)) {
            const QString address = extractAddress(entry);
            const bool own = messageIdentities()->identityForAddresses(address) != nullptr;
            const bool list = findMailingListByAddress(address) != nullptr;
            if (!own && !list)
                addKnownSender(address);
        }
    }
    // The transfer starts after the loop, when the copies are in the outbox.
    if (Config::getBool(ConfigKey::AutoSend))
        account->transfer(true, true);
    succeeded = true;
    // With sendAtOnce set, the constructor arranges the deletion, whether or not the send
    // succeeded.
    if (!sendAtOnce)
        deleteLater();
}

bool BounceWindow::bounceAtOnce(const Message &message, const QString &recipients)
{
    auto *window = new BounceWindow(message, recipients, true);
    return window->sent();
}
