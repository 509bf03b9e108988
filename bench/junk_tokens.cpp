// Run by hand (see bench/README): "&Refresh" on the junk window's Statistics page with
// 10,000, 100,000 and 500,000 tokens: the time to list them (rows built in one batch with
// the view's updates off, sorted once), to the first paint after, and to sort by a count.
//
//   junk_tokens [sizes=10000,100000,500000]
#include "benchhome.h"

#include "filterwindows/junkmanager_p.h"

#include "filters/junkfilter.h"
#include "toolkit/images.h"
#include "toolkit/orvanelistview.h"
#include "toolkit/settings/config.h"
#include "toolkit/settings/configdirectory.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QRandomGenerator>
#include <QTabWidget>

#include <cstdio>
#include <ctime>

namespace {

double threadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// Words as a classifier holds them: lower-case stems with endings, some header tokens, some
// capitalised, of mixed lengths.
void fillTokens(int count)
{
    JunkState &state = junkState();
    state.tokens.clear();
    QRandomGenerator random(155);
    const char *const prefixes[] = {"", "", "", "subject:", "from:", "Re:"};
    const char letters[] = "abcdefghijklmnopqrstuvwxyz";
    while (state.tokens.size() < count) {
        QString token = QString::fromLatin1(prefixes[random.bounded(6)]);
        const int length = 3 + random.bounded(9);
        for (int i = 0; i < length; ++i)
            token += QLatin1Char(letters[random.bounded(26)]);
        if (random.bounded(10) == 0)
            token[0] = token.at(0).toUpper();
        state.tokens.insert(token, JunkToken{quint32(random.bounded(200)), quint32(random.bounded(200)), 20000});
    }
}

} // namespace

int main(int argc, char **argv)
{
    enterBenchHome();
    QApplication app(argc, argv);
    createConfigDirectories();
    Config::resetToDefaults();
    initImages();
    QList<int> sizes;
    for (const QString &piece : app.arguments().value(1, QStringLiteral("10000,100000,500000")).split(','))
        sizes << piece.toInt();

    for (const int size : sizes) {
        fillTokens(size);
        JunkManager::open(nullptr);
        JunkManager *window = JunkManager::instance();
        window->resize(600, 560);
        window->tabWidget()->setCurrentWidget(window->page(JunkManager::StatisticsPage));
        QApplication::processEvents();
        for (int run = 1; run <= 2; ++run) {
            QElapsedTimer wall;
            wall.start();
            const double start = threadSeconds();
            window->slotRefresh(true);
            const double listed = threadSeconds() - start;
            const double listedWall = wall.nsecsElapsed() / 1e9;
            window->repaint();
            QApplication::processEvents();
            const double painted = threadSeconds() - start;
            const double sortStart = threadSeconds();
            window->tokenList()->sortItems(2, Qt::DescendingOrder);
            window->repaint();
            QApplication::processEvents();
            const double sorted = threadSeconds() - sortStart;
            std::printf("%7d tokens, refresh %d: listed %.3f s (wall %.3f), painted %.3f s, "
                        "sorted by junk count %.3f s, %d rows, %ld MB resident\n",
                        size, run, listed, listedWall, painted, sorted, window->tokenList()->topLevelItemCount(),
                        residentKilobytes() / 1024);
            std::fflush(stdout);
        }
        delete window;
    }
    return 0;
}
