// Run by hand (see bench/README): the newsgroup subscription window with 150,000 generated
// groups over three news accounts, beside the same rows in a plain QTreeWidget; then mark
// read, move and delete of selected rows in a 100,000-message group.
//
//   bench_subscriptions [groups=150000] [messages=100000]
//
// Each account lists its third of the groups twice, as a full listing does: the described
// lines (LIST NEWSGROUPS, "name<TAB>description") followed by the bare names (LIST).
#include "bench/benchhome.h"
#include "bench/benchports.h"

#include "accounts/account.h"
#include "accounts/accountlist.h"
#include "accounts/accountsforstore.h"
#include "accounts/accountsregistration.h"
#include "accounts/accounttypes.h"
#include "compose/identityhooks.h"
#include "filters/filtersregistration.h"
#include "folders/folderregistration.h"
#include "folders/grouplistview.h"
#include "folders/groupvieweritem_p.h"
#include "folders/messagelist.h"
#include "folders/subswindow_p.h"

#include "message/messageports.h"
#include "store/group.h"
#include "store/groupindex.h"
#include "store/grouplist.h"
#include "store/storeports.h"
#include "store/storemessagegroups.h"
#include "toolkit/settings/config.h"
#include "toolkit/settings/configdirectory.h"
#include "toolkit/util/clock.h"
#include "toolkit/util/onlinestate.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>

namespace {

// main() gives this fixed time to setClockForTesting(), so what the program takes as now is the
// same in each run. File times don't follow it; see setListsChanged().
constexpr qint64 benchNow = 1797336000;

double seconds(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e9;
}

// Without a floor only the time is printed, which also avoids a division by zero. Flushing shows
// each result as soon as it is known.
void report(const char *what, double time, double floor = 0)
{
    if (floor > 0)
        std::printf("%-46s %8.3f s   floor %8.3f s   ratio %5.2f\n", what, time, floor, time / floor);
    else
        std::printf("%-46s %8.3f s\n", what, time);
    std::fflush(stdout);
}

// Seeded: a dozen hierarchies, two or three levels below them, a description for each.
QList<QStringList> generateLists(int count, QStringList *described)
{
    // The number of entries is repeated as the bound 12 in the draw below; the two must change
    // together.
    static const char *tops[] = {"alt", "comp", "rec", "sci", "soc", "misc", "news", "talk",
                                 "de", "fr", "uk", "humanities"};
    static const char *words[] = {"lang", "os", "sys", "music", "games", "arts", "binaries",
                                  "physics", "chem", "culture", "politics", "sport", "travel",
                                  "food", "pets", "crafts", "radio", "video", "books", "misc",
                                  "announce", "answers", "java", "linux", "unix", "windows",
                                  "mac", "audio", "tv", "film", "history", "math", "bio"};
    // Taken from the array itself, so words can be added without touching the draws.
    constexpr int wordCount = int(sizeof words / sizeof *words);
    QRandomGenerator random(23);
    QSet<QString> seen;
    QList<QStringList> lists(3);
    QList<QStringList> bare(3);
    int made = 0;
    while (made < count) {
        // Builds names such as alt.music.linux with two to four parts after the first, since
        // bounded(3) gives 0 to 2. One name in four gets a number on its last part, which widens
        // the supply of distinct names.
        QString name = QLatin1String(tops[random.bounded(12)]);
        const int levels = 2 + random.bounded(3);
        for (int level = 0; level < levels; ++level)
            name += QLatin1Char('.') + QLatin1String(words[random.bounded(wordCount)]);
        if (random.bounded(4) == 0)
            name += QString::number(random.bounded(1000));
        // A name drawn twice is thrown away before made is raised, so the loop ends with exactly
        // count different groups.
        if (seen.contains(name))
            continue;
        seen.insert(name);
        const QString description = QStringLiteral("Discussion of %1 and %2 matters")
                                        .arg(QLatin1String(words[random.bounded(wordCount)]),
                                             QLatin1String(words[random.bounded(wordCount)]));
        // Deals the groups out in turn: groups 0, 3, 6 go to the first account, 1, 4, 7 to the
        // second. No group is carried by two accounts.
        const int account = made % 3;
        lists[account] << name + QLatin1Char('\t') + description;
        bare[account] << name;
        // Holds each group once, in the order drawn, as the rows for the plain tree; the accounts'
        // lists name each group twice.
        if (described)
            *described << name + QLatin1Char('\t') + description;
        ++made;
    }
    // The bare names go in after all the described lines. With 150,000 groups each account ends up
    // with 50,000 of each, which is 100,000 lines.
    for (int a = 0; a < 3; ++a)
        lists[a] += bare[a];
    return lists;
}

// 150,000 rows with two text columns in a plain tree: insert with sorting off, one sort.
double measureFloor(const QStringList &lines)
{
    QTreeWidget view;
    view.setColumnCount(2);
    view.setSortingEnabled(false);
    view.resize(900, 700);
    view.show();
    // Handles the events of showing the empty window before the clock starts. The call after the
    // sort is inside the timing, so work that the insert and sort leave to the event loop counts.
    QApplication::processEvents();
    QElapsedTimer timer;
    timer.start();
    QList<QTreeWidgetItem *> rows;
    rows.reserve(lines.size());
    for (const QString &line : lines) {
        const qsizetype tab = line.indexOf(QLatin1Char('\t'));
        // The rows are made without a parent and handed over in one addTopLevelItems() call, after
        // which the view owns them. Each line must contain a tab, which the described lines do.
        rows << new QTreeWidgetItem(QStringList{line.left(tab), line.mid(tab + 1)});
    }
    view.addTopLevelItems(rows);
    view.sortItems(0, Qt::AscendingOrder);
    QApplication::processEvents();
    return seconds(timer);
}

// Runs the work from the event loop while a timer probes it every 2 ms: the work's own
// time and the longest gap between probes outside it (the loop's stalls before and after).
struct Probed
{
    double work = 0;
    double stallOutside = 0;
};

// Runs work once from a timer and pumps the event loop around it, so that both the work and the
// delays it leaves behind are seen. It returns only after the work has finished, which keeps the
// locals captured by the two timers valid.
Probed probed(const std::function<void()> &work)
{
    QElapsedTimer clock;
    clock.start();
    // In nanoseconds on clock; -1 marks a start or an end that hasn't happened yet.
    qint64 last = 0, workStart = -1, workEnd = -1, longest = 0;
    QTimer probe;
    probe.setInterval(2);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        qint64 gap = now - last;
        // The gap holding the work counts only its part outside the work.
        if (workStart >= last && workEnd <= now && workEnd >= 0)
            gap -= workEnd - workStart;
        longest = std::max(longest, gap);
        last = now;
    });
    probe.start();
    // The delay lets some probes run first, so there is a gap before the work to measure.
    QTimer::singleShot(50, [&] {
        workStart = clock.nsecsElapsed();
        work();
        workEnd = clock.nsecsElapsed();
    });
    // Runs for at least 400 ms, so stalls after a short work are caught too, and for as long as
    // the work needs if that is more.
    while (clock.elapsed() < 400 || workEnd < 0)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    Probed result;
    result.work = double(workEnd - workStart) / 1e9;
    result.stallOutside = double(longest) / 1e9;
    return result;
}

