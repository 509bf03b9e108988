#pragma once

// What the whole-program runs use to act as a user: prompts answered by their text, modal
// windows worked through in order, waits on the program's own state and screenshots.

#include "accounts/account.h"
#include "accounts/accountlist.h"
#include "app/orvane.h"
#include "compose/identitywizard.h"
#include "store/indexfile.h"
#include "toolkit/promptservice.h"
#include "toolkit/util/clock.h"
#include "toolkit/util/escaping.h"
#include "transfer/fetcher.h"

#include "testenvironment.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWizard>

#include <functional>
#include <optional>

#include <signal.h>
#include <sys/prctl.h>

// Answers every prompt by a fragment of its text; records every one, and those no rule
// answers.
class AnsweringPrompts : public PromptService
{
public:
    AnsweringPrompts() { previous = setPromptService(this); }
    ~AnsweringPrompts() override { setPromptService(previous); }

    PromptAnswer answer(const PromptRequest &request) override
    {
        asked << request;
        // The popup menu itself, for a hand to choose from as a user does.
        if (request.kind == PromptKind::Menu && realMenus)
            return defaultPromptService().answer(request);
        PromptAnswer reply;
        for (const auto &[fragment, button] : std::as_const(rules)) {
            if (request.text.contains(fragment)) {
                reply.button = button;
                return reply;
            }
        }
        if (request.kind != PromptKind::Message)
            unexpected << request.text;
        return reply;
    }

    QStringList askedTexts() const
    {
        QStringList texts;
        for (const PromptRequest &request : asked)
            texts << request.text;
        return texts;
    }

    QList<QPair<QString, int>> rules;
    // Popup menus are shown for real (see chooseInNextPopup) instead of being unexpected.
    bool realMenus = false;
    QList<PromptRequest> asked;
    QStringList unexpected;

private:
    PromptService *previous = nullptr;
};

// Works through the modal windows as they come up, one hand per window, in order.
class ModalHands : public QObject
{
public:
    ModalHands()
    {
        timer.setInterval(20);
        connect(&timer, &QTimer::timeout, this, [this] { look(); });
        timer.start();
    }
    // A hand takes the window it is for and returns true, or returns false to wait.
    void add(std::function<bool(QWidget *)> hand) { hands << std::move(hand); }
    int waiting() const { return int(hands.size()); }

private:
    void look()
    {
        QWidget *window = QApplication::activeModalWidget();
        if (!window || hands.isEmpty())
            return;
        for (const QPointer<QWidget> &done : std::as_const(handled)) {
            if (done == window)
                return;
        }
        if (hands.first()(window)) {
            handled << window;
            hands.removeFirst();
        }
    }

    QTimer timer;
    QList<std::function<bool(QWidget *)>> hands;
    QList<QPointer<QWidget>> handled;
};

inline bool clickNext(QWizard *wizard)
{
    QAbstractButton *next = wizard->button(QWizard::NextButton);
    if (!next->isVisible() || !next->isEnabled())
        return false;
    next->click();
    return true;
}

inline bool waitFor(const std::function<bool()> &done, int timeoutMs = 60000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(20);
    }
    return true;
}

inline bool transfersIdle()
{
    for (Account *account : accountStore().accounts()) {
        if (account->runningTransfers > 0)
            return false;
    }
    return Fetcher::busyCount() == 0;
}

// Idle, with no account due for its automatic transfer: the program's one-second timer starts
// that of an account never transferred at its next tick (a new online IMAP account's first
// check), which would ask a user quitting just then about transfers in progress.
inline bool transfersSettled()
{
    const qint64 now = currentTimeSeconds();
    for (Account *account : accountStore().accounts()) {
        if (account->isAutoTransferDue(now))
            return false;
    }
    return transfersIdle();
}

