// Run by hand (see bench/README): the main window's Select All, Mark as Read, Mark as Unread
// and Delete on every message of a generated group, through the window's own actions with
// the message list focused, at a tenth of the size and at the full size.
//
//   commands [messages=100000]
#include "app/mainwindow.h"
#include "folders/folderregistration.h"
#include "folders/grouplistview.h"
#include "folders/messagelist.h"

#include "store/group.h"
#include "store/grouplist.h"
#include "store/indexfile.h"
#include "store/overviewfile.h"
#include "store/storeports.h"
#include "toolkit/hqaction.h"
#include "toolkit/promptservice.h"
#include "toolkit/settings/config.h"
#include "toolkit/settings/configdirectory.h"
#include "toolkit/util/clock.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

namespace {

constexpr qint64 benchNow = 1797336000;

// Every question answered with its first button: the deletion is confirmed.
class ConfirmingPrompts : public PromptService
{
public:
    PromptAnswer answer(const PromptRequest &) override
    {
        PromptAnswer answer;
        answer.button = 1;
        return answer;
    }
};

bool putFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Unread flat mail: one sender in a hundred, no threads.
Group *makeGroup(int count)
{
    static int serial = 0;
    QList<IndexRecord> records;
    QStringList lines;
    for (int n = 1; n <= count; ++n) {
        IndexRecord r;
        r.number = n;
        r.flags = IndexFlag::Stored;
        r.bin = 1;
        r.receivedDate = quint32(benchNow - n * 60);
        r.sentDate = r.receivedDate - 30;
        r.storedTime = r.receivedDate;
        r.fullLength = 2000;
        records << r;
        lines << QStringList{QString::number(n), QStringLiteral("Subject %1").arg(n),
                             QStringLiteral("Sender %1 <s%1@example.org>").arg(n % 100),
                             QStringLiteral("<%1@bench>").arg(n), QString(), QString(),
                             QStringLiteral("me@example.net"), QString(), QString()}
                     .join(QLatin1Char('\t'));
    }
    auto *group = new Group(QStringLiteral("Bench %1").arg(++serial), GroupType::Folder);
    putFile(group->filePath(QStringLiteral("Index")), indexFileBytes(records));
    putFile(group->filePath(QStringLiteral("Overview")), overviewFileBytes(lines));
    group->columnString = QStringLiteral("SFR");
    group->sortString = QStringLiteral("r");
    group->setFlag(GroupFlag::Threads, false);
    group->flags |= GroupFlag::ShowReadAndUnread;
    return group;
}

double run(MainWindow &window, const char *command)
{
    hQAction *action = window.action(QString::fromLatin1(command));
    window.updateActions();
    if (!action || !action->isEnabled())
        return -1;
    QElapsedTimer timer;
    timer.start();
    action->trigger();
    QCoreApplication::processEvents();
    return double(timer.nsecsElapsed()) / 1e9;
}

void measure(int count)
{
    Group *group = makeGroup(count);
    MainWindow window(WindowLayout::Main);
    window.resize(1200, 900);
    window.show();
    auto *list = qobject_cast<MessageList *>(window.showGroup(group, ListDisplayMode::EveryMessage));
    if (!list)
        return;
    QApplication::setActiveWindow(&window);
    list->listView()->setFocus();
    // A large folder opens in slices from the event loop.
    do
        QCoreApplication::processEvents();
    while (list->isWaitingForRows());
    // What the fill left to the event loop (the view's first layout and paint) before a user
    // could choose a command.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 300)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    std::printf("%7d messages, %d listed\n", count, list->listedCount());
    for (const char *command : {"SelectAll", "MarkRead", "MarkUnread", "ClearSelection", "SelectAll",
                                "DeleteMessage"}) {
        const double time = run(window, command);
        std::printf("  %-16s %9.3f s   (%d selected after)\n", command, time, list->selectedCount());
        std::fflush(stdout);
    }
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const int count = argc > 1 ? QString::fromLatin1(argv[1]).toInt() : 100000;
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toLocal8Bit());
    createConfigDirectories();
    Config::resetToDefaults();
    setClockForTesting([] { return benchNow; });
    registerFolders();
    listRows().install(messageListsForStore());
    ensureSpecialGroups();
    ConfirmingPrompts prompts;
    setPromptService(&prompts);
    measure(count / 10);
    measure(count);
    deleteAllGroups();
    setPromptService(nullptr);
    return 0;
}
