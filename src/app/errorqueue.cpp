#include "app/errorqueue.h"

#include "toolkit/util/queuederrortexts.h"
#include "toolkit/util/showmessage.h"

void showQueuedErrorTexts(QWidget *parent)
{
    while (!queuedErrorTexts.isEmpty()) {
        const QByteArray text = queuedErrorTexts.takeFirst().toUtf8();
        // Server replies are data: never the format.
        showMessageTo(parent, MessageWarning, "%s", text.constData());
    }
}
