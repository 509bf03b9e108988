// A worker process stores 10,000 generated messages (threads, 8-bit bodies, big
// attachments, cross-posted articles) into a mail folder and two newsgroups, saves as at
// quit and exits; this process then loads the store afresh and compares everything.
#include "storefixture.h"
#include "testenvironment.h"

#include "store/group.h"
#include "store/groupindex.h"
#include "store/grouplist.h"
#include "store/messageidtable.h"
#include "store/overview.h"
#include "store/storeports.h"
#include "store/storing.h"
#include "toolkit/settings/config.h"
#include "toolkit/util/clock.h"
#include "toolkit/util/showmessage.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>

#include <ctime>
#include <unistd.h>

using namespace storefixture;

namespace {

// Its presence in the environment counts, not its value. It is read twice: before main by the
// initializer of environment, and later by the test object's constructor.
const char workerVariable[] = "SORVELLE_ROUNDTRIP_WORKER";
constexpr int messageTotal = 10000;
constexpr qint64 fixedNow = 1797314400;

// The values index placeNames and the arrays of groups and expectations, so the orders must agree.
// The check of server numbers also counts on NewsOne being 1 and NewsTwo 2.
enum Place { MailFolder = 0, NewsOne = 1, NewsTwo = 2 };
const char *const placeNames[] = {"Round trip", "comp.roundtrip.one", "comp.roundtrip.two"};

// One generated message and what the store must make of it.
struct Planned
{
    QByteArray messageId;
    QByteArray subject;
    QByteArray references; // empty for a thread root
    QByteArray headers;    // without the cross-post record
    QByteArray serverXref; // the server's Xref line of a cross-post, else empty
    QByteArray body;
    QList<int> places;
    bool read = false;
    bool flagged = false;
    bool replied = false;

