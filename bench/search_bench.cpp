// Run by hand (see bench/README): the search engine over one group of stored messages, a
// rare and a common body word and a subject word, each search in a fresh process (the
// group's index read included), with the group's text index and with its files set aside
// (the scan), beside notmuch search and mu find on the same messages as a Maildir. The
// four take turns round by round. Storing is timed on its own (and, with a text index, the
// indexing after it), and so are notmuch new and mu index on the Maildir.
//
//   search_bench [messages=100000] [rounds=3] [work directory]
//   search_bench --compare DIRECTORY messages [rounds=3]   (a kept work directory)
//   search_bench --prepare DIRECTORY messages              (the store alone, timed)
//
// The messages are seeded: 60% text/plain (a quarter of them quoted-printable), 25%
// multipart/alternative with an HTML part, 15% multipart/mixed with a base64 attachment;
// one message in twenty has the body word "quarterly", one in a hundred the rare body word
// "zephyrine", one in seven "packages" or "repackaged" (the common word "package"), one in
// a hundred the subject word "invoice".
#include "accounts/accountsregistration.h"
#include "compose/identityhooks.h"
#include "filters/filter.h"
#include "filters/filtersregistration.h"
#include "filters/searchengine.h"
#include "message/messageports.h"
#include "store/group.h"
#include "store/grouplist.h"
#include "store/messageidtable.h"
#include "message/messagefileports.h"
#include "store/storemessagefiling.h"
#include "store/storeports.h"
#if __has_include("store/textindex.h")
#include "store/storemessagegroups.h"
#include "store/textindex.h"
#define SEARCH_BENCH_TEXT_INDEX 1
#endif
#include "toolkit/settings/config.h"
#include "toolkit/settings/configdirectory.h"
#include "toolkit/util/showmessage.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <sys/resource.h>
#include <sys/wait.h>

