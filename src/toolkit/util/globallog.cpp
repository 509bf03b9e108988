/*
 * Writes the global log through one LogFile, made by the first line logged while logging is on.
 * The file and its echo window live in separate slots, so a window set before the file exists is
 * attached once it opens.
 */
#include "toolkit/util/globallog.h"

#include "toolkit/settings/config.h"
#include "toolkit/settings/configdirectory.h"
#include "toolkit/util/logfile.h"

#include <memory>

namespace {

std::unique_ptr<LogFile> &file()
{
    static std::unique_ptr<LogFile> log;
    return log;
}

LogEcho *&echo()
{
    static LogEcho *window = nullptr;
    return window;
}

} // namespace

void globalLog(const QString &text, bool flush)
{
    if (!Config::getBool(ConfigKey::EnableLogging))
        return;
    if (!file()) {
        QString path = QStringLiteral("Log");
        if (!configPath(path, false))
            return;
        // The product is computed in 64 bits and capped: 4194304 KB would be 4294967296 bytes, one
        // more than quint32 holds. Negative settings become 0.
        const qint64 limit = qint64(qMax(0, Config::getInt(ConfigKey::MainLogSize))) * 1024;
        auto log = std::make_unique<LogFile>(path, quint32(qMin<qint64>(limit, 0xFFFFFFFF)));
        if (!log->open())
            return;
        log->viewer = echo();
        file() = std::move(log);
    }
    file()->write(text, flush);
}

LogFile *globalLogFile()
{
    return file().get();
}

void closeGlobalLog()
{
    // The object stays, keeping its path and size limit.
    if (file())
        file()->close();
}

void setGlobalLogEcho(LogEcho *window)
{
    echo() = window;
    if (file())
        file()->viewer = window;
}

LogEcho *globalLogEcho()
{
    return echo();
}

void resetGlobalLogForTesting()
{
    file().reset();
}