    bool news() const { return !places.contains(MailFolder); }
    // The added line feed is the empty line that ends the header block; headers and serverXref
    // bring their own line ends.
    QByteArray raw() const { return headers + serverXref + "\n" + body; }
};

QByteArray base64Lines(const QByteArray &data)
{
    const QByteArray encoded = data.toBase64();
    QByteArray lines;
    for (qsizetype at = 0; at < encoded.size(); at += 76)
        lines += encoded.mid(at, 76) + '\n';
    return lines;
}

// Messages by index 1..messageTotal, the same in every process. Each kind (mail, news)
// threads in runs of four: a root, then replies naming the root and the one before.
QList<Planned> plan()
{
    QList<Planned> planned;
    planned.reserve(messageTotal);
    QByteArray threadIds[2];
    QByteArray previousIds[2];
    int kindCount[2] = {0, 0};
    for (int i = 1; i <= messageTotal; ++i) {
        // Seeded with the index alone, so the checking process draws the very bytes the worker
        // stored without anything being handed over.
        QRandomGenerator random{quint32(i)};
        Planned p;
        // Of ten messages six are mail, two go to the first newsgroup, one to the second and one
        // to both. That puts 6,000 into the folder, 3,000 into the first newsgroup and 2,000 into
        // the second.
        const int slot = i % 10;
        if (slot < 6)
            p.places = {MailFolder};
        else if (slot < 8)
            p.places = {NewsOne};
        else if (slot == 8)
            p.places = {NewsTwo};
        else
            p.places = {NewsOne, NewsTwo};
        const int kind = p.news() ? 1 : 0;
        p.messageId = "<rt" + QByteArray::number(i) + "@example.org>";
        // Counted per kind, so the threads of mail and news interleave without mixing: mail 1 to 4
        // take positions 0 to 3 and mail 5 starts anew, while news 6 to 9 form a thread of their
        // own.
        const int position = kindCount[kind]++ % 4;
        const QByteArray topic = "Topic " + QByteArray::number(i - position);
        if (position == 0) {
            p.subject = topic;
            threadIds[kind] = p.messageId;
        } else {
            p.subject = "Re: " + topic;
            // At position 1 the message before is the root itself, so it is named once; from
            // position 2 on the message before follows the root as the nearer ancestor.
            p.references = threadIds[kind];
            if (position > 1)
                p.references += ' ' + previousIds[kind];
        }
        previousIds[kind] = p.messageId;

        p.headers = "From: Poster " + QByteArray::number(i % 17) + " <p" + QByteArray::number(i % 17)
                    + "@example.org>\n"
                    "Subject: " + p.subject + "\n"
                    "Date: Mon, 13 Dec 2010 " + QByteArray::number(10 + i / 3600).rightJustified(2, '0')
                    + ":" + QByteArray::number(i / 60 % 60).rightJustified(2, '0') + ":"
                    + QByteArray::number(i % 60).rightJustified(2, '0') + " +0000\n"
                    "Message-ID: " + p.messageId + "\n";
        if (!p.references.isEmpty())
            p.headers += "References: " + p.references + "\n";
        if (p.news()) {
            p.headers += "Newsgroups: ";
            QList<QByteArray> names;
            for (int place : std::as_const(p.places))
                names.append(placeNames[place]);
            p.headers += names.join(',') + "\n";
            // The server's article numbers differ from the fetch number i, so the check can tell
            // which of them the store took. Message 9 carries 18 and 19.
            if (p.places.size() == 2)
                p.serverXref = "Xref: news.example.net comp.roundtrip.one:" + QByteArray::number(2 * i)
                               + " comp.roundtrip.two:" + QByteArray::number(2 * i + 1) + "\n";
        } else {
            p.headers += "To: reader@example.net\n";
        }

        // Tested before the 8-bit case, so a multiple of 997 gets its attachment whatever its
        // remainder by 3. Ten messages, 997 to 9970, carry 150,000 to 249,999 random bytes.
        if (i % 997 == 0) {
            QByteArray attachment(150000 + random.bounded(100000), '\0');
            for (char &c : attachment)
                c = char(random.bounded(256));
            p.headers += "MIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=\"b\"\n";
            p.body = "--b\nContent-Type: text/plain\n\nSee the attachment.\n--b\n"
                     "Content-Type: application/octet-stream\nContent-Transfer-Encoding: base64\n\n"
                     + base64Lines(attachment) + "--b--\n";
        } else if (i % 3 == 1) {
            p.headers += "Content-Type: text/plain; charset=iso-8859-1\n"
                         "Content-Transfer-Encoding: 8bit\n";
            QByteArray body;
            // The limit is drawn anew on each pass, which gives 40 to 439 bytes; both processes
            // get the same body because they make the same draws in the same order.
            for (int n = 0; n < 40 + random.bounded(400); ++n)
                body += char(0x80 + random.bounded(0x80));
            // The literal is split because "e" is a hex digit and would otherwise be taken into
            // the escape before it.
            p.body = "Gr\xfc\xdf" "e " + body + "\n";
        } else {
            p.body = "Message " + QByteArray::number(i) + " of the round trip.\n";
        }
        p.read = i % 3 == 0;
        p.flagged = i % 7 == 0;
        p.replied = i % 11 == 0;
        planned.append(p);
    }
    return planned;
}

void prepare()
{
    qputenv("TZ", "UTC");
    tzset();
    setClockForTesting([] { return fixedNow; });
    Config::resetToDefaults();
    installAccountAnswers(madeUpAccounts());
}

// Made before main, so that even the application object finds its directories in the
// test's own home. The worker inherits the variables and makes none of its own.
std::unique_ptr<TestEnvironment> environment =
    qEnvironmentVariableIsSet(workerVariable) ? nullptr : std::make_unique<TestEnvironment>();

// Stores the plan in index order and returns an exit code that tells the failed step: 2 loading, 3
// storing a message, 4 a save on the way, 5 the final save.
int runWorker()
{
    prepare();
    setMessageHandler([](QWidget *, int, const QString &text) {
        // Written straight to the error channel, since _exit() flushes no buffered stream; the
        // parent forwards that channel.
        const QByteArray line = "box " + text.toUtf8() + "\n";
        (void)::write(2, line.constData(), size_t(line.size()));
    });
    storefixture::installStoreMessageGroups();
    if (!loadGroups())
        return 2;
    Group *places[3];
    places[MailFolder] = findOrCreateGroup(placeNames[MailFolder], GroupType::Folder, nullptr, true);
    places[NewsOne] = findOrCreateGroup(placeNames[NewsOne], GroupType::Newsgroup, nullptr, true);
    places[NewsTwo] = findOrCreateGroup(placeNames[NewsTwo], GroupType::Newsgroup, nullptr, true);
    const QList<Planned> planned = plan();
    for (qsizetype n = 0; n < planned.size(); ++n) {
        const Planned &p = planned[n];
        const int i = int(n + 1);
        bool ok;
        if (p.news()) {
            // The planned marks are not handed over for an article, which is why the check expects
            // articles unread and unflagged.
            ok = storeNewsArticle(p.raw(), false, account(2), i, false, false, false);
        } else {
            FetchedMessage fetched;
            fetched.target = places[MailFolder];
            fetched.raw = p.raw();
            fetched.account = account(1);
            fetched.serverId = i;
            fetched.read = p.read;
            fetched.flagged = p.flagged;
            fetched.replied = p.replied;
            ok = storeFetchedMessage(fetched);
        }
        if (!ok)
            return 3;
        // The periodic save of the running program, without its 6-second wait.
        if (i % 2500 == 0 && !saveGroups(false))
            return 4;
    }
    return saveGroups(true) ? 0 : 5;
}

} // namespace

