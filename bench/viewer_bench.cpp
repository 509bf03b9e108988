// Times the message viewer on large generated messages: to displayBody's return, to the
// first paint, until a large HTML body is all in (and the longest event-loop slice on the
// way), the quote highlighting alone, and the peak resident memory. Run by hand
// (see README); the generator is seeded, so runs are comparable.
#include "store/group.h"
#include "store/grouplist.h"
#include "store/grouptypes.h"
#include "toolkit/settings/config.h"
#include "viewer/messagehighlighter.h"
#include "viewer/messageviewer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPixmap>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace {

QByteArray plainMessage(qsizetype bytes, quint32 seed)
{
    QRandomGenerator random(seed);
    static const char *const words[] = {"the", "message", "viewer", "shows", "quoted", "text",
                                        "with", "colours", "and", "links", "between", "lines"};
    QByteArray out = "From: Bench <bench@example.org>\nSubject: Big plain\n"
                     "Message-ID: <plain@bench>\nDate: Tue, 15 Dec 2026 10:00:00 +0000\n\n";
    int line = 0;
    while (out.size() < bytes) {
        const int level = int(random.bounded(5));
        QByteArray text = QByteArray("> ").repeated(level);
        while (text.size() < 70)
            text += QByteArray(words[random.bounded(12)]) + ' ';
        if (++line % 5 == 0)
            text += "http://www.example.org/page/" + QByteArray::number(line);
        out += text + '\n';
    }
    out += "-- \nBench signature\n";
    return out;
}

QByteArray htmlMessage(qsizetype bytes)
{
    QByteArray body = "<html><body>";
    int row = 0;
    while (body.size() < bytes) {
        body += "<table><tr><td>Cell " + QByteArray::number(row) + "</td><td><b>bold</b> text "
                "<img src=\"cid:img" + QByteArray::number(row % 7) + "@bench\">"
                "<img src=\"http://www.example.org/i" + QByteArray::number(row) + ".png\">"
                "</td></tr></table>\n";
        ++row;
    }
    body += "</body></html>\n";
    return "From: Bench <bench@example.org>\nSubject: Big HTML\nMIME-Version: 1.0\n"
           "Content-Type: text/html\n\n" + body;
}

long peakResidentKB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

// The processor time of this thread, in ms: on a shared machine the wall clock also counts
// the time others had the processor.
qint64 cpuMs()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Setting the text with and without the highlighters gives the highlighting's share (in
// processor time).
qint64 timeSetText(const QString &text, bool highlight)
{
    MessageEdit edit;
    edit.resize(1000, 800);
    edit.highlighter->enabled = highlight;
    const qint64 start = cpuMs();
    edit.setPlainText(text);
    return cpuMs() - start;
}

struct Timing
{
    qint64 shownCpu = 0;
    qint64 paintCpu = 0;
    qint64 wholeCpu = 0;
    qint64 longestSlice = 0;
};

Timing timeOnce(const QByteArray &raw)
{
    Timing timing;
    MessageViewer viewer(nullptr, false, nullptr);
    viewer.resize(1000, 800);
    viewer.show();
    const qint64 cpuStart = cpuMs();
    viewer.showMessage(Message(raw), true, nullptr);
    timing.shownCpu = cpuMs() - cpuStart;
    QPixmap painted = viewer.grab();
    Q_UNUSED(painted);
    timing.paintCpu = cpuMs() - cpuStart;
    // The rest of a large HTML body goes in from the event loop: run it until it is all in,
    // noting the longest time the loop was away.
    while (viewer.browser->importPending()) {
        const qint64 sliceStart = cpuMs();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        timing.longestSlice = qMax(timing.longestSlice, cpuMs() - sliceStart);
    }
    timing.wholeCpu = cpuMs() - cpuStart;
    return timing;
}

qint64 median(QList<qint64> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

void timeOne(const char *label, const QByteArray &raw, bool plain, int runs)
{
    QList<qint64> shown, paint, whole, slice;
    for (int run = 0; run < runs; ++run) {
        const Timing timing = timeOnce(raw);
        shown << timing.shownCpu;
        paint << timing.paintCpu;
        whole << timing.wholeCpu;
        slice << timing.longestSlice;
        std::printf("%-14s run %d: displayBody %6lld ms  first paint %6lld ms  whole document "
                    "%6lld ms  longest slice %4lld ms (cpu)\n",
                    label, run + 1, timing.shownCpu, timing.paintCpu, timing.wholeCpu,
                    timing.longestSlice);
        std::fflush(stdout);
    }
    const double megabytes = double(raw.size()) / (1 << 20);
    qint64 highlight = 0;
    if (plain) {
        const QString text = QString::fromLatin1(raw);
        highlight = qMax<qint64>(0, timeSetText(text, true) - timeSetText(text, false));
    }
    std::printf("%-14s %6.2f MB  best/median cpu: displayBody %lld/%lld ms  first paint "
                "%lld/%lld ms  whole document %lld/%lld ms  longest slice %lld/%lld ms  "
                "highlight %lld ms (%.0f ms/MB)  peak RSS %ld KB\n",
                label, megabytes, *std::min_element(shown.begin(), shown.end()), median(shown),
                *std::min_element(paint.begin(), paint.end()), median(paint),
                *std::min_element(whole.begin(), whole.end()), median(whole),
                *std::min_element(slice.begin(), slice.end()), median(slice), highlight,
                highlight / megabytes, peakResidentKB());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home.path() + "/data").toLocal8Bit());
    QApplication app(argc, argv);
    Config::resetToDefaults();
    Config::setBool(ConfigKey::DisableImageFetches, true);
    // Named cases ("0.5", "1", "2", "5", "20", "html") run alone, for profiling one of them;
    // "--runs=N" repeats each (three by default).
    QStringList only = app.arguments().mid(1);
    int runs = 3;
    for (qsizetype i = only.size() - 1; i >= 0; --i) {
        if (only.at(i).startsWith(QLatin1String("--runs="))) {
            runs = qMax(1, only.at(i).mid(7).toInt());
            only.removeAt(i);
        }
    }
    const auto wanted = [&only](const char *name) {
        return only.isEmpty() || only.contains(QLatin1String(name));
    };
    if (wanted("0.5"))
        timeOne("plain 0.5 MB", plainMessage(512 * 1024, 1), true, runs);
    if (wanted("1"))
        timeOne("plain 1 MB", plainMessage(1024 * 1024, 2), true, runs);
    if (wanted("2"))
        timeOne("plain 2 MB", plainMessage(2 * 1024 * 1024, 3), true, runs);
    if (wanted("5"))
        timeOne("plain 5 MB", plainMessage(5 * 1024 * 1024, 4), true, runs);
    // Not among the defaults: asked for by name.
    if (only.contains(QLatin1String("20")))
        timeOne("plain 20 MB", plainMessage(20 * 1024 * 1024, 5), true, runs);
    if (wanted("html"))
        timeOne("html 2 MB", htmlMessage(2 * 1024 * 1024), false, runs);
    return 0;
}
