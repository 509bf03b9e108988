/*
 * Exercises the entry points through which folder lists, the viewer, filters and mailto links open
 * compose windows. Each test calls one of them, fetches the resulting window with only(), and
 * compares its mode, fields and attachments with what the source message or link should give.
 * init() stores one message afresh, and its group and number are what the replies and forwards
 * refer to. Windows meant for the user must be visible, while the filter forward uses a hidden one
 * that queues its message and disappears in the next turn of the event loop.
 */
#include "composefixture.h"
#include "scriptedprompts.h"
#include "testfiles.h"

#include "compose/composeregistration.h"
#include "compose/sendattachment_p.h"
#include "filters/filterports.h"
#include "folders/folderports.h"
#include "viewer/messageedit.h"
#include "viewer/viewerports.h"

#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

using namespace composefixture;

namespace {

const QByteArray original = "From: Ann <ann@example.net>\nTo: me@example.org\nSubject: Plans\n"
                            "Message-ID: <p@example.net>\n\nSee you at noon.\n";

// Joins name and type, as in "Plans.eml|message/rfc822", so that one list comparison checks names,
// types and order together.
QStringList attachmentNames(SendWindow *w)
{
    QStringList names;
    for (SendAttachmentItem *item : w->attachmentItems())
        names << item->name() + QLatin1Char('|') + item->mimeType();
    return names;
}

} // namespace

class TestOpeners : public QObject
{
    Q_OBJECT

private:
    Group *letters = nullptr;
    int stored = 0;

    // Gives null for several windows as well as for none, so an opener that makes one too many
    // also fails. Callers check the result before using it.
    SendWindow *only()
    {
        return SendWindow::openWindows().size() == 1 ? SendWindow::openWindows().first() : nullptr;
    }

private slots:
    void initTestCase()
    {
        startProcess();
    }

    void init()
    {
        resetAll();
        identity(QStringLiteral("Me"), QStringLiteral("me@example.org"), 1, IdentityFlag::Primary);
        account(AccountType::SMTP, 1, 1);
        letters = folder(QStringLiteral("Letters"));
        stored = store(letters, original);
    }

    void cleanup()
    {
        qDeleteAll(QList<SendWindow *>(SendWindow::openWindows()));
        // Objects released with deleteLater() wait for an event loop. Flushing them here keeps
        // them from lingering into the next test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // A reply takes its To from the original's From, both kinds of forward leave To empty, and a
    // resend keeps the original To and adds no prefix to the subject.
    void listCommands_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("finalMode");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("to");
        QTest::newRow("reply") << 7 << 7 << "Re: Plans" << "Ann <ann@example.net>";
        QTest::newRow("forward") << 11 << 11 << "Fw: Plans" << "";
        QTest::newRow("forward as attachment") << 12 << 12 << "Fw: Plans" << "";
        QTest::newRow("resend") << 13 << 13 << "Plans" << "me@example.org";
    }

    void listCommands()
    {
        QFETCH(int, mode);
        QFETCH(int, finalMode);
        QFETCH(QString, subject);
        QFETCH(QString, to);
        // A single message is passed as group and number with an empty list.
        // severalForwardedAsAttachments() does the reverse.
        composeWindowsForLists().compose(mode, letters, stored, nullptr, {}, nullptr);
        SendWindow *w = only();
        QVERIFY(w);
        QVERIFY(w->isVisible());
        QCOMPARE(int(w->mode()), finalMode);
        QCOMPARE(w->headers().subject, subject);
        QCOMPARE(w->recipients().to, to);
        QCOMPARE(w->sourceGroup(), letters);
        // Fields filled in by the opener don't count as changes made by the user.
        QVERIFY(!w->hasUnsavedChanges());
    }

    void severalForwardedAsAttachments()
    {
        const int second = store(letters, "From: b@example.net\nSubject: Other\n\nText\n");
        composeWindowsForLists().compose(1, nullptr, 0, nullptr, {{letters, stored}, {letters, second}}, nullptr);
        SendWindow *w = only();
        QVERIFY(w);
        QCOMPARE(int(w->mode()), 1);
        QCOMPARE(attachmentNames(w), (QStringList{"Plans.eml|message/rfc822", "Other.eml|message/rfc822"}));
        // The message was stored with bare "\n", but the attachment holds it with CRLF line ends.
        QVERIFY(w->attachmentItems().first()->attachment->data()->contains("\r\nSee you at noon.\r\n"));
        QVERIFY(!w->hasUnsavedChanges());
    }