namespace {

const char *const vocabulary[] = {
    "meeting", "project", "schedule", "review", "thursday", "lunch", "report", "build", "release",
    "notes", "budget", "draft", "team", "plan", "server", "client", "message", "folder", "group",
    "thread", "reply", "question", "answer", "today", "tomorrow", "please", "thanks", "regards",
    "update", "change", "version", "problem", "solution", "customer", "order", "shipping", "price",
    "market", "office", "travel", "holiday", "weather", "garden", "family", "friday", "monday",
    "summer", "winter", "station", "history", "picture", "document", "attached", "minutes", "agenda"};
constexpr int vocabularySize = int(sizeof vocabulary / sizeof *vocabulary);

QByteArray words(QRandomGenerator &random, int count)
{
    QByteArray text;
    for (int i = 0; i < count; ++i) {
        if (random.bounded(7) == 0)
            text += "w" + QByteArray::number(random.bounded(20000));
        else
            text += vocabulary[random.bounded(vocabularySize)];
        text += random.bounded(11) == 0 ? "\n" : " ";
    }
    return text + "\n";
}

QByteArray quotedPrintable(const QByteArray &text)
{
    QByteArray out;
    int column = 0;
    for (const char c : text) {
        if (c == '\n') {
            out += '\n';
            column = 0;
            continue;
        }
        if (column > 70) {
            out += "=\n";
            column = 0;
        }
        if (c == '=' || (c == ' ' && column % 17 == 16)) {
            out += "=" + QByteArray::number(uchar(c), 16).toUpper().rightJustified(2, '0');
            column += 3;
        } else {
            out += c;
            ++column;
        }
    }
    return out;
}

QByteArray benchMessage(int serial)
{
    QRandomGenerator random(quint32(serial) * 2654435761u + 7);
    QByteArray body = words(random, 150 + int(random.bounded(400)));
    if (random.bounded(20) == 0)
        body += "The quarterly figures are in the attached sheet.\n";
    if (random.bounded(100) == 0)
        body += "Ask the zephyrine desk about it.\n";
    if (random.bounded(7) == 0)
        body += random.bounded(2) ? "The packages left today.\n" : "It came back repackaged.\n";
    const QByteArray n = QByteArray::number(serial);
    QByteArray subject = QByteArray(vocabulary[random.bounded(vocabularySize)]) + " " + n;
    if (random.bounded(100) == 0)
        subject = "Invoice " + n + " for " + vocabulary[random.bounded(vocabularySize)];
    QByteArray head = "From: Sender " + QByteArray::number(serial % 997) + " <s" + QByteArray::number(serial % 997)
                      + "@example.org>\nTo: Bench <bench@example.net>\nSubject: " + subject
                      + "\nDate: Mon, 13 Dec 2010 10:00:00 +0000\nMessage-ID: <search" + n
                      + "@example.org>\nMIME-Version: 1.0\n";
    const int kind = int(random.bounded(100));
    if (kind < 45)
        return head + "Content-Type: text/plain; charset=utf-8\nContent-Transfer-Encoding: 8bit\n\n" + body;
    if (kind < 60)
        return head + "Content-Type: text/plain; charset=iso-8859-1\nContent-Transfer-Encoding: quoted-printable\n\n"
               + quotedPrintable(body);
    if (kind < 85) {
        QByteArray html = "<html><body><p>" + body;
        html.replace("\n", "<br>\n");
        html += "</p></body></html>\n";
        return head + "Content-Type: multipart/alternative; boundary=\"alt" + n + "\"\n\n--alt" + n
               + "\nContent-Type: text/plain; charset=utf-8\n\n" + body + "\n--alt" + n
               + "\nContent-Type: text/html; charset=utf-8\n\n" + html + "\n--alt" + n + "--\n";
    }
    QByteArray blob(2000 + int(random.bounded(6000)), '\0');
    for (char &c : blob)
        c = char(random.bounded(256));
    QByteArray encoded = blob.toBase64();
    QByteArray lines;
    for (qsizetype i = 0; i < encoded.size(); i += 76)
        lines += encoded.mid(i, 76) + "\n";
    return head + "Content-Type: multipart/mixed; boundary=\"mix" + n + "\"\n\n--mix" + n
           + "\nContent-Type: text/plain; charset=utf-8\n\n" + body + "\n--mix" + n
           + "\nContent-Type: application/octet-stream; name=\"data" + n
           + ".bin\"\nContent-Transfer-Encoding: base64\nContent-Disposition: attachment\n\n" + lines + "--mix"
           + n + "--\n";
}

double threadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

void enterHome(const QString &home)
{
    qputenv("HOME", QFile::encodeName(home));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home + QStringLiteral("/data")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home + QStringLiteral("/config")));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(home + QStringLiteral("/cache")));
    qputenv("TZ", "UTC");
}

bool startStore()
{
    setMessageHandler([](QWidget *, int, const QString &text) {
        std::fprintf(stderr, "box: %s\n", qPrintable(text));
    });
    // What a message asks of the subsystems above it, answered as the program answers.
    messageGroups().install(storeForMessages());
    accountKinds().install(accountKindsForMessages());
    listMembership().install(mailingListsForMessages());
    ownIdentities().install(ownIdentitiesForMessages());
    messageFiling().install(storeForMessageFiles());
    Config::resetToDefaults();
    Config::setBool(ConfigKey::FlushMail, false);
    if (!createConfigDirectories() || !loadGroups())
        return false;
    messageFiltering().install(filtersForStore());
    mailingListFolders().install(mailingListsForStore());
    junkLearning().install(junkFilterForStore());
    return true;
}

// User and system time of a getrusage reading.
double seconds(const rusage &t)
{
    return double(t.ru_utime.tv_sec) + t.ru_utime.tv_usec / 1e6 + double(t.ru_stime.tv_sec) + t.ru_stime.tv_usec / 1e6;
}

qint64 filesBytes(const QString &directory, const QString &pattern)
{
    qint64 bytes = 0;
    for (const QFileInfo &info : QDir(directory).entryInfoList({pattern}, QDir::Files))
        bytes += info.size();
    return bytes;
}

qint64 treeBytes(const QString &directory)
{
    qint64 bytes = 0;
    QDirIterator it(directory, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        bytes += it.fileInfo().size();
    }
    return bytes;
}

