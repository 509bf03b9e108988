/*
 * Runs a MessageViewer's commands on messages stored in a Group and checks what they leave behind:
 * index flags, message counts, a saved file, reported texts or the mode of a compose window. Tests
 * store a raw message through store(), open it in a viewer by its number and then call the
 * command. ScriptedPrompts answers and records the questions, and compose requests land in a
 * recording fake, so no test waits for a user. The folder, the settings and the compose recorder
 * are shared members; init() renews them before each data row, so no row sees the results of
 * another.
 */
#include "../store/groupfixture.h"
#include "messagerecorder.h"
#include "scriptedprompts.h"
#include "testenvironment.h"
#include "installedport.h"
#include "../message/messagefileportfakes.h"
#include "viewerportfakes.h"
#include "viewertestrun.h"

#include "message/messagefileports.h"
#include "store/group.h"
#include "store/groupindex.h"
#include "store/grouplist.h"
#include "store/grouptypes.h"
#include "store/indexrecord.h"
#include "toolkit/util/clock.h"
#include "viewer/messageviewer.h"

#include <QFile>
#include <QTest>

#include <ctime>
#include <memory>

// Qt Test runs the private slots: initTestCase() once, init() and cleanup() around each test
// function and each of its data rows. A slot ending in _data supplies the rows for the slot of the
// same name.
class TestViewerCommands : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestEnvironment> environment;
    std::unique_ptr<MessageRecorder> recorder;
    // Assigned anew in init(), so a pointer or message number from one data row means nothing in
    // the next.
    Group *folder = nullptr;
    RecordingComposeWindows compose;
    // Declared after compose because members are destroyed in reverse order: the installation ends
    // while the fake it refers to still exists.
    InstalledPort<ComposeWindows> composeInstalled{composeWindows(), compose};
    // No identities unless a test installs its own over these.
    FakeMessageIdentities noIdentities;

    // Returns the number the folder gave the message, which openMessage(), indexRecord() and
    // hasMessage() need. The folder is opened after storing, so the opening already takes in the
    // new message.
    int store(const QByteArray &raw)
    {
        Message message(raw);
        const int number = folder->storeMessage(message, 0);
        folder->open(nullptr, ListDisplayMode::EveryMessage);
        return number;
    }

    // The user's own address is "me@example.net".
    class OwnIdentity final : public FakeMessageIdentities
    {
    public:
        Identity *identityForAddresses(const QString &list) override
        {
            // Only the pointer being non-null carries meaning. There is no Identity behind it, so
            // code run under this fake must not read through it.
            static int standIn = 0;
            return list.contains(QLatin1String("me@example.net")) ? reinterpret_cast<Identity *>(&standIn)
                                                                 : nullptr;
        }
    };