// The news accounts' fetched lists, as their group-list fetches leave them; the lists are
// given a time before or after now, which tells the window whether its caches are stale.
QList<Account *> newsAccountsWith(const QList<QStringList> &lists)
{
    QList<Account *> accounts;
    for (qsizetype i = 0; i < lists.size(); ++i) {
        auto *account = new Account(QStringLiteral("News %1").arg(i + 1), AccountType::News,
                                    QStringLiteral("127.0.0.1"), 0, QString(), QString(), 0, 0,
                                    0, 0, 0, 0, 0, 0, 0, QString(), QString(), 0, 0, 0, 0);
        // Writes the list straight to the file the account names for it, one group a line with a
        // newline at the end, replacing what was there. The file of new groups is removed, which
        // leaves the full list on its own.
        QFile file(account->newsgroupsPath());
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(lists.at(i).join(QLatin1Char('\n')).toLocal8Bit() + '\n');
        QFile::remove(account->newNewsgroupsPath());
        accounts << account;
    }
    return accounts;
}

void setListsChanged(const QList<Account *> &accounts, bool changed)
{
    // Counted from the real clock and not from benchNow, because the caches written during the run
    // get their times from the file system. One day ahead is newer than any of them, and 1,000
    // days back is older.
    const QDateTime when = QDateTime::currentDateTime().addDays(changed ? 1 : -1000);
    for (Account *account : accounts) {
        QFile file(account->newsgroupsPath());
        // Setting the time needs an open file. ReadWrite is used because it leaves the contents
        // alone, where WriteOnly would empty them.
        if (file.open(QIODevice::ReadWrite))
            file.setFileTime(when, QFileDevice::FileModificationTime);
    }
}