// Child: the Maildir and the stored group. The messages are made first; the storing is
// timed alone, and so is the indexing after it (the store's thread and its worker, to the
// last segment written). Prints STORED processor wall, then INDEXED processor wall
// index-bytes bin-bytes.
int prepareChild(const QString &work, int count)
{
    enterHome(work + QStringLiteral("/home"));
    QDir().mkpath(work + QStringLiteral("/home"));
    const QString maildir = work + QStringLiteral("/Maildir");
    for (const char *sub : {"cur", "new", "tmp"})
        QDir().mkpath(maildir + QLatin1Char('/') + QLatin1String(sub));
    if (!startStore())
        return 2;
#ifdef SEARCH_BENCH_TEXT_INDEX
    // SEARCH_BENCH_NO_TEXT_INDEX=1: the same store without the index, the storing cost's
    // measure.
    const bool indexing = !qEnvironmentVariableIntValue("SEARCH_BENCH_NO_TEXT_INDEX");
    setTextIndexingEnabled(indexing);
#endif
    Group *group = findOrCreateGroup(QStringLiteral("Search"), GroupType::Folder, nullptr, true);
    if (!group)
        return 3;
    QList<QByteArray> messages;
    messages.reserve(count);
    for (int i = 1; i <= count; ++i) {
        messages << benchMessage(i);
        QFile file(maildir + QStringLiteral("/cur/%1.search:2,S").arg(i));
        if (!file.open(QIODevice::WriteOnly) || file.write(messages.last()) != messages.last().size())
            return 4;
    }
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    rusage storeThreadBefore{};
    getrusage(RUSAGE_THREAD, &storeThreadBefore);
    QElapsedTimer wall;
    wall.start();
    for (const QByteArray &raw : std::as_const(messages)) {
        if (group->storeMessageData(raw, false, nullptr, 0, 0, true, false, false, 0, 0, false) == 0)
            return 5;
    }
    group->flush(true);
    rusage stored{};
    getrusage(RUSAGE_SELF, &stored);
    rusage storeThreadAfter{};
    getrusage(RUSAGE_THREAD, &storeThreadAfter);
    const double storedWall = wall.nsecsElapsed() / 1e9;
    messages.clear();
    std::printf("STORED %.6f %.6f\n", seconds(stored) - seconds(before), storedWall);
    // Every thread's time above holds whatever the index's worker did meanwhile; the
    // store's own thread is the storing cost. Its page faults beside: on some machines the
    // first touch of fresh memory costs more than what is written into it.
    std::printf("STORED THREAD %.6f %ld\n", seconds(storeThreadAfter) - seconds(storeThreadBefore),
                storeThreadAfter.ru_minflt - storeThreadBefore.ru_minflt);
#ifdef SEARCH_BENCH_TEXT_INDEX
    wall.restart();
    rusage threadBefore{};
    getrusage(RUSAGE_THREAD, &threadBefore);
    if (indexing)
        settleTextIndexing();
    rusage indexed{};
    getrusage(RUSAGE_SELF, &indexed);
    rusage threadAfter{};
    getrusage(RUSAGE_THREAD, &threadAfter);
    std::printf("INDEXED %.6f %.6f %lld %lld\n", seconds(indexed) - seconds(stored), wall.nsecsElapsed() / 1e9,
                (long long)filesBytes(group->directory(), QStringLiteral("TextIndex.*")),
                (long long)filesBytes(group->directory(), QStringLiteral("Bin*")));
    // The store's thread alone (reading and decoding the texts); the rest is the worker's.
    std::printf("STORE THREAD %.6f\n", seconds(threadAfter) - seconds(threadBefore));
#endif
    std::fflush(stdout);
    return saveGroups(true) ? 0 : 6;
}

