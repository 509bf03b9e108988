/*
 * Drains the shared error-text queue from the front; the UTF-8 copy is a local, so its bytes
 * outlive the message call.
 */
#include "app/errorqueue_p.h"

#include "toolkit/util/queuederrortexts.h"
#include "toolkit/util/showmessage.h"

void showQueuedErrorTexts(QWidget *parent)
{
    while (!errorTextQueue().texts().isEmpty()) {
        const QByteArray text = errorTextQueue().texts().takeFirst().toUtf8();
        // Server replies are data: never the format.
        showMessageTo(parent, MessageWarning, "%s", text.constData());
    }
}
