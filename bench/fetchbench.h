#pragma once

// Shared by the fetch benches: the account flags they run with and the seeded messages.
#include "accounts/account.h"

#include <QByteArray>
#include <QEventLoop>
#include <QFile>
#include <QRandomGenerator>
#include <QTimer>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#endif

// The account log is on, as a new account has it; BENCH_NO_LOG=1 turns it off.
inline quint32 benchLogFlag()
{
    return qEnvironmentVariableIntValue("BENCH_NO_LOG") ? 0u : quint32(AccountFlag::Logging);
}

// Message i of 2 to 50 KB of text lines (24 KB on average, now and then a line starting
// with a dot), with CR LF line ends and the Message-ID <prefix i@example.org>.
inline QByteArray textBenchMessage(int i, const QByteArray &prefix)
{
    QRandomGenerator random(quint32(i) * 2654435761u + 7);
    const int size = 2048 + int(random.bounded(48 * 1024));
    QByteArray raw = "From: Ann <ann@example.org>\r\nTo: tester@example.org\r\nSubject: Bench "
        + QByteArray::number(i) + "\r\nMessage-ID: <" + prefix + QByteArray::number(i)
        + "@example.org>\r\nDate: Tue, 14 Dec 2010 05:15:28 +0000\r\n\r\n";
    static const char words[][8] = {"mail", "server", "line", "of", "text", "the", "and", "a"};
    while (raw.size() < size) {
        QByteArray line;
        while (line.size() < 70)
            line += QByteArray(words[random.bounded(8)]) + ' ';
        if (random.bounded(50) == 0)
            line.prepend('.');
        raw += line + "\r\n";
    }
    return raw;
}

// Profiling only the fetch: with POP3_BENCH_PERF_CONTROL (or BENCH_PERF_CONTROL) naming the
// control fifo of a `perf record -D -1 --control fifo:...` run, the events are enabled
// around Sorvelle's own fetch, so that seeding the mailbox and the peers stay out of it.
// Under callgrind the counts start from zero at "enable" and are dumped at "disable" (the
// machine's processor counters may be out of reach in a virtual machine; callgrind's
// instruction counts are exact and steady under load).
inline void perfControl(const char *command)
{
#ifdef CALLGRIND_ZERO_STATS
    if (qstrcmp(command, "enable") == 0)
        CALLGRIND_ZERO_STATS;
    else
        CALLGRIND_DUMP_STATS_AT("fetch");
#endif
    QByteArray fifo = qgetenv("POP3_BENCH_PERF_CONTROL");
    if (fifo.isEmpty())
        fifo = qgetenv("BENCH_PERF_CONTROL");
    if (fifo.isEmpty())
        return;
    QFile control(QString::fromLocal8Bit(fifo));
    if (control.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        control.write(QByteArray(command) + '\n');
}

// One transfer of the account, run in a plain event loop as the program runs: QTest::qWaitFor
// sleeps 10 ms between its rounds of events, which would add two sleeps to every message.
inline void transferAndWait(Account *account)
{
    account->transfer(false, true);
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (account->runningTransfers == 0)
            loop.quit();
    });
    poll.start(20);
    loop.exec();
}
