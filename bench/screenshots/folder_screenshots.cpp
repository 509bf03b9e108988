// Run by hand under Xvfb (see bench/README): saves pictures of a main window holding the
// folder tree and message lists of a generated fixture store, and of the history dialog.
//
//   folder_screenshots <output directory>
#include "app/mainwindow.h"
#include "folders/folderregistration.h"
#include "folders/foldertree.h"
#include "folders/grouplistview.h"
#include "folders/historyviewer.h"
#include "folders/messagelist.h"

#include "store/group.h"
#include "store/grouplist.h"
#include "store/indexfile.h"
#include "store/overviewfile.h"
#include "store/storeports.h"
#include "toolkit/images.h"
#include "toolkit/settings/config.h"
#include "toolkit/settings/configdirectory.h"
#include "toolkit/util/clock.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>

namespace {

// Writes the index and overview files of each group directly instead of storing messages, then
// lets the real main window read them. groupOf() makes one group with its records, overview lines
// and counts, and main() calls it for every folder before the window is created. The fixed clock
// and seeds keep dates and contents the same from run to run. No message text is written, so only
// views that live on the index and overview data can be pictured.
constexpr qint64 shotNow = 1797336000;

// Makes records and overview lines side by side, one of each per message number, writes both files
// and sets the group's counts to match. A count of 0 skips the loop and still writes both files
// from empty lists. The seed is part of the Message-IDs, so groups need different seeds.
Group *groupOf(const QString &name, GroupType type, int count, int seed, Group *parent = nullptr)
{
    auto *group = new Group(name, type, parent);
    QRandomGenerator random{quint32(seed)};
    QList<IndexRecord> records;
    QStringList lines;
    const QStringList people{"Ann Example <ann@example.org>", "Bob Builder <bob@example.net>",
                             "Carol Singer <carol@example.com>", "dave@example.org"};
    const QStringList subjects{"Quarterly report", "Lunch on Friday?", "Build broken", "Holiday plans"};
    int unread = 0, flagged = 0;
    for (int n = 1; n <= count; ++n) {
        IndexRecord r;
        r.number = n;
        r.flags = IndexFlag::Stored;
        // Two in three messages are read. The counters follow the flags set here, because the
        // group never sees the messages being added.
        if (random.bounded(3) != 0)
            r.flags |= IndexFlag::Read;
        else
            ++unread;
        if (random.bounded(6) == 0) {
            r.flags |= IndexFlag::Flagged;
            ++flagged;
        }
        if (random.bounded(5) == 0)
            r.flags |= IndexFlag::Attachments;
        r.bin = 1;
        // Between 0 and 3455999 seconds back, so every message falls within the 40 days before the
        // fixed clock.
        r.receivedDate = quint32(shotNow - random.bounded(40 * 86400));
        r.sentDate = r.receivedDate - 60;
        r.fullLength = 800 + random.bounded(60000);
        records << r;
        const int topic = random.bounded(int(subjects.size()));
        // Messages 1 and 2 always start threads; from the third on, about half are replies.
        const bool reply = n > 2 && random.bounded(2) == 0;
        // Nine columns joined by tabs, where the empty strings hold the place of unused ones. A
        // reply refers to a number from 1 to n - 1, so for n = 10 the parent is one of 1 to 9 and
        // a message never refers to itself or to a later one.
        lines << QStringList{QString::number(n), (reply ? "Re: " : "") + subjects.at(topic),
                             people.at(random.bounded(int(people.size()))), QStringLiteral("<%1.%2@shot>").arg(seed).arg(n),
                             reply ? QStringLiteral("<%1.%2@shot>").arg(seed).arg(1 + random.bounded(n - 1)) : QString(),
                             QString(), "Team <team@example.org>, " + people.at(random.bounded(int(people.size()))),
                             QString(), QString()}
                     .join(QLatin1Char('\t'));
    }
    // True only if the file opened and took every byte. The file is closed on return, so its
    // contents are complete before anything reads the group.
    auto put = [](const QString &path, const QByteArray &bytes) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    };
    put(group->filePath("Index"), indexFileBytes(records));
    put(group->filePath("Overview"), overviewFileBytes(lines));
    // Storing was bypassed, so the totals have to be set by hand to agree with the files.
    group->messageCount = count;
    group->unreadCount = unread;
    group->flaggedCount = flagged;
    // Clears this one flag and leaves the group's other flags alone.
    group->flags &= ~quint32(GroupFlag::ShowReadAndUnread);
    return group;
}

} // namespace

int main(int argc, char *argv[])
{
    QTemporaryDir home;
    // Set before the application and the store look up their paths, so the fixture groups land in
    // the temporary home and vanish with it.
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home.path() + "/data").toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toLocal8Bit());
    qputenv("TZ", "UTC");
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QDir().mkpath(out);
    createConfigDirectories();
    Config::resetToDefaults();
    // Some of the groups below have no unread messages, and they should still appear in the tree.
    Config::setBool(ConfigKey::HideReadGroups, false);
    initImages();
    setClockForTesting([] { return shotNow; });
    registerFolders();
    listRows().install(messageListsForStore());

    groupOf("Inbox", GroupType::Inbox, 60, 1);
    groupOf("Outbox", GroupType::Outbox, 0, 2);
    // Replaces the count taken from the random flags, so the folder is listed without unread
    // messages.
    groupOf("Sent mail", GroupType::SentMail, 20, 3)->unreadCount = 0;
    // Created before the two groups below, which take it as their parent.
    Group *projects = groupOf("Projects", GroupType::Folder, 12, 4);
    projects->setFlag(GroupFlag::CountChildren, true);
    Group *threaded = groupOf("Threads", GroupType::Folder, 40, 5, projects);
    threaded->setFlag(GroupFlag::Threads, true);
    threaded->columnString = "SFRZO";
    Group *grouped = groupOf("Team", GroupType::Folder, 30, 6, projects);
    grouped->grouping = "T";
    grouped->columnString = "QSFD";
    groupOf("Archive", GroupType::Folder, 25, 7)->unreadCount = 0;
    groupOf("comp.lang.c++", GroupType::Newsgroup, 35, 8);

    // Built after all groups exist. As a local it is destroyed before the application and the
    // temporary home.
    MainWindow window(WindowLayout::Main);
    window.resize(1200, 800);
    window.show();
    auto *tree = qobject_cast<FolderTree *>(window.folderTree());
    const auto shoot = [&](const QString &name) {
        QApplication::processEvents();
        window.grab().save(out + "/" + name);
    };
    if (tree)
        tree->view()->expandAll();
    window.showGroup(threaded, ListDisplayMode::EveryMessage);
    // The message list is reached through the current tab, so this must follow showGroup(). The
    // cast gives null for any other kind of tab, and the threads then stay as they are.
    if (auto *list = qobject_cast<MessageList *>(window.currentTab()))
        list->listView()->expandAll();
    shoot("folders-threaded.png");
    window.showGroup(grouped, ListDisplayMode::EveryMessage);
    shoot("folders-grouped.png");

    // Numbers 1 to 8 exist, since this group was made with 40 messages.
    for (int n = 1; n <= 8; ++n)
        HistoryViewer::addMessage(threaded, n);
    HistoryViewer::showHistory(&window);
    QApplication::processEvents();
    // Events are processed before and after the resize, so the dialog is first up and then laid
    // out at its new size when it is grabbed.
    HistoryViewer::current()->resize(600, 300);
    QApplication::processEvents();
    HistoryViewer::current()->grab().save(out + "/history.png");
    return 0;
}
