#pragma once

#include "message/message.h"
#include "message/messageref.h"

#include <QDialog>

class AddressEdit;
class QComboBox;
class QLineEdit;

// Resends messages unchanged to new recipients, marked only by "Resent-" headers in front
// of their own header block, by queueing the copies in the outbox.
class BounceWindow : public QDialog
{
    Q_OBJECT

public:
    BounceWindow(const Message &message, QWidget *parent);
    // Without a window: sends at once when sendAtOnce is set (the filter action) and
    // deletes itself; sent() tells how it went.
    BounceWindow(const Message &message, const QString &recipients, bool sendAtOnce);
    BounceWindow(const MessageRefList &messages, QWidget *parent);

    Message message;
    bool sendAtOnce = false;
    MessageRefList messages;
    QComboBox *fromCombo = nullptr;
    AddressEdit *toEdit = nullptr;
    QLineEdit *fromLine = nullptr;
    QLineEdit *subjectLine = nullptr;

    // Whether the last send queued everything.
    bool sent() const { return succeeded; }

    // The filter action's bounce: true when every copy was queued.
    static bool bounceAtOnce(const Message &message, const QString &recipients);

public slots:
    void slotSend();

private:
    void build(const QString &recipients);
    QByteArray resentHeaders(QString &recipients);
    bool queue(const QByteArray &headers, const QByteArray &raw, Account *account);
    void inform(const QString &text, bool warning);

    bool succeeded = false;
};

// The raw message without the queue headers the SMTP sender obeys before "Resent-To"
// ("X-ORVANE-RCPT-TO", "X-ORVANE-MAIL-FROM", continuation lines included); the rest
// stays byte-exact.
QByteArray stripQueueHeaders(const QByteArray &raw);