class TestStoreRoundTrip : public QObject
{
    Q_OBJECT

public:
    TestStoreRoundTrip()
    {
        // _exit() runs no destructors or exit handlers, so the disk holds just what the saves
        // wrote, and the worker never reaches the test function.
        if (qEnvironmentVariableIsSet(workerVariable))
            ::_exit(runWorker());
    }

private slots:
    void everythingReadsBack();
};

void TestStoreRoundTrip::everythingReadsBack()
{
    QElapsedTimer timer;
    timer.start();
    QProcess worker;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The rest of the environment is inherited, so the worker stores into the same home this
    // process loads from; this variable turns the same executable into the worker.
    env.insert(QString::fromLatin1(workerVariable), QStringLiteral("1"));
    worker.setProcessEnvironment(env);
    worker.setProcessChannelMode(QProcess::ForwardedChannels);
    worker.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(worker.waitForFinished(240000));
    // Compared before the exit code, which has no meaning after a crash.
    QCOMPARE(worker.exitStatus(), QProcess::NormalExit);
    QCOMPARE(worker.exitCode(), 0);
    qInfo("worker stored %d messages in %lld ms", messageTotal, timer.restart());

    prepare();
    QVERIFY(loadGroups());
    Group *places[3];
    for (int place = 0; place < 3; ++place) {
        places[place] = findGroup(placeNames[place],
                                  place == MailFolder ? GroupType::Folder : GroupType::Newsgroup);
        QVERIFY(places[place]);
    }

    // What each group must hold, by number in storing order.
    const QList<Planned> planned = plan();
    // The pointers stay valid because planned is const and outlives them. They also serve as keys
    // of copiesOf, and their distance from the start gives back the message index.
    QList<const Planned *> expected[3];
    QHash<const Planned *, QList<QPair<int, int>>> copiesOf; // place, number
    for (const Planned &p : planned) {
        for (int place : p.places) {
            expected[place].append(&p);
            // The size after the append is the number the store must have given. In the first
            // newsgroup messages 6, 7 and 9 become 1, 2 and 3; message 9 is also number 2 in the
            // second.
            copiesOf[&p].append({place, int(expected[place].size())});
        }
    }

    for (int place = 0; place < 3; ++place) {
        Group *group = places[place];
        const QList<const Planned *> &held = expected[place];
        int unread = 0;
        int flagged = 0;
        for (const Planned *p : held) {
            unread += (place == MailFolder && p->read) ? 0 : 1;
            flagged += (place == MailFolder && p->flagged) ? 1 : 0;
        }
        QCOMPARE(group->messageCount, int(held.size()));
        QCOMPARE(group->unreadCount, unread);
        QCOMPARE(group->flaggedCount, flagged);
        QCOMPARE(group->highestNumber, int(held.size()));
        QVERIFY(!group->hasFlag(GroupFlag::NeedsRepair));
        QCOMPARE(indexNumbers(group).size(), held.size());

        QStringList lines;
        QVERIFY(group->readOverviewLines(lines));
        QCOMPARE(lines.size(), held.size());

        for (qsizetype n = 0; n < held.size(); ++n) {
            const Planned &p = *held[n];
            const int number = int(n + 1);
            QByteArray bytes = p.raw();
            if (p.news()) {
                // The store's own Xref takes the place of the server's, and an article in a single
                // newsgroup gets one too. For message 9 it reads "Xref: orvane
                // comp.roundtrip.one:3 comp.roundtrip.two:2".
                QByteArray line = "Xref: orvane";
                for (const auto &copy : copiesOf.value(&p))
                    line += ' ' + QByteArray(placeNames[copy.first]) + ':' + QByteArray::number(copy.second);
                bytes = p.headers + line + "\n\n" + p.body;
            }
            // Fails with the group and number instead of printing the bytes, which run to hundreds
            // of kilobytes with an attachment.
            if (storedBytes(group, number) != bytes)
                QFAIL(qPrintable(QStringLiteral("%1:%2 reads back other bytes").arg(group->rawName).arg(number)));

            const IndexRecord record = recordOf(group, number);
            const bool mail = place == MailFolder;
            QCOMPARE(record.has(IndexFlag::Read), mail && p.read);
            QCOMPARE(record.has(IndexFlag::Flagged), mail && p.flagged);
            QCOMPARE(record.has(IndexFlag::Replied), mail && p.replied);
            QCOMPARE(record.has(IndexFlag::Attachments), p.body.startsWith("--b\n"));
            QCOMPARE(record.accountId, mail ? 1 : 2);
            const int i = int(&p - planned.constData()) + 1;
            // For a cross-post the number comes from the server's Xref: message 9 has 18 in the
            // first newsgroup (place 1) and 19 in the second (place 2).
            QCOMPARE(record.serverId, p.places.size() == 2 ? 2 * i + place - 1 : i);

            QString lineNumber, subject, from, messageId, references, to, newsgroups;
            parseOverviewLine(lines[n], &lineNumber, &subject, &from, &messageId, &references, &to,
                              &newsgroups, false);
            QCOMPARE(lineNumber.toInt(), number);
            QCOMPARE(subject, QString::fromLatin1(p.subject));
            QCOMPARE(messageId, QString::fromLatin1(p.messageId));
            QCOMPARE(references, QString::fromLatin1(p.references));
            QCOMPARE(from, QStringLiteral("Poster %1 <p%1@example.org>").arg(i % 17));

            const StoredCopyList copies = messageIdTable().findMessagesById(QString::fromLatin1(p.messageId));
            QVERIFY(copies.contains(StoredCopy{group->id, number}));
        }

        // Threads: each reply hangs under the nearest message it names that the group holds.
        QVERIFY(group->open(nullptr, ListDisplayMode::GroupDefault));
        QCOMPARE(group->threadOrder.size(), held.size());
        for (qsizetype n = 0; n < held.size(); ++n) {
            const Planned &p = *held[n];
            Overview *summary = group->overviews.byNumber.value(int(n + 1));
            QVERIFY(summary);
            // Splitting empty references gives one empty name, which leaves parentId empty
            // whatever the lookup answers.
            const QList<QByteArray> named = p.references.split(' ');
            QByteArray parentId;
            // Searched from the last name back, so the nearest ancestor wins. Article 9 names 6
            // and 8: the first newsgroup lacks 8 and hangs it under 6, the second holds 8.
            for (auto it = named.crbegin(); it != named.crend() && parentId.isEmpty(); ++it) {
                if (group->overviews.byId.contains(QString::fromLatin1(*it)))
                    parentId = *it;
            }
            // A reply whose named messages are all absent from the group, such as article 8 in the
            // second newsgroup, falls through both branches and is not checked for a parent.
            if (!parentId.isEmpty()) {
                QVERIFY(summary->parent);
                QCOMPARE(summary->parent->messageId, QString::fromLatin1(parentId));
            } else if (p.references.isEmpty()) {
                QVERIFY(!summary->parent);
            }
        }
        group->close();
    }
    qInfo("checked in %lld ms", timer.elapsed());
}

QTEST_MAIN(TestStoreRoundTrip)
#include "tst_storeroundtrip.moc"
