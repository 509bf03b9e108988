/*
 * Checks how a compose window keeps its text in the drafts group: by timer, by hand, and until the
 * message is sent. init() sets up the store, accounts and settings for each test. A test then
 * opens a window, sets off a save through a slot or the timer, and reads the result back with
 * messagesOf() and numbersOf(). closeWith() tells whether the window really went away.
 * ScriptedPrompts answers in place of a user, so an answer has to be queued before the call that
 * asks for it.
 */
#include "composefixture.h"
#include "scriptedprompts.h"

#include "viewer/messageedit.h"

#include <QTimer>

using namespace composefixture;

class TestDrafts : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ScriptedPrompts> prompts;

    SendWindow *typed(int mode = 1)
    {
        SendWindow *w = window(mode);
        w->recipients().to = QStringLiteral("bob@example.net");
        w->headers().subject = QStringLiteral("Later");
        // Carries the values assigned above into the header widgets, so it has to follow the
        // assignments.
        w->loadHeaderFields();
        w->bodyEditor()->insertPlainText(QStringLiteral("Half a thought"));
        return w;
    }

    // Closes the window answering the close question with the button given (0: none asked).
    bool closeWith(SendWindow *w, int button)
    {
        if (button)
            prompts->button(button);
        // QPointer turns null once the window is destroyed. No event loop runs between close() and
        // the check, so deferred deletes are delivered by hand; otherwise a window waiting for its
        // delete would look like one that refused to close.
        QPointer<SendWindow> guard(w);
        w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return guard.isNull();
    }

