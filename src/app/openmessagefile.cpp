#include "app/openmessagefile_p.h"

#include "app/mainwindow.h"
#include "message/message.h"
#include "toolkit/util/showmessage.h"
#include "toolkit/util/textfiles.h"

#include <QCoreApplication>
#include <QFile>

void openMessageFile(const QString &path)
{
    QByteArray bytes = readBinaryFile(path);
    // The binary read gives an empty array both for an empty file and for one it could not
    // open; only the second is an error.
    if (bytes.isEmpty() && !QFile(path).open(QIODevice::ReadOnly)) {
        showMessage(MessageWarning, "%s",
                    QCoreApplication::translate("MainWindow", "Unable to read file")
                        .toUtf8()
                        .constData());
        return;
    }
    // Files written elsewhere may end lines with CR alone; the message keeps LF line ends
    // and would otherwise lose those line breaks with the CRs.
    bytes.replace("\r\n", "\n");
    bytes.replace('\r', '\n');

    auto *window = new MainWindow(Message(bytes, nullptr, 0, nullptr));
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
}
