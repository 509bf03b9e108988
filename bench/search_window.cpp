// Run by hand (see bench/README): a body-word search over 100,000 stored messages through the
// "Search For Messages" window (five messages per turn of the event loop, matches listed)
// against the same search through the stepping engine alone; and how long the window leaves
// input waiting while it searches: a 5 ms timer stands for the user, and the longest gap
// between its firings is what a key press could have waited.
//
//   search_window [messages=100000] [runs=3]
#include "benchhome.h"

#include "accounts/accountsregistration.h"
#include "compose/identityhooks.h"
#include "filterwindows/filterwindowsregistration.h"
#include "filterwindows/search.h"

#include "filters/filter.h"
#include "filters/filtersregistration.h"
#include "filters/searchengine.h"
#include "folders/folderregistration.h"
#include "folders/groupedit.h"
#include "folders/grouplistview.h"
#include "folders/messagelist.h"
#include "message/messageports.h"
#include "store/group.h"
#include "store/grouplist.h"
#include "message/messagefileports.h"
#include "store/storemessagefiling.h"
#include "store/storeports.h"
#include "store/storemessagegroups.h"
#include "toolkit/images.h"
#include "toolkit/settings/config.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace {

// Processor time of the calling thread alone, in seconds. The value means something only as the
// difference of two calls on the same thread; time spent asleep or in other threads is missing
// from it, which is why main() takes wall time as well.
double threadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// The body is 80 words with a line break after every twelfth (i = 11, 23, ... 71), so six full
// lines and one of eight words. The filler is "word" plus a number below 3000 and cannot contain
// "quarterly": a body matches only through the extra line, about 5,000 times in 100,000 messages.
QByteArray benchMessage(QRandomGenerator &random, int serial)
{
    QByteArray body;
    for (int i = 0; i < 80; ++i)
        body += "word" + QByteArray::number(random.bounded(3000)) + (i % 12 == 11 ? "\n" : " ");
    // One message in twenty carries the word searched for.
    if (random.bounded(20) == 0)
        body += "\nquarterly figures attached\n";
    return "From: sender" + QByteArray::number(random.bounded(500)) + "@example.org\nTo: bob@example.net\n"
           "Subject: note " + QByteArray::number(serial) + "\nDate: Tue, 14 Dec 2010 05:15:28 +0000\n"
           "Message-ID: <s" + QByteArray::number(serial) + "@example.org>\n\n" + body;
}

struct CountingSink : SearchSink
{
    int matches = 0;
    bool addMatch(Group *, int, Overview *, const QString &) override
    {
        ++matches;
        return true;
    }
};

// The longest wait of a 5 ms timer while the loop runs: the latency of input.
class InputProbe : public QObject
{
public:
    InputProbe()
    {
        timer.setInterval(5);
        // A coarse timer may be shifted by the system to share wake-ups, and that shift would be
        // counted as waiting.
        timer.setTimerType(Qt::PreciseTimer);
        connect(&timer, &QTimer::timeout, this, [this] {
            const qint64 now = clock.nsecsElapsed();
            // Firings at 5, 10 and 42 ms leave 32 ms here. The first gap runs from start(), since
            // last is 0 there.
            longest = std::max(longest, now - last);
            last = now;
        });
    }
    void start()
    {
        longest = 0;
        clock.start();
        last = 0;
        timer.start();
    }
    double longestMilliseconds()
    {
        timer.stop();
        return longest / 1e6;
    }

private:
    QTimer timer;
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longest = 0;
};

} // namespace