private slots:
    void initTestCase() { startProcess(); }

    void init()
    {
        resetAll();
        identity(QStringLiteral("Me"), QStringLiteral("me@example.org"), 1, IdentityFlag::Primary);
        account(AccountType::SMTP, 1, 1);
        account(AccountType::News, 2, 1);
        folder(QStringLiteral("alt.test"), GroupType::Newsgroup);
        Config::setBool(ConfigKey::RequireAllNewsgroups, false);
        prompts = std::make_unique<ScriptedPrompts>();
    }

    void cleanup()
    {
        QCOMPARE(prompts->pending(), 0);
        prompts.reset();
        // Works on a copy of the list, so a window's destructor may change the open windows
        // without upsetting the loop.
        qDeleteAll(QList<SendWindow *>(SendWindow::openWindows()));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void timerFollowsTheSetting_data()
    {
        QTest::addColumn<int>("seconds");
        QTest::newRow("off") << 0;
        QTest::newRow("every second") << 1;
        QTest::newRow("the default minute") << 60;
    }

    void timerFollowsTheSetting()
    {
        QFETCH(int, seconds);
        Config::setInt(ConfigKey::SendAutoSaveInterval, seconds);
        SendWindow *w = window(1);
        QCOMPARE(w->drafts().autoSaveTimer() != nullptr, seconds != 0);
        if (w->drafts().autoSaveTimer()) {
            QVERIFY(w->drafts().autoSaveTimer()->isActive());
            // The setting is in seconds and QTimer counts in milliseconds: 60 has to give 60000.
            QCOMPARE(w->drafts().autoSaveTimer()->interval(), seconds * 1000);
        }
    }

    void autosavesReplaceEachOther()
    {
        Config::setInt(ConfigKey::SendAutoSaveInterval, 1);
        SendWindow *w = typed();
        // The timer itself, three times.
        for (int i = 0; i < 3; ++i) {
            // Each save gives the draft a new number, so a changed number is the sign that the
            // timer has fired and stored. After three rounds just the last number may be left in
            // the group.
            const int before = w->drafts().number();
            QVERIFY(QTest::qWaitFor([&] { return w->drafts().number() != before; }, 5000));
        }
        const QList<QByteArray> drafts = messagesOf(groupStore().drafts());
        QCOMPARE(drafts.size(), qsizetype(1));
        QCOMPARE(numbersOf(groupStore().drafts()), QList<int>{w->drafts().number()});
        QVERIFY(drafts.first().endsWith("Half a thought\n"));
        QVERIFY(prompts->requests().isEmpty());
        QVERIFY(w->hasUnsavedChanges());
        // Closing still asks; resuming keeps everything.
        QVERIFY(!closeWith(w, 2));
        QCOMPARE(messagesOf(groupStore().drafts()).size(), qsizetype(1));
        // Button 1 closes the window and takes the autosaved draft with it. A draft saved through
        // slotDefer() stays, as the next test shows.
        QVERIFY(closeWith(w, 1));
        QVERIFY(messagesOf(groupStore().drafts()).isEmpty());
    }

    void savedDraftOutlivesTheWindow()
    {
        SendWindow *w = typed();
        w->slotTimeout();
        // Saving by hand after an autosave replaces that draft, so the count below is one, not
        // two. It also clears the unsaved state, which is why closing asks nothing.
        w->slotDefer();
        QVERIFY(w->drafts().keeps());
        QVERIFY(!w->hasUnsavedChanges());
        QCOMPARE(messagesOf(groupStore().drafts()).size(), qsizetype(1));
        QVERIFY(closeWith(w, 0));
        QCOMPARE(messagesOf(groupStore().drafts()).size(), qsizetype(1));
        QCOMPARE(headerValue(messagesOf(groupStore().drafts()).first(), QStringLiteral("Subject")),
                 QStringLiteral("Later"));
    }

    void intervalSetToZeroStopsTheTimer()
    {
        Config::setInt(ConfigKey::SendAutoSaveInterval, 1);
        SendWindow *w = typed();
        Config::setInt(ConfigKey::SendAutoSaveInterval, 0);
        // The timer exists because the interval was 1 when the window opened. The slot still saves
        // this once, then finds the interval at 0 and stops the timer.
        w->slotTimeout();
        QCOMPARE(messagesOf(groupStore().drafts()).size(), qsizetype(1));
        QVERIFY(!w->drafts().autoSaveTimer()->isActive());
    }

    void draftFailures_data()
    {
        QTest::addColumn<bool>("autosave");
        QTest::addColumn<QStringList>("reports");
        QTest::newRow("saved by hand") << false << QStringList("Unable to locate drafts folder");
        QTest::newRow("autosave") << true << QStringList();
    }

    void draftFailures()
    {
        QFETCH(bool, autosave);
        QFETCH(QStringList, reports);
        SendWindow *w = typed();
        Group *drafts = groupStore().drafts();
        groupStore().setDrafts(nullptr);
        w->saveDraft(autosave);
        // Put back before the checks, because a failing QCOMPARE returns from the function at once
        // and would leave the store without its drafts group.
        groupStore().setDrafts(drafts);
        QCOMPARE(prompts->messages(), reports);
        QVERIFY(w->hasUnsavedChanges());
        QCOMPARE(w->drafts().number(), 0);
    }

    void autosaveNeverAsks()
    {
        SendWindow *w = typed();
        // MIB 4 is ISO 8859-1, which has no euro sign, so the text inserted next does not fit the
        // chosen charset. The autosave must store it without a question and leave the choice as it
        // was.
        w->options().charsetMib = 4;
        w->bodyEditor()->insertPlainText(QStringLiteral("5 \u20ac\n"));
        w->slotTimeout();
        QVERIFY(prompts->requests().isEmpty());
        QCOMPARE(w->options().charsetMib, 4);
        QCOMPARE(messagesOf(groupStore().drafts()).size(), qsizetype(1));
    }

    // The line goes into each sent copy once, however often the draft was saved and opened.
    void postedAndMailedOnceThroughDrafts()
    {
        SendWindow *w = window(6);
        w->recipients().newsgroups = QStringLiteral("alt.test");
        w->recipients().cc = QStringLiteral("carl@example.com");
        w->headers().subject = QStringLiteral("Both ways");
        w->loadHeaderFields();
        w->bodyEditor()->insertPlainText(QStringLiteral("Text\n"));
        w->slotDefer();
        QVERIFY(closeWith(w, 0));
        for (int round = 0; round < 2; ++round) {
            // The number is looked up anew in each round, since the saves of the round before
            // replaced the draft. The window is opened with mode 16 but reports 15 afterwards.
            SendWindow *again = window(16, nullptr, groupStore().drafts(),
                                       numbersOf(groupStore().drafts()).value(0));
            QCOMPARE(int(again->mode()), 15);
            again->bodyEditor()->insertPlainText(QStringLiteral("more "));
            again->slotDefer();
            again->slotDefer();
            QVERIFY(closeWith(again, 0));
            QCOMPARE(messagesOf(groupStore().drafts()).size(), qsizetype(1));
            QVERIFY(!messagesOf(groupStore().drafts()).first().contains("[Posted and mailed]"));
        }
        SendWindow *last = window(16, nullptr, groupStore().drafts(),
                                  numbersOf(groupStore().drafts()).value(0));
        QPointer<SendWindow> guard(last);
        last->slotSend();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(guard.isNull());
        const QList<QByteArray> copies = messagesOf(groupStore().outbox());
        // One copy is the article and one the mail to the Cc address. The marker line is added on
        // sending, which is why the drafts above must not hold it yet.
        QCOMPARE(copies.size(), qsizetype(2));
        for (const QByteArray &copy : copies)
            QCOMPARE(copy.count("[Posted and mailed]"), qsizetype(1));
        QVERIFY(messagesOf(groupStore().drafts()).isEmpty());
    }
};

QTEST_MAIN(TestDrafts)
#include "tst_drafts.moc"
