#pragma once

// The crash tests run their own executable again as a child in a mode named by environment
// variables, let it report each step on stdout and kill it (or let it kill itself) part way.
// What the child said before it died is all the parent may rely on.

#include "toolkit/util/showmessage.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

#include <csignal>
#include <unistd.h>

namespace childrunner {

// In the child: the line and its LF go straight to the pipe, unbuffered, so a line that
// reached it was said before the kill.
inline void say(const QByteArray &line)
{
    const QByteArray bytes = line + '\n';
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(1, bytes.constData() + done, size_t(bytes.size() - done));
        if (n <= 0)
            return;
        done += n;
    }
}

// In the child: every message box the store shows becomes a line "box <text>" on stdout,
// on one line, for the parent to tell what the user was told.
inline void sayMessageBoxes()
{
    setMessageHandler([](QWidget *, int, const QString &text) {
        say("box " + text.toUtf8().replace('\n', ' '));
    });
}

// In the child: dies as a power cut or the OOM killer would end it, nothing flushed or
// closed on the way out.
[[noreturn]] inline void killSelf()
{
    ::kill(::getpid(), SIGKILL);
    ::_exit(99);
}

struct ChildRun
{
    // The complete lines the child wrote; a last line without its LF was cut by the kill.
    QList<QByteArray> lines;
    // Ended by a signal: its own SIGKILL, or ours.
    bool killed = false;
};

struct ChildKill
{
    // Milliseconds the child may go on once it has written `after`; -1 never kills it.
    int afterMs = -1;
    // Output to wait for before the time starts, so every run has got somewhere.
    QByteArray after;
};

// Runs this executable with HOME and the XDG directories under home, the offscreen
// platform and the extra variables; waits for it to end (two minutes at most, then kills
// it).
inline ChildRun runChild(const QString &home, const QProcessEnvironment &extra,
                         const ChildKill &kill = {})
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    for (const QString &key : extra.keys())
        env.insert(key, extra.value(key));

    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {});
    ChildRun run;
    if (!child.waitForStarted(10000))
        return run;
    if (kill.afterMs >= 0) {
        while (!child.peek(1 << 24).contains(kill.after) && child.waitForReadyRead(20000)) {
        }
        if (!child.waitForFinished(kill.afterMs) && child.state() != QProcess::NotRunning) {
            child.kill();
            run.killed = true;
        }
    }
    if (!child.waitForFinished(120000)) {
        child.kill();
        child.waitForFinished();
    }
    if (child.exitStatus() == QProcess::CrashExit)
        run.killed = true;
    run.lines = child.readAllStandardOutput().split('\n');
    run.lines.removeLast();
    return run;
}

} // namespace childrunner
