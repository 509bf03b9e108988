#include "app/appstorehooks.h"

#include "app/mainwindow.h"
#include "store/storehooks.h"
#include "toolkit/util/globallog.h"
#include "toolkit/util/shellhooks.h"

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

} // namespace

void installAppStoreHooks()
{
    StoreHooks hooks = storeHooks();
    hooks.log = [](const QString &line) { globalLog(line); };
    hooks.setStatus = [](const QString &text, bool permanent, bool temporary) {
        if (mainWindow)
            mainWindow->setStatus(text, temporary, permanent);
    };
    hooks.progress = [](qint64 done, qint64 total) {
        if (!mainWindow)
            return;
        if (total <= 0) {
            mainWindow->resetProgress();
            return;
        }
        mainWindow->setProgressTotal(progressUnits(total, total));
        mainWindow->setProgress(progressUnits(done, total));
    };
    hooks.messageArrived = [](Group *group, int number, const QString &from,
                              const QString &subject) {
        if (shellHooks().notifyMessageArrived)
            shellHooks().notifyMessageArrived(group, number, from, subject);
    };
    setStoreHooks(hooks);
}