// Visits the nested rows as well and counts those marked listed. The cast is unchecked, so this
// may only be given a view whose rows are all SubsWindowItem, such as the window's own.
int rowsIn(QTreeWidget *view)
{
    int n = 0;
    for (QTreeWidgetItemIterator it(view); *it; ++it)
        if (static_cast<SubsWindowItem *>(*it)->listed)
            ++n;
    return n;
}

// The order of steps decides what is measured. The lists are dated ahead before the window opens,
// so the opening and the first loadLists() both rebuild the caches; they are then dated back, so
// the second loadLists() reads the caches just written.
void subscriptions(int count)
{
    QStringList described;
    const QList<QStringList> lists = generateLists(count, &described);
    const QList<Account *> accounts = newsAccountsWith(lists);
    setListsChanged(accounts, true);
    std::printf("groups: %d over 3 accounts, %lld list lines\n", count,
                static_cast<long long>(lists[0].size() + lists[1].size() + lists[2].size()));

    const double floor = measureFloor(described);
    report("floor: plain rows, one sortItems", floor);

    QElapsedTimer timer;
    timer.start();
    SubsWindow window(nullptr);
    // Read before the window is sized and shown, so this is the constructor's time alone.
    const double opening = seconds(timer);
    window.resize(900, 700);
    window.show();
    QApplication::processEvents();
    report("window opened (rebuild, fill)", opening);

    timer.restart();
    window.loadLists();
    report("cache rebuild (merge, sort, reduce, write)", seconds(timer));
    setListsChanged(accounts, false);
    timer.restart();
    window.loadLists();
    report("cache read", seconds(timer));
    std::printf("  entries %lld\n", static_cast<long long>(window.allEntries().size()));

    // The only fill set against the floor, since it covers the same groups as the plain tree.
    const Probed unfiltered = probed([&] { window.fillLists(QString(), false); });
    report("unfiltered fill", unfiltered.work, floor);
    report("  longest stall outside the fill", unfiltered.stallOutside);

    // The first three grow a letter at a time, as a user would type them, and the last one reaches
    // past a dot in the name.
    for (const char *filter : {"c", "co", "com", "comp.l"}) {
        const Probed refill = probed([&] {
            window.filterField()->setText(QString::fromLatin1(filter));
            window.slotShowClicked();
        });
        // Made after the refill because it counts the rows the refill left; the counting is
        // outside the timing.
        const QByteArray label = QByteArray("refill \"") + filter + "\" ("
            + QByteArray::number(rowsIn(window.allView())) + " matches)";
        report(label.constData(), refill.work);
        report("  longest stall outside the refill", refill.stallOutside);
    }
    deleteAllAccounts();
}

// Gives the smallest mail with the headers the list needs. The number makes subject, Message-ID
// and body distinct, while the senders repeat after 500: messages 1 and 501 both come from Sender
// 1.
QByteArray benchMail(int n)
{
    return "From: Sender " + QByteArray::number(n % 500) + " <s@example.org>\nTo: a@example.net\n"
           "Subject: Message " + QByteArray::number(n) + "\nMessage-ID: <" + QByteArray::number(n)
        + "@bench>\nDate: Tue, 15 Dec 2026 10:00:00 +0000\n\nBody of message " + QByteArray::number(n)
        + "\n";
}

