/*
 * Tests whether a store's bytes stop at an "end" line, and separately reports a file that failed,
 * with the full path in the log and a short name in the message box.
 */
#include "toolkit/util/storefileend.h"

#include "toolkit/util/globallog.h"
#include "toolkit/util/showmessage.h"

#include <QDir>
#include <QFileInfo>

bool endLineIsLast(const QByteArray &bytes)
{
    for (const QByteArrayView ending : {QByteArrayView("end\n"), QByteArrayView("end\r\n")}) {
        if (bytes == ending)
            return true;
        // The byte before the match must be a newline: "a\nend\n" passes, "weekend\n" fails on
        // 'k'. Equality was handled above, so the index cannot be -1.
        if (bytes.endsWith(ending) && bytes.at(bytes.size() - ending.size() - 1) == '\n')
            return true;
    }
    return false;
}

void reportBytesAfterEndLine(const QString &path)
{
    // "Accounts/Index", "Groups/Index" and "Identities/Index" share their last name.
    const QFileInfo info(path);
    QString name = info.fileName();
    if (name == QLatin1String("Index"))
        name = info.dir().dirName() + QLatin1Char('/') + name;
    globalLog(QStringLiteral("%1 holds bytes after its end line; its backup is kept").arg(path));
    showMessage(MessageWarning,
                "The file '%s' was damaged: bytes after its end were left out, everything "
                "before them was read, and its backup was kept",
                name.toUtf8().constData());
}
