/*
 * Writes an account's protocol log and shows it in a window. The log opens at the first line
 * written while the Logging flag is set, and each line can also go to the global log. The log file
 * object and the viewer may come into being in either order, so whichever is second is linked to
 * the first.
 */
#include "accounts/account.h"

#include "toolkit/logviewer.h"
#include "toolkit/settings/config.h"
#include "toolkit/util/globallog.h"
#include "toolkit/util/logfile.h"
#include "toolkit/util/showmessage.h"

#include <QFile>

bool Account::openLog()
{
    if (accountLog && accountLog->isOpen())
        return true;
    if (!accountLog) {
        const qint32 kilobytes = Config::getInt(ConfigKey::TrimLogs);
        // A negative setting counts as 0; 100 becomes 102400 bytes. The setting is read only when
        // the object is made, so a change takes effect after closeLog.
        accountLog = std::make_unique<LogFile>(logPath(), quint32(qMax(0, kilobytes)) * 1024u);
        accountLog->viewer = viewer;
    }
    if (!accountLog->open()) {
        showMessage(MessageWarning, "Unable to open log file");
        // Dropped so that the next line to be logged starts afresh with a new object.
        accountLog.reset();
        return false;
    }
    // Protocol lines name the user and the server: for the owner alone.
    QFile::setPermissions(accountLog->path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return true;
}

void Account::closeLog()
{
    accountLog.reset();
}

void Account::log(const QString &text)
{
    logMasked(text, QString());
}

void Account::logMasked(const QString &text, const QString &secret)
{
    // If the account's own log cannot be opened, the line does not reach the global log either.
    if (!hasFlag(AccountFlag::Logging) || !openLog())
        return;
    if (secret.isEmpty())
        accountLog->write(text, false);
    else
        accountLog->writeMasked(text, secret, false);
    if (Config::getBool(ConfigKey::GlobalLogIncludesFetchers)) {
        QString masked = text;
        // The global copy needs its own masking, as text still holds the secret. Every occurrence
        // becomes as many asterisks as the secret has characters: "abc" turns into "***".
        if (!secret.isEmpty())
            masked.replace(secret, QString(secret.size(), QLatin1Char('*')));
        globalLog(masked);
    }
}

void Account::logLatin1(QByteArrayView prefix, QByteArrayView bytes)
{
    if (!hasFlag(AccountFlag::Logging) || !openLog())
        return;
    accountLog->writeLatin1(prefix, bytes, false);
    if (Config::getBool(ConfigKey::GlobalLogIncludesFetchers))
        globalLog(QString::fromLatin1(prefix) + QString::fromLatin1(bytes));
}

void Account::flushLog()
{
    if (accountLog)
        accountLog->flush();
}

void Account::viewLog(QWidget *parent)
{
    if (!viewer) {
        // Closed before the viewer is given the file's path; the object stays, and the next logged
        // line opens it again through openLog.
        if (accountLog)
            accountLog->close();
        viewer = new LogViewer(logPath(), parent);
        viewer->setWindowTitle(tr("Log for account '%1'").arg(name()));
        connect(viewer, &LogViewer::logViewerClosed, this, &Account::slotLogViewerClosed);
        if (accountLog)
            accountLog->viewer = viewer;
    }
    viewer->show();
    viewer->raise();
}

void Account::slotLogViewerClosed()
{
    // Both pointers to the window must go, or later log lines would still refer to it and viewLog
    // would show it instead of making a new one.
    if (accountLog)
        accountLog->viewer = nullptr;
    viewer = nullptr;
}