// The whole screen, menus and dialogs included, as <run>-<step>.png, when
// SORVELLE_SCREENSHOT_DIR asks for it.
inline void saveScreenshot(const QString &run, const QString &step)
{
    const QString directory = qEnvironmentVariable("SORVELLE_SCREENSHOT_DIR");
    if (directory.isEmpty())
        return;
    QTest::qWait(300);
    QGuiApplication::primaryScreen()->grabWindow(0).save(directory + QLatin1Char('/') + run
                                                         + QLatin1Char('-') + step
                                                         + QStringLiteral(".png"));
}

// A picture taken elsewhere (by a child process) kept beside the others as <run>-<step>.png.
inline void keepScreenshot(const QString &run, const QString &step, const QString &picture)
{
    const QString directory = qEnvironmentVariable("SORVELLE_SCREENSHOT_DIR");
    if (directory.isEmpty())
        return;
    const QString target = directory + QLatin1Char('/') + run + QLatin1Char('-') + step + QStringLiteral(".png");
    QFile::remove(target);
    QFile::copy(picture, target);
}

// The identity wizard of a first start as a new user fills it in: the name, the address,
// then Finish (after `onFinishPage`, a screenshot for one).
inline std::function<bool(QWidget *)> identityWizardHand(const QString &name, const QString &email,
                                                         std::function<void()> onFinishPage = {})
{
    return [=](QWidget *window) {
        auto *wizard = qobject_cast<IdentityWizard *>(window);
        if (!wizard)
            return false;
        clickNext(wizard);
        QTest::keyClicks(wizard->nameField(), name);
        clickNext(wizard);
        QTest::keyClicks(wizard->emailField(), email);
        while (wizard->currentId() != IdentityWizard::FinishPage && clickNext(wizard)) {
        }
        if (onFinishPage)
            onFinishPage();
        wizard->button(QWizard::FinishButton)->click();
        return true;
    };
}

// The item of an open menu chosen with the keyboard: made current, then Return.
inline bool chooseInMenu(QMenu *menu, const QString &text)
{
    for (QAction *action : menu->actions()) {
        if (action->text() == text && action->isVisible() && action->isEnabled()) {
            menu->setActiveAction(action);
            QTest::keyClick(menu, Qt::Key_Return);
            return true;
        }
    }
    return false;
}

// The next popup menu that opens gets its item `text` chosen; a popup without that item,
// or none within ten seconds, is closed (Escape) instead, so that nothing waits on it.
inline void chooseInNextPopup(const QString &text)
{
    auto *poll = new QTimer(qApp);
    poll->setInterval(20);
    QDeadlineTimer deadline(10000);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, text, deadline] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu && !deadline.hasExpired())
            return;
        poll->stop();
        poll->deleteLater();
        if (menu && !chooseInMenu(menu, text))
            QTest::keyClick(menu, Qt::Key_Escape);
    });
    poll->start();
}

// A menu of the menu bar opened by a click on its title, then its item chosen.
inline bool chooseFromMenuBar(QMainWindow *window, const QString &title, const QString &item)
{
    QMenuBar *bar = window->menuBar();
    for (QAction *entry : bar->actions()) {
        if (entry->text() != title || !entry->menu())
            continue;
        chooseInNextPopup(item);
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(entry).center());
        return true;
    }
    return false;
}

// File > Exit as a user quits, inside the event loop the program runs in, so that the quit
// is the program's own: the window closes, the loop ends and the quit steps (the savers)
// run before exec() returns. The loop's exit code, or nothing when the program was still
// running after timeoutMs.
inline std::optional<int> quitFromTheFileMenu(QMainWindow *window, int timeoutMs = 30000)
{
    bool chosen = false;
    QTimer::singleShot(0, window, [window, &chosen] {
        chosen = chooseFromMenuBar(window, QStringLiteral("&File"), QStringLiteral("E&xit"));
        if (!chosen)
            QCoreApplication::exit(-1);
    });
    bool late = false;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &guard, [&late] {
        late = true;
        QCoreApplication::exit(-1);
    });
    guard.start(timeoutMs);
    const int code = QCoreApplication::exec();
    if (late || !chosen)
        return std::nullopt;
    return code;
}