// Selects count rows: one block from the middle, or spread over the list (every n-th row,
// as ctrl-clicks or a search leave them).
void selectRows(MessageList *list, int count, int offset, bool spread)
{
    GroupListView *view = list->listView();
    // Nothing of an earlier selection may remain, since the select() calls below add to what is
    // there.
    view->clearSelection();
    const int rows = view->topLevelItemCount();
    if (!spread) {
        // With 100,000 rows and a count of 1,000, the block is rows 49,500 to 50,499. If the list
        // holds fewer rows than asked for, the bounds hold it to the rows there are.
        const int first = std::max(0, (rows - count) / 2);
        const QModelIndex top = view->model()->index(first, 0);
        const QModelIndex bottom = view->model()->index(std::min(rows, first + count) - 1, 0);
        view->selectionModel()->select(QItemSelection(top, bottom),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
        return;
    }
    // With 100,000 rows and a count of 1,000 the step is 100, and an offset of 3 picks rows 3,
    // 103, 203 and so on. The remainder keeps the start within the first step, so the full count
    // still fits. A step of at least 1 keeps the loop moving when count exceeds the rows.
    const int step = std::max(1, rows / count);
    // One selection of many ranges: selecting row by row costs a merge over all ranges each.
    QItemSelection selection;
    int selected = 0;
    for (int i = offset % step; i < rows && selected < count; i += step, ++selected) {
        const QModelIndex index = view->model()->index(i, 0);
        selection.select(index, index);
    }
    // The indexes name column 0 only; the Rows flag widens each to its whole row.
    view->selectionModel()->select(selection, QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

// Messages are stored one by one through storeMessageData(), so the commands work on a folder with
// real mail in it. One list then serves all the commands in turn, each meeting it as the earlier
// ones left it.
void listCommands(int messages)
{
    auto *group = new Group(QStringLiteral("Big"), GroupType::Folder);
    auto *target = new Group(QStringLiteral("Target"), GroupType::Folder);
    QElapsedTimer timer;
    timer.start();
    for (int n = 1; n <= messages; ++n)
        group->storeMessageData(benchMail(n), false, nullptr, 0, 0, false, false, false, 0, 0, false);
    std::printf("messages: %d stored in %.1f s\n", messages, seconds(timer));
    group->columnString = QStringLiteral("SFR");
    auto list = std::make_unique<MessageList>(nullptr);
    list->resize(900, 700);
    list->show();
    list->setGroup(group, ListDisplayMode::EveryMessage, true);
    QApplication::processEvents();

    struct Command
    {
        const char *name;
        std::function<void()> run;
    };
    const QList<Command> commands = {
        {"mark read", [&] { list->markRead(true); }},
        {"move", [&] { list->copyMessagesTo(target, true); }},
        {"delete (waste basket)", [&] { list->deleteMessages(true, true); }},
    };
    // Raised with every selection, so the spread ones don't start from the same row each time.
    int offset = 0;
    for (const Command &command : commands) {
      for (const bool spread : {false, true}) {
        std::printf("%s, %s selection\n", command.name, spread ? "spread" : "one block");
        double perMessage[2] = {0, 0};
        int index = 0;
        for (const int count : {1000, 10000}) {
            selectRows(list.get(), count, offset++, spread);
            // The rows really selected, which can be fewer than asked for in a small list. The
            // cost per message is worked out from this number.
            const int selected = int(list->listView()->selectedItems().size());
            timer.restart();
            command.run();
            const double commandTime = seconds(timer);
            // The command may leave work for the event loop, such as repainting. The time is read
            // before and after this call, and the cost per message uses the longer one.
            QApplication::processEvents();
            const double time = seconds(timer);
            perMessage[index++] = time * 1e6 / selected;
            std::printf("  %6d rows %8.3f s (command %.3f s, then the event loop)  %8.1f us a message\n",
                        selected, time, commandTime, time * 1e6 / selected);
        }
        // Compares the cost per message at the two sizes. Near 1 the command's cost grows in step
        // with the selection; 10 would mean a cost that grows with its square.
        std::printf("  per message 10,000 / 1,000: %.2f\n", perMessage[1] / perMessage[0]);
        std::fflush(stdout);
      }
    }
}

} // namespace

int main(int argc, char *argv[])
{
    // Comes before the rest, so the home is in place when the directories are made and the store
    // is used.
    enterBenchHome();
    // The platform is chosen when QApplication is constructed, so this has to come first. A
    // platform already set is kept; otherwise the run needs no display.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const int groups = argc > 1 ? QString::fromLatin1(argv[1]).toInt() : 150000;
    const int messages = argc > 2 ? QString::fromLatin1(argv[2]).toInt() : 100000;
    createConfigDirectories();
    Config::resetToDefaults();
    setClockForTesting([] { return benchNow; });
    // What a message asks of the subsystems above it, answered as the program answers.
    installBenchPorts();
    groupStore().setLoaded(true);
    ensureSpecialGroups();
    registerFolders();
    listRows().install(messageListsForStore());

    // An argument of 0 leaves its part out: with 0 and 50000 only the list commands run. Text that
    // isn't a number also reads as 0.
    if (groups > 0)
        subscriptions(groups);
    if (messages > 0)
        listCommands(messages);
    deleteAllGroups();
    return 0;
}