private slots:
    void initTestCase()
    {
        startViewerTestRun(environment, recorder);
    }

    // The store is emptied before the new folder is made, not after. Assigning to compose clears
    // its record but keeps the object at the same address, so the installed port stays valid.
    void init()
    {
        groupfixture::resetStore();
        Config::resetToDefaults();
        folder = new Group(QStringLiteral("Folder"), GroupType::Folder);
        compose = RecordingComposeWindows();
    }

    void cleanup()
    {
        groupfixture::resetStore();
    }

    void supersede_data()
    {
        QTest::addColumn<QByteArray>("raw");
        QTest::addColumn<QString>("report"); // empty: a compose window in mode 22
        // The sender is the user here, so the refusal can only come from the absent Newsgroups
        // header.
        QTest::newRow("mail") << QByteArray("From: me@example.net\nSubject: s\n\nx\n")
                              << "You may only supersede news postings";
        QTest::newRow("someone else's posting")
            << QByteArray("From: other@example.org\nNewsgroups: a.b\nSubject: s\n\nx\n")
            << "You may only supersede your own messages";
        QTest::newRow("own posting") << QByteArray("From: Me <me@example.net>\nNewsgroups: a.b\nSubject: s\n\nx\n")
                                     << "";
        // The From address is someone else's; the user's address in Approved alone is enough to
        // allow superseding.
        QTest::newRow("approved by me")
            << QByteArray("From: other@example.org\nApproved: me@example.net (Moderator)\nNewsgroups: a.b\n\nx\n")
            << "";
    }

    void supersede()
    {
        QFETCH(QByteArray, raw);
        QFETCH(QString, report);
        OwnIdentity own;
        ScriptedPrompts prompts;
        MessageViewer viewer(nullptr, true, nullptr);
        viewer.openMessage(folder, store(raw), false, nullptr, false, true, false);
        viewer.supersede();
        QCOMPARE(prompts.messages(), report.isEmpty() ? QStringList() : QStringList{report});
        // init() left the mode at 0, so 0 after a refusal shows that no compose window was asked
        // for.
        QCOMPARE(compose.mode, report.isEmpty() ? 22 : 0);
    }

    void cancelRefusals_data()
    {
        QTest::addColumn<QByteArray>("raw");
        QTest::addColumn<int>("button"); // 0: no confirmation expected
        QTest::addColumn<QString>("report");
        QTest::newRow("mail") << QByteArray("From: me@example.net\n\nx\n") << 0
                              << "You may only cancel news postings";
        QTest::newRow("not mine") << QByteArray("From: a@example.org\nNewsgroups: a.b\n\nx\n") << 0
                                  << "You may only cancel your own messages";
        // Button 2 turns the confirmation down, which ends the command without a report. Button 1
        // in the next row accepts it, and the command gets as far as looking for the outbox.
        QTest::newRow("declined") << QByteArray("From: me@example.net\nNewsgroups: a.b\n\nx\n") << 2 << "";
        QTest::newRow("no outbox") << QByteArray("From: me@example.net\nNewsgroups: a.b\n\nx\n") << 1
                                   << "Unable to find outbox";
    }

    void cancelRefusals()
    {
        QFETCH(QByteArray, raw);
        QFETCH(int, button);
        QFETCH(QString, report);
        OwnIdentity own;
        ScriptedPrompts prompts;
        // An answer is queued only where a confirmation is expected, so the refusals must come
        // before any question.
        if (button)
            prompts.button(button);
        MessageViewer viewer(nullptr, true, nullptr);
        viewer.openMessage(folder, store(raw), false, nullptr, false, true, false);
        viewer.cancelMessage();
        // Nothing pending means the queued answer was used up, which proves that the confirmation
        // was asked.
        QCOMPARE(prompts.pending(), 0);
        QCOMPARE(prompts.messages(), report.isEmpty() ? QStringList() : QStringList{report});
    }

    void toggles()
    {
        const int n = store("From: a@example.org\nSubject: s\n\nx\n");
        MessageViewer viewer(nullptr, true, nullptr);
        viewer.openMessage(folder, n, false, nullptr, false, true, false);
        // Opening the message has already marked it read, so the first toggleRead() below clears
        // the flag.
        QVERIFY(indexRecord(folder, n)->flags & IndexFlag::Read);
        viewer.toggleRead();
        QVERIFY(!(indexRecord(folder, n)->flags & IndexFlag::Read));
        viewer.toggleFlagged();
        QVERIFY(indexRecord(folder, n)->flags & IndexFlag::Flagged);
        viewer.setFlagged(false);
        QVERIFY(!(indexRecord(folder, n)->flags & IndexFlag::Flagged));
    }

    void copyAndMove_data()
    {
        // A copy and a move both leave one message in the target; only sourceKeeps tells them
        // apart.
        QTest::addColumn<bool>("move");
        QTest::addColumn<bool>("locked");
        QTest::addColumn<int>("targetCount");
        QTest::addColumn<bool>("sourceKeeps");
        QTest::newRow("copy") << false << false << 1 << true;
        QTest::newRow("move") << true << false << 1 << false;
        QTest::newRow("locked move refused") << true << true << 0 << true;
    }

    void copyAndMove()
    {
        QFETCH(bool, move);
        QFETCH(bool, locked);
        QFETCH(int, targetCount);
        QFETCH(bool, sourceKeeps);
        Group *target = new Group(QStringLiteral("Target"), GroupType::Folder);
        const int n = store("From: a@example.org\nSubject: s\n\nx\n");
        MessageViewer viewer(nullptr, true, nullptr);
        viewer.openMessage(folder, n, false, nullptr, false, true, false);
        if (locked)
            viewer.setLocked(true);
        ScriptedPrompts prompts;
        viewer.copyMessage(target, move);
        QCOMPARE(target->messageCount, targetCount);
        QCOMPARE(folder->hasMessage(n), sourceKeeps);
        // Exact in both directions: the refused move reports once, and a copy or move that
        // succeeds stays silent. The cast gives QCOMPARE two values of one type.
        QCOMPARE(prompts.messages().size(), qsizetype(locked ? 1 : 0));
    }

    void dealtWith()
    {
        const int n = store("From: a@example.org\nSubject: s\n\nx\n");
        MessageViewer viewer(nullptr, true, nullptr);
        viewer.openMessage(folder, n, false, nullptr, false, true, false);
        viewer.setDealtWith(true);
        QVERIFY(indexRecord(folder, n)->flags & IndexFlag::DealtWith);
        viewer.setDealtWith(false);
        QVERIFY(!(indexRecord(folder, n)->flags & IndexFlag::DealtWith));
    }

    void saveMessageAs_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<bool>("whole");
        QTest::newRow("mail file") << "Mail Files (*.eml)" << true;
        QTest::newRow("text file") << "Text Files (*.txt)" << false;
    }

    // The filter picked in the file prompt decides the content: the mail filter saves headers and
    // body, the text filter a file that does not start with the From line.
    void saveMessageAs()
    {
        QFETCH(QString, filter);
        QFETCH(bool, whole);
        const QByteArray raw = "From: a@example.org\nSubject: Tea/cake?\n\nBody line\n";
        MessageViewer viewer(nullptr, true, nullptr);
        viewer.openMessage(folder, store(raw), false, nullptr, false, true, false);
        ScriptedPrompts prompts;
        const QString target = environment->root() + (whole ? QStringLiteral("/saved.eml") : QStringLiteral("/saved.txt"));
        prompts.file(PromptKind::SaveFile, target, filter);
        // The result is the length of the raw message in both rows, even though the text file
        // begins differently.
        QCOMPARE(viewer.saveMessageAs(), int(raw.size()));
        const PromptRequest request = prompts.requests(PromptKind::SaveFile).first();
        QCOMPARE(request.caption, QStringLiteral("Save Message"));
        // The proposed name comes from the subject with characters unfit for a file name replaced:
        // "Tea/cake?" gives "Tea-cake#".
        QVERIFY(request.startPath.endsWith(QStringLiteral("/Tea-cake#")));
        QFile file(target);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray saved = file.readAll();
        QCOMPARE(saved.startsWith("From: a@example.org"), whole);
        QVERIFY(saved.contains("Body line"));
    }

    void rewrapUsesReadWidth()
    {
        // With width 10, "aaa bbb" (7) fits but "aaa bbb ccc" (11) does not, so the line breaks
        // before "ccc".
        Config::setInt(ConfigKey::ReadWrapWidth, 10);
        MessageViewer viewer(nullptr, true, nullptr);
        viewer.openMessage(folder, store("From: a@example.org\n\naaa bbb ccc ddd\n\n"), false, nullptr,
                           false, true, false);
        // A cursor made from a document stands at its start, which puts the rewrap on the first
        // paragraph.
        viewer.browser->setTextCursor(QTextCursor(viewer.browser->document()));
        viewer.rewrap();
        QVERIFY(viewer.browser->toPlainText().startsWith(QStringLiteral("aaa bbb\nccc ddd\n")));
    }

    void colouringFollowsTheSetting()
    {
        Config::setBool(ConfigKey::ReadUseColouring, false);
        MessageViewer viewer(nullptr, true, nullptr);
        viewer.openMessage(folder, store("From: a@example.org\n\n> quoted\n"), false, nullptr, false,
                           true, false);
        // A syntax highlighter keeps its colours in the block's layout, not in the document's own
        // character formats, so this is where colouring of the quoted first line would show.
        QVERIFY(viewer.browser->document()->begin().layout()->formats().isEmpty());
    }
};

QTEST_MAIN(TestViewerCommands)
#include "tst_viewercommands.moc"