// The records of a group's "Index" as they stand on disk.
inline std::optional<IndexRecord> storedIndexRecord(const QString &indexPath, int number)
{
    QList<IndexRecord> records;
    if (!readIndexFile(indexPath, &records))
        return std::nullopt;
    for (const IndexRecord &record : std::as_const(records)) {
        if (record.number == number)
            return record;
    }
    return std::nullopt;
}

// The built program started again by the user once the in-process run has ended: a child
// process on the same home, configuration and registry, on the same platform. Its prompts
// are answered from a list and logged; once its start-up is over and its window drawn it
// saves the screen (SORVELLE_SCREENSHOT_FILE). It never outlives this object.
class RestartedProgram
{
public:
    struct Prompt
    {
        QString kind, caption, text, buttons, answer;
    };

    RestartedProgram(const QString &executable, const TestEnvironment &environment,
                     const QString &platform, const QStringList &answers)
        : executable(executable), scratch(environment.root() + QStringLiteral("/restart"))
    {
        QDir().mkpath(scratch);
        QFile script(scratch + QStringLiteral("/answers"));
        if (script.open(QIODevice::WriteOnly))
            script.write(answers.join(QLatin1Char('\n')).toUtf8() + '\n');
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), environment.home());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), environment.configHome());
        env.insert(QStringLiteral("XDG_DATA_HOME"), environment.dataHome());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), environment.runtimeDir());
        env.insert(QStringLiteral("SORVELLE_REGISTRY"), environment.registryFile());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
        env.insert(QStringLiteral("SORVELLE_PROMPT_ANSWERS"), scratch + QStringLiteral("/answers"));
        env.insert(QStringLiteral("SORVELLE_PROMPT_LOG"), promptLogPath());
        env.insert(QStringLiteral("SORVELLE_SCREENSHOT_FILE"), screenshotPath());
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.setStandardInputFile(QProcess::nullDevice());
        // Should this process die before it could end the program, the program is ended as
        // at logout all the same.
        process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    }

    ~RestartedProgram()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(10000);
        }
    }

    QString screenshotPath() const { return scratch + QStringLiteral("/screen.png"); }
    QString promptLogPath() const { return scratch + QStringLiteral("/prompts.log"); }

    // Started, and up: start-up over and the screen saved; false when it ended before or
    // timeoutMs passed first.
    bool start(int timeoutMs)
    {
        // A picture or log of an earlier start would pass for this one's.
        QFile::remove(screenshotPath());
        QFile::remove(promptLogPath());
        process.start(executable, QStringList());
        if (!process.waitForStarted(10000))
            return false;
        QDeadlineTimer deadline(timeoutMs);
        while (!QFile::exists(screenshotPath())) {
            if (deadline.hasExpired() || process.state() == QProcess::NotRunning)
                return false;
            process.waitForReadyRead(100);
            captured += process.readAll();
        }
        return process.state() == QProcess::Running;
    }

    // Ended as the desktop ends it at logout (SIGTERM), which the program serves as an
    // ordinary quit; true when it exited normally with code 0 within timeoutMs.
    bool quit(int timeoutMs)
    {
        if (process.state() != QProcess::Running)
            return false;
        ::kill(pid_t(process.processId()), SIGTERM);
        const bool ended = process.waitForFinished(timeoutMs);
        captured += process.readAll();
        return ended && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    }

    QByteArray output() { return captured += process.readAll(); }

    // For a failure message: whether it still runs or how it ended, then what it printed
    // (a start that handed over to a running instance ends at once with code 0).
    QByteArray report()
    {
        const QByteArray state = process.state() != QProcess::NotRunning ? QByteArray("still running")
            : process.exitStatus() == QProcess::CrashExit ? "ended by signal " + QByteArray::number(process.exitCode())
                                                          : "ended with code " + QByteArray::number(process.exitCode());
        return "the program " + state + "; its output:\n" + output();
    }

    QList<Prompt> prompts() const
    {
        QList<Prompt> logged;
        QFile log(promptLogPath());
        if (!log.open(QIODevice::ReadOnly))
            return logged;
        for (const QString &line : QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const QStringList fields = line.split(QLatin1Char('\t'));
            if (fields.size() == 5)
                logged << Prompt{fields[0], unescapeText(fields[1]), unescapeText(fields[2]),
                                 unescapeText(fields[3]), unescapeText(fields[4])};
        }
        return logged;
    }

    // The prompts logged that no (text fragment, answer) pair of `expected` accounts for,
    // one a line; also a line when the first expected prompt never came (so a log that
    // stayed empty does not pass for a quiet start).
    QString unexpectedPrompts(const QList<QPair<QString, QString>> &expected) const
    {
        QStringList wrong;
        const QList<Prompt> logged = prompts();
        bool firstCame = false;
        for (const Prompt &prompt : logged) {
            bool fits = false;
            for (const auto &[fragment, answer] : expected)
                fits = fits || (prompt.text.contains(fragment) && prompt.answer == answer);
            firstCame = firstCame || (!expected.isEmpty() && prompt.text.contains(expected.first().first));
            if (!fits)
                wrong << prompt.kind + QLatin1String(": ") + prompt.text + QLatin1String(" -> ") + prompt.answer;
        }
        if (!expected.isEmpty() && !firstCame)
            wrong << QLatin1String("never asked: ") + expected.first().first;
        return wrong.join(QLatin1Char('\n'));
    }

