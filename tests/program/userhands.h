#pragma once

// What the whole-program runs use to act as a user: prompts answered by their text, modal
// windows worked through in order, waits on the program's own state and screenshots.

#include "accounts/account.h"
#include "accounts/accountlist.h"
#include "compose/identitywizard.h"
#include "toolkit/promptservice.h"
#include "transfer/fetcher.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWizard>

#include <functional>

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
    for (Account *account : accountList) {
        if (account->runningTransfers > 0)
            return false;
    }
    return Fetcher::busyCount() == 0;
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