int main(int argc, char **argv)
{
    enterBenchHome();
    QApplication app(argc, argv);
    // QApplication has already removed its own options, such as -platform, so the positions hold
    // when they are given.
    const int count = app.arguments().value(1, QStringLiteral("100000")).toInt();
    const int runs = app.arguments().value(2, QStringLiteral("3")).toInt();
    // What a message asks of the subsystems above it, answered as the program answers.
    messageGroups().install(storeForMessages());
    accountKinds().install(accountKindsForMessages());
    listMembership().install(mailingListsForMessages());
    ownIdentities().install(ownIdentitiesForMessages());
    messageFiling().install(storeForMessageFiles());
    Config::resetToDefaults();
    Config::setBool(ConfigKey::FlushMail, false);
    initImages();
    if (!loadGroups())
        return 1;
    registerFolders();
    listRows().install(messageListsForStore());
    messageFiltering().install(filtersForStore());
    mailingListFolders().install(mailingListsForStore());
    junkLearning().install(junkFilterForStore());
    registerFilterWindows();

    Group *group = new Group(QStringLiteral("Bench"), GroupType::Folder);
    // The fixed seed gives the same messages at every start, so timings of separate runs can be
    // compared.
    QRandomGenerator random(150);
    QElapsedTimer storing;
    storing.start();
    for (int i = 0; i < count; ++i)
        group->storeMessageData(benchMessage(random, i), false, nullptr, 0, 0, false, false, false, 0, 0, false);
    group->flush(true);
    std::printf("stored %d messages in %.1f s\n", count, storing.nsecsElapsed() / 1e9);
    std::fflush(stdout);

    SearchForm form;
    form.body = QStringLiteral("quarterly");
    InputProbe probe;
    for (int run = 1; run <= runs; ++run) {
        CountingSink sink;
        // The engine keeps a pointer to the sink, so the sink is declared first and destroyed
        // after it.
        SearchEngine engine(&sink);
        QEventLoop loop;
        // The finished signal has to come from within loop.exec(): a quit() before exec() is lost,
        // and the loop would then wait forever.
        QObject::connect(&engine, &SearchEngine::finished, &loop, &QEventLoop::quit);
        QElapsedTimer wall;
        wall.start();
        double start = threadSeconds();
        engine.start({group}, new Filter(form), true);
        loop.exec();
        const double engineSeconds = threadSeconds() - start;
        const double engineWall = wall.nsecsElapsed() / 1e9;

        auto *window = new Search(group, nullptr);
        window->resize(760, 640);
        // Setting the variable to any value, even an empty one, keeps the window hidden.
        if (!qEnvironmentVariableIsSet("SEARCH_HIDDEN"))
            window->show();
        // Handles the events of showing the window now, so that they fall outside the measured
        // time.
        QApplication::processEvents();
        window->messageEdit()->setText(form.body);
        QEventLoop windowLoop;
        QTimer poll;
        // The end of the window's search is found by asking every 20 ms, so its wall time can come
        // out about that much too long; the processor time hardly changes.
        QObject::connect(&poll, &QTimer::timeout, &windowLoop, [&] {
            if (!window->isSearching())
                windowLoop.quit();
        });
        wall.restart();
        start = threadSeconds();
        // Started before the click, so that work done inside click() itself counts as waiting.
        probe.start();
        window->searchButton()->click();
        poll.start(20);
        windowLoop.exec();
        const double windowSeconds = threadSeconds() - start;
        const double windowWall = wall.nsecsElapsed() / 1e9;
        const double longest = probe.longestMilliseconds();
        const int rows = window->results()->listView()->topLevelItemCount();
        // The ratios put the window's time over the engine's for the same search: 3.0 s against
        // 2.0 s prints 1.50, half as much again for the window.
        std::printf("run %d: engine %.2f s (wall %.2f), %d matches; window %.2f s (wall %.2f), %d rows; "
                    "window/engine %.2f (wall %.2f); longest input wait %.1f ms\n",
                    run, engineSeconds, engineWall, sink.matches, windowSeconds, windowWall, rows,
                    windowSeconds / engineSeconds, windowWall / engineWall, longest);
        std::fflush(stdout);
        // The poll timer is still running and its lambda reads window, so no events may be
        // processed between this line and the end of the iteration, where poll is destroyed.
        delete window;
    }
    return 0;
}
