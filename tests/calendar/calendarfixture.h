#pragma once

// Shared by the calendar tests: a temporary HOME and configuration, default settings, a clock
// that stands still where the case puts it, and an empty calendar before every case.
#include "../message/messageportfakes.h"
#include "messagerecorder.h"
#include "testenvironment.h"
#include "testfiles.h"

#include "calendar/calendarnotifier_p.h"
#include "calendar/event_p.h"
#include "calendar/eventalarm_p.h"
#include "calendar/eventcategory_p.h"
#include "calendar/eventcategorymanager_p.h"
#include "calendar/eventeditor_p.h"
#include "calendar/recentlocations_p.h"
#include "calendar/reminders_p.h"
#include "toolkit/settings/config.h"
#include "toolkit/settings/configdirectory.h"
#include "toolkit/util/clock.h"

#include <QDateTime>
#include <ctime>
#include <QFile>
#include <QString>
#include <QStringList>

#include <csignal>
#include <memory>
#include <sys/resource.h>

namespace calendarfixture {

struct Process
{
    std::unique_ptr<TestEnvironment> environment;
    std::unique_ptr<MessageRecorder> messages;
};

inline Process &process()
{
    static Process p;
    return p;
}

// Local times are UTC unless a case names a zone.
inline void useTimeZone(const char *zone)
{
    qputenv("TZ", zone);
    tzset();
}

// In initTestCase, before anything resolves a path.
inline void startTestProcess(bool recordMessages = true)
{
    useTimeZone("UTC");
    process().environment = std::make_unique<TestEnvironment>();
    if (recordMessages)
        process().messages = std::make_unique<MessageRecorder>();
    installMessagePortFakes();
    resetConfigDirectoryForTesting();
    Config::resetToDefaults();
}

inline QString configFile(const QString &name)
{
    return configDirectory() + QLatin1Char('/') + name;
}

// The clock stands at this local time until the next call.
inline void setNow(const QDateTime &now)
{
    const qint64 seconds = now.toSecsSinceEpoch();
    setClockForTesting([seconds] { return seconds; });
}

inline void forgetCalendar()
{
    delete eventAlarm();
    while (!EventEditor::openEditors().isEmpty())
        delete EventEditor::openEditors().last();
    delete EventCategoryManager::instance();
    deleteAllEvents();
    deleteAllCategories();
    eventStore().setLastId(0);
    eventCategoryStore().setLastId(0);
    eventStore().setDirty(false);
    eventCategoryStore().setDirty(false);
    recentLocationStore().locations().clear();
    recentLocationStore().setDirty(false);
    eventStore().setNextAlarm(QDateTime());
}

// No calendar in memory or on disk, no reports, default settings, the real clock.
inline void cleanSlate()
{
    forgetCalendar();
    for (const char *name : {"Events", "Events.backup", "Events~", "EventCategories",
                             "EventCategories.backup", "EventCategories~", "EventLocations",
                             "EventLocations~"}) {
        const QString path = configFile(QLatin1String(name));
        QFile::remove(path);
    }
    if (process().messages)
        process().messages->clear();
    Config::resetToDefaults();
    setClockForTesting({});
}

// While it lives no file of this process grows beyond bytes, as on a full disk: a write past
// it fails (EFBIG) instead of stopping the process.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &before);
        rlimit limited = before;
        limited.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &before); }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
    rlimit before{};
};

inline QStringList reportTexts()
{
    return process().messages ? process().messages->texts() : QStringList();
}

inline QDateTime at(const char *text)
{
    return QDateTime::fromString(QLatin1String(text), QStringLiteral("yyyy-MM-dd hh:mm"));
}

inline QDate day(const char *text)
{
    return QDate::fromString(QLatin1String(text), QStringLiteral("yyyy-MM-dd"));
}

// A stored event from start to end (local times "yyyy-MM-dd hh:mm").
inline Event *storedEvent(const char *start, const char *end, quint32 flags = 0,
                          const QString &rule = QString(), const QString &duration = QString())
{
    auto *event = new Event(0, flags);
    event->setStart(at(start));
    event->setEnd(at(end));
    event->setRecurrence(rule);
    event->setRecurrenceDuration(duration.isEmpty() ? QStringLiteral("N") : duration);
    return event;
}

} // namespace calendarfixture