    void reeditOpensTheStoredMessage()
    {
        const int draft = store(
            groupStore().drafts(),
            "From: Me <me@example.org>\nTo: b@example.net\nSubject: Unfinished\n\nDraft\n");
        composeWindowsForLists().reeditMessage(groupStore().drafts(), draft);
        SendWindow *w = only();
        QVERIFY(w && w->isVisible());
        QCOMPARE(int(w->mode()), 13);
        // The window must remember which draft it came from, by the number the store returned.
        QCOMPARE(w->drafts().number(), draft);
        QCOMPARE(w->headers().subject, QStringLiteral("Unfinished"));
    }

    void viewerReplyQuotesTheSelection()
    {
        // Group and number go into the message so that the window can report them as its source.
        Message shown(letters->messageData(stored), letters, stored);
        composeWindowsForViewer().composeFromMessage(shown, 8, QStringLiteral("at noon"), nullptr);
        SendWindow *w = only();
        QVERIFY(w && w->isVisible());
        QCOMPARE(int(w->mode()), 8);
        // Only the selection is quoted: "See you" stands on the same line of the original and must
        // still be left out.
        QVERIFY(w->initialBody().contains(QLatin1String("> at noon")));
        QVERIFY(!w->initialBody().contains(QLatin1String("See you")));
        QCOMPARE(w->sourceGroup(), letters);
        QCOMPARE(w->sourceNumber(), stored);
    }

    void viewerForwardsAttachments()
    {
        // Names and types come in one list and the contents in another, in the same order: "a.pdf"
        // goes with "%PDF".
        composeWindowsForViewer().forwardAttachments(
            {{QStringLiteral("a.pdf"), QStringLiteral("application/pdf")},
             {QStringLiteral("b.txt"), QStringLiteral("text/plain")}},
            {QByteArray("%PDF"), QByteArray("text")}, nullptr);
        SendWindow *w = only();
        QVERIFY(w && w->isVisible());
        QCOMPARE(int(w->mode()), 1);
        QCOMPARE(attachmentNames(w), (QStringList{"a.pdf|application/pdf", "b.txt|text/plain"}));
        QVERIFY(!w->hasUnsavedChanges());
    }

    void mailtoLinkWithCommandLineFiles()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("report.txt"));
        putFile(file, "figures");
        // The link's own attach parameter must have no effect. The file passed separately is the
        // only attachment expected below.
        composeMailTo(QStringLiteral("mailto:bob@example.net?subject=Report&attach=/etc/hostname"),
                      {file});
        SendWindow *w = only();
        QVERIFY(w && w->isVisible());
        QCOMPARE(int(w->mode()), 17);
        QCOMPARE(w->recipients().to, QStringLiteral("bob@example.net"));
        QCOMPARE(w->headers().subject, QStringLiteral("Report"));
        QCOMPARE(attachmentNames(w), QStringList(QStringLiteral("report.txt|text/plain")));
        QVERIFY(!w->hasUnsavedChanges());
    }

    // Both forms must end up as the same plain address in To, and the scheme is recognised in
    // capitals too.
    void listSubscription_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("a bare address") << "list-request@lists.example";
        QTest::newRow("a mailto URL") << "MAILTO:list-request@lists.example";
    }

    void listSubscription()
    {
        QFETCH(QString, text);
        composeWindowsForFilters().composeMailTo(text);
        SendWindow *w = only();
        QVERIFY(w && w->isVisible());
        QCOMPARE(int(w->mode()), 17);
        QCOMPARE(w->recipients().to, QStringLiteral("list-request@lists.example"));
    }

    void filterForwardsWithoutAWindow()
    {
        ScriptedPrompts prompts;
        composeWindowsForFilters().sendComposed(FilterComposeMode::Forward, Message(original),
                                                QStringLiteral("archive@example.com"));
        // Right after the call the window still exists but is hidden, as the work finishes only
        // once the event loop runs.
        QVERIFY(SendWindow::openWindows().size() == 1 && !SendWindow::openWindows().first()->isVisible());
        // The zero timer ends this loop after the events already waiting have had their turn,
        // which is enough for the message to be queued and the window to go.
        QEventLoop turn;
        QTimer::singleShot(0, &turn, &QEventLoop::quit);
        turn.exec();
        QVERIFY(SendWindow::openWindows().isEmpty());
        // A filter runs without the user, so no dialog may appear.
        QVERIFY(prompts.requests().isEmpty());
        const QList<QByteArray> queued = messagesOf(groupStore().outbox());
        QCOMPARE(queued.size(), qsizetype(1));
        // The queued copy is addressed to the filter's target, not to the original's To.
        QCOMPARE(headerValue(queued.first(), QStringLiteral("X-ORVANE-RCPT-TO")), QStringLiteral("archive@example.com"));
    }
};

QTEST_MAIN(TestOpeners)
#include "tst_openers.moc"