// Child: the group's text index taken anew from the stored bins (its files removed first).
// Prints INDEXED processor wall index-bytes bin-bytes.
int indexChild(const QString &work)
{
    enterHome(work + QStringLiteral("/home"));
#ifdef SEARCH_BENCH_TEXT_INDEX
    if (!startStore())
        return 2;
    Group *group = findGroup(QStringLiteral("Search"), GroupType::Folder);
    if (!group)
        return 3;
    for (const QString &path : textIndexFiles(group))
        QFile::remove(path);
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    QElapsedTimer wall;
    wall.start();
    rusage threadBefore{};
    getrusage(RUSAGE_THREAD, &threadBefore);
    openTextIndex(group);
    settleTextIndexing();
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    rusage threadAfter{};
    getrusage(RUSAGE_THREAD, &threadAfter);
    // The store's thread alone: the rest is the worker's.
    std::printf("STORE THREAD %.6f\n", seconds(threadAfter) - seconds(threadBefore));
    std::printf("INDEXED %.6f %.6f %lld %lld\n", seconds(after) - seconds(before), wall.nsecsElapsed() / 1e9,
                (long long)filesBytes(group->directory(), QStringLiteral("TextIndex.*")),
                (long long)filesBytes(group->directory(), QStringLiteral("Bin*")));
    return 0;
#else
    return 7;
#endif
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

// Child: one search through the stepping engine, the event loop running as in the program;
// with scan, the group's text index files are set aside first (and put back after).
int searchChild(const QString &work, const QString &field, const QString &word, bool scan)
{
    enterHome(work + QStringLiteral("/home"));
    const QString groups = work + QStringLiteral("/home/data/halcotrine/orvane/Groups");
    QStringList aside;
    if (scan) {
        QDirIterator it(groups, {QStringLiteral("TextIndex.*")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            aside << it.next();
        for (const QString &path : std::as_const(aside))
            QFile::rename(path, path + QStringLiteral(".aside"));
    }
    const auto putBack = qScopeGuard([&aside] {
        for (const QString &path : std::as_const(aside))
            QFile::rename(path + QStringLiteral(".aside"), path);
    });
#ifdef SEARCH_BENCH_TEXT_INDEX
    // The search finds the index as it is; nothing is indexed behind its back.
    setTextIndexingEnabled(!scan);
#endif
    const double start = threadSeconds();
    QElapsedTimer wall;
    wall.start();
    if (!startStore())
        return 2;
    // The program loads its Message-ID table once, put off until its window is up; a
    // search never reads it. Left pending here, its load (a rebuild from the log, after
    // the store this bench made) would be timed as part of every search.
    messageIdTable().deferLoad({});
    Group *group = findGroup(QStringLiteral("Search"), GroupType::Folder);
    if (!group)
        return 3;
    SearchForm form;
    (field == QLatin1String("body") ? form.body : form.subject) = word;
    CountingSink sink;
    SearchEngine engine(&sink);
    QObject::connect(&engine, &SearchEngine::finished, qApp, &QCoreApplication::quit);
    if (!engine.start({group}, new Filter(form), true))
        return 4;
    QCoreApplication::exec();
    std::printf("RESULT %d %.6f %.6f\n", sink.matches, threadSeconds() - start, wall.nsecsElapsed() / 1e9);
    return 0;
}

struct Run
{
    int exitCode = -1;
    QByteArray output;
    double wall = 0;
    double processor = 0;
};

Run run(const QStringList &arguments, const QString &home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/cache"));
    env.insert(QStringLiteral("TZ"), QStringLiteral("UTC"));
    rusage before{};
    getrusage(RUSAGE_CHILDREN, &before);
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer timer;
    timer.start();
    child.start(arguments.first(), arguments.mid(1));
    child.waitForFinished(-1);
    Run result;
    result.wall = timer.nsecsElapsed() / 1e9;
    rusage after{};
    getrusage(RUSAGE_CHILDREN, &after);
    const auto seconds = [](const timeval &t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    result.processor = seconds(after.ru_utime) - seconds(before.ru_utime) + seconds(after.ru_stime)
                       - seconds(before.ru_stime);
    result.exitCode = child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
    result.output = child.readAllStandardOutput();
    return result;
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

QString range(QList<double> values, double scale, const char *format)
{
    if (values.isEmpty())
        return QStringLiteral("-");
    std::sort(values.begin(), values.end());
    return QString::asprintf(format, median(values) * scale) + QStringLiteral(" [")
           + QString::asprintf(format, values.first() * scale) + QLatin1Char('-')
           + QString::asprintf(format, values.last() * scale) + QLatin1Char(']');
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.value(1) == QLatin1String("--prepare"))
        return prepareChild(args.value(2), args.value(3).toInt());
    if (args.value(1) == QLatin1String("--search"))
        return searchChild(args.value(2), args.value(3), args.value(4), args.value(5) == QLatin1String("scan"));
    if (args.value(1) == QLatin1String("--index"))
        return indexChild(args.value(2));

    // --compare DIR N [rounds]: a work directory kept from an earlier run (its store, its
    // Maildir and the peers' databases), so that a rerun does not index again.
    const bool reuse = args.value(1) == QLatin1String("--compare");
    const int count = reuse ? args.value(3).toInt() : args.value(1, QStringLiteral("100000")).toInt();
    const int rounds = (reuse ? args.value(4, QStringLiteral("3")) : args.value(2, QStringLiteral("3"))).toInt();
    QTemporaryDir scratch(args.size() > 3 && !reuse ? args.value(3) + QStringLiteral("/search-bench-XXXXXX")
                                                    : QDir::tempPath() + QStringLiteral("/search-bench-XXXXXX"));
    const QString work = reuse ? args.value(2) : scratch.path();
    const QString self = QCoreApplication::applicationFilePath();
    std::printf("messages %d, rounds %d, work %s\n", count, rounds, qPrintable(work));
    std::fflush(stdout);
    if (!reuse) {
        const Run prepared = run({self, QStringLiteral("--prepare"), work, QString::number(count)}, work);
        if (prepared.exitCode != 0) {
            std::printf("preparing failed (%d)\n", prepared.exitCode);
            return 1;
        }
        std::printf("%s", prepared.output.constData());
    }
    const QString maildir = work + QStringLiteral("/Maildir");
    const bool haveNotmuch = !QStandardPaths::findExecutable(QStringLiteral("notmuch")).isEmpty();
    const bool haveMu = !QStandardPaths::findExecutable(QStringLiteral("mu")).isEmpty();
    const QString notmuchConfig = work + QStringLiteral("/notmuch-config");
    const QString muHome = work + QStringLiteral("/mu");
    if (haveNotmuch && !(reuse && (QFile::exists(work + QStringLiteral("/notmuch/.notmuch"))
                                       || QFile::exists(work + QStringLiteral("/notmuch/xapian"))))) {
        QFile file(notmuchConfig);
        if (file.open(QIODevice::WriteOnly))
            file.write("[database]\npath=" + QFile::encodeName(work) + "/notmuch\nmail_root="
                       + QFile::encodeName(maildir)
                       + "\n[user]\nname=Bench\nprimary_email=bench@example.net\n[new]\ntags=inbox\n");
        file.close();
        QDir().mkpath(work + QStringLiteral("/notmuch"));
        const Run indexed = run({QStringLiteral("notmuch"), QStringLiteral("--config=") + notmuchConfig,
                                 QStringLiteral("new"), QStringLiteral("--quiet")},
                                work);
        std::printf("notmuch new: %.1f s wall, %.1f s processor (exit %d)\n", indexed.wall, indexed.processor,
                    indexed.exitCode);
    }
    if (haveMu && !(reuse && QFile::exists(muHome + QStringLiteral("/xapian")))) {
        run({QStringLiteral("mu"), QStringLiteral("init"), QStringLiteral("--muhome=") + muHome,
             QStringLiteral("--maildir=") + maildir},
            work);
        const Run indexed = run({QStringLiteral("mu"), QStringLiteral("index"), QStringLiteral("--muhome=") + muHome,
                                 QStringLiteral("--quiet")},
                                work);
        std::printf("mu index: %.1f s wall, %.1f s processor (exit %d)\n", indexed.wall, indexed.processor,
                    indexed.exitCode);
    }
    if (haveNotmuch)
        std::printf("notmuch database: %.0f bytes per message\n", double(treeBytes(work + QStringLiteral("/notmuch/.notmuch"))
                                                                         + treeBytes(work + QStringLiteral("/notmuch/xapian")))
                                                                      / count);
    if (haveMu)
        std::printf("mu database: %.0f bytes per message\n", double(treeBytes(muHome + QStringLiteral("/xapian"))) / count);
    std::fflush(stdout);

    struct Query
    {
        const char *name;
        QString field;
        QString word;
    };
    const Query queries[] = {{"body rare word", QStringLiteral("body"), QStringLiteral("zephyrine")},
                             {"body common word", QStringLiteral("body"), QStringLiteral("package")},
                             {"subject word", QStringLiteral("subject"), QStringLiteral("invoice")}};
    for (const Query &query : queries) {
        // Processor time beside the wall clock: on a loaded machine a child's wall clock is
        // mostly its waits for a processor.
        QList<double> oursWall, oursThread, oursProcessor, scanWall, notmuchWall, notmuchProcessor, muWall,
            muProcessor;
        int ourMatches = -1, scanMatches = -1, notmuchMatches = -1, muMatches = -1;
        for (int round = 0; round < rounds; ++round) {
            for (const bool scan : {false, true}) {
                QStringList arguments{self, QStringLiteral("--search"), work, query.field, query.word};
                if (scan)
                    arguments << QStringLiteral("scan");
                const Run ours = run(arguments, work);
                const QList<QByteArray> fields = ours.output.mid(ours.output.indexOf("RESULT ")).trimmed().split(' ');
                if (ours.exitCode != 0 || fields.size() != 4)
                    continue;
                (scan ? scanMatches : ourMatches) = fields.at(1).toInt();
                if (scan) {
                    scanWall << ours.wall;
                } else {
                    oursThread << fields.at(2).toDouble();
                    oursWall << ours.wall;
                    oursProcessor << ours.processor;
                }
            }
            if (haveNotmuch) {
                const Run peer = run({QStringLiteral("notmuch"), QStringLiteral("--config=") + notmuchConfig,
                                      QStringLiteral("search"), QStringLiteral("--output=messages"),
                                      query.field + QLatin1Char(':') + query.word},
                                     work);
                notmuchMatches = int(peer.output.count('\n'));
                notmuchWall << peer.wall;
                notmuchProcessor << peer.processor;
            }
            if (haveMu) {
                const Run peer = run({QStringLiteral("mu"), QStringLiteral("find"), QStringLiteral("--muhome=") + muHome,
                                      QStringLiteral("--fields=i"), query.field + QLatin1Char(':') + query.word},
                                     work);
                muMatches = int(peer.output.count('\n'));
                muWall << peer.wall;
                muProcessor << peer.processor;
            }
        }
        std::printf("%s \"%s\": ours %d matches, wall %s s, thread processor %s s, process processor %s s, %s us "
                    "per message (wall)\n",
                    query.name, qPrintable(query.word), ourMatches, qPrintable(range(oursWall, 1, "%.3f")),
                    qPrintable(range(oursThread, 1, "%.3f")), qPrintable(range(oursProcessor, 1, "%.3f")),
                    qPrintable(range(oursWall, 1e6 / count, "%.1f")));
        std::printf("  scan (index set aside): %d matches, wall %s s\n", scanMatches, qPrintable(range(scanWall, 1, "%.3f")));
        if (haveNotmuch) {
            std::printf("  notmuch search: %d matches, wall %s s, processor %s s; ours / notmuch %.2f (wall), "
                        "%.2f (processor)\n",
                        notmuchMatches, qPrintable(range(notmuchWall, 1, "%.3f")),
                        qPrintable(range(notmuchProcessor, 1, "%.3f")), median(oursWall) / median(notmuchWall),
                        median(oursProcessor) / median(notmuchProcessor));
        }
        if (haveMu) {
            std::printf("  mu find: %d matches, wall %s s, processor %s s; ours / mu %.2f (wall), %.2f (processor)\n",
                        muMatches, qPrintable(range(muWall, 1, "%.3f")), qPrintable(range(muProcessor, 1, "%.3f")),
                        median(oursWall) / median(muWall), median(oursProcessor) / median(muProcessor));
        }
        std::fflush(stdout);
    }
    return 0;
}
