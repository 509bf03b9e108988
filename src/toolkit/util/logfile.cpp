#include "toolkit/util/logfile.h"

#include "toolkit/settings/config.h"
#include "toolkit/util/clock.h"

#include <QLocale>

namespace {

// A fixed run: the number of asterisks must not tell the length of the secret.
const QLatin1String secretMask("********");

QString logLine(const QString &text)
{
    // The C locale gives English month names, so the logs read the same in every locale.
    QString line = QLocale::c().toString(currentDateTime(), QStringLiteral("MMM dd hh:mm:ss "));
    QString body = text;
    for (QChar &c : body) {
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n'))
            c = QLatin1Char(' ');
    }
    line += body;
    line += QLatin1Char('\n');
    return line;
}

} // namespace

LogFile::LogFile(const QString &path, quint32 maxBytes)
    : file(path)
    , logPath(path)
    , limit(maxBytes)
{
}

LogFile::~LogFile()
{
    close();
}

bool LogFile::open()
{
    if (file.isOpen())
        return true;
    // A log holds protocol lines and whole messages: a new generation is the owner's alone,
    // whatever mode the one it replaces had.
    const bool created = !file.exists();
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    if (created)
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return true;
}

void LogFile::close()
{
    if (file.isOpen())
        file.close();
}

void LogFile::rotate()
{
    close();
    const QString older = logPath + QStringLiteral(".old");
    if (QFile::exists(older))
        QFile::remove(older);
    // On failure the log goes on in the same file; being above the limit, the next line
    // tries again.
    QFile::rename(logPath, older);
    open();
}

void LogFile::write(const QString &text, bool flush)
{
    if (!open())
        return;
    const bool flushing = flush || Config::getBool(ConfigKey::FlushLogs);
    const QString line = logLine(text);
    file.write(line.toUtf8());
    if (flushing)
        file.flush();
    if (viewer)
        viewer->append(line);
    if (limit != 0 && file.size() > limit)
        rotate();
}

void LogFile::writeMasked(const QString &text, const QString &secret, bool flush)
{
    if (secret.isEmpty()) {
        write(text, flush);
        return;
    }
    QString masked = text;
    masked.replace(secret, secretMask);
    write(masked, flush);
}
