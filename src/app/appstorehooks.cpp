#include "app/appstorehooks.h"

#include "app/mainwindow.h"
#include "app/newmail.h"
#include "message/messageevents.h"
#include "store/storeevents.h"
#include "toolkit/util/globallog.h"

#include <limits>

namespace {

// The store counts bytes of files that can pass what a progress bar holds.
int progressUnits(qint64 value, qint64 total)
{
    constexpr qint64 limit = std::numeric_limits<int>::max();
    if (total <= limit)
        return int(value);
    return int(value / (total / limit + 1));
}

// The total of the batch the progress bar shows, for scaling its steps.
qint64 &progressTotal()
{
    static qint64 total = 0;
    return total;
}

} // namespace

void installAppStoreHooks()
{
    // Tests install this once per test function; the window and the log hear each notice once.
    static const bool listening = [] {
        StoreEvents *store = &storeEvents();
        QObject::connect(store, &StoreEvents::logLine, [](const QString &line) { globalLog(line); });
        QObject::connect(store, &StoreEvents::status,
                         [](const QString &text, bool permanent, bool temporary) {
                             if (mainWindows().main())
                                 mainWindows().main()->setStatus(text, temporary, permanent);
                         });
        QObject::connect(store, &StoreEvents::progress, [](qint64 done, qint64 total) {
            if (!mainWindows().main())
                return;
            if (total <= 0) {
                mainWindows().main()->resetProgress();
                return;
            }
            mainWindows().main()->setProgressTotal(progressUnits(total, total));
            mainWindows().main()->setProgress(progressUnits(done, total));
        });
        QObject::connect(store, &StoreEvents::messageArrived,
                         [](Group *group, int number, const QString &from, const QString &subject) {
                             if (NewMail::instance())
                                 NewMail::instance()->messageArrived(group, number, from, subject);
                         });
        return true;
    }();
    Q_UNUSED(listening)

    // Batch imports and message files drive the main window's progress bar.
    MessageEvents &messages = messageEvents();
    QObject::connect(&messages, &MessageEvents::progressStarted, [](qint64 total) {
        progressTotal() = total;
        if (mainWindows().main())
            mainWindows().main()->setProgressTotal(progressUnits(total, total));
    });
    // The bar was set up with the total the store gave last; steps are scaled the same way.
    QObject::connect(&messages, &MessageEvents::progressMade, [](qint64 done) {
        if (mainWindows().main())
            mainWindows().main()->setProgress(progressUnits(done, progressTotal()));
    });
    QObject::connect(&messages, &MessageEvents::progressEnded, [] {
        if (mainWindows().main())
            mainWindows().main()->resetProgress();
    });
}