private:
    QString executable;
    QString scratch;
    QProcess process;
    QByteArray captured;
};

// The user starts the built program again once the first has ended: it must come up, its
// picture is kept as <run>-<step>.png, and it is ended as at logout. Of the first-start
// questions only the default-client offer is left, asked at every start while the answer is
// No (the first run's answer, given again). The identity wizard and the account offers come
// only without an identity or an account, and any question not answered here would hold
// start-up, so that no screen would be saved. Gives what went wrong (empty when nothing
// did); `output` receives what the program printed. An account's last transfer is not kept
// between runs, so one with automatic transfers starts its first at the program's first
// tick; still running at the logout, it is asked about and aborted.
inline QString restartAndLook(const QString &executable, const TestEnvironment &environment,
                              const QString &platform, const QString &run, const QString &step,
                              QByteArray *output = nullptr)
{
    const QString abort = QStringLiteral("Abort Transfers and &Exit");
    RestartedProgram program(executable, environment, platform, {QStringLiteral("&No"), abort});
    if (!program.start(60000))
        return QString::fromUtf8(program.report());
    if (QImage(program.screenshotPath()).isNull())
        return QStringLiteral("the restarted program's picture does not load");
    keepScreenshot(run, step, program.screenshotPath());
    if (!program.quit(30000))
        return QString::fromUtf8(program.report());
    if (output)
        *output = program.output();
    return program.unexpectedPrompts(
        {{QStringLiteral("Do you want to make it your default?"), QStringLiteral("&No")},
         {QStringLiteral("There are transfers currently in progress."), abort}});
}

// The two parts of a first-start unit: the in-process run under the program's own
// application object, then, once it passed and its program ended, the restart under a
// plain one. By then the in-process program is gone, and with it its hold on the single
// instance: the built executable started then is the running program, not a second start
// handing its command line over. `platform` receives the platform the first part ran on.
template<class Run, class Restart>
int runThenRestart(int argc, char *argv[], QString &platform, const bool &programEnded)
{
    int result = 0;
    {
        Orvane app(argc, argv);
        app.setAttribute(Qt::AA_Use96Dpi, true);
        platform = QGuiApplication::platformName();
        Run test;
        result = QTest::qExec(&test, argc, argv);
    }
    if (result == 0 && programEnded) {
        int restartArgc = 1;
        QCoreApplication app(restartArgc, argv);
        Restart restart;
        result = QTest::qExec(&restart, restartArgc, argv);
    }
    return result;
}
