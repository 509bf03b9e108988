// Under the usual umask 022, whatever the store writes is the user's alone: every file of
// the configuration directory 0600, every directory 0700, through storing, flag changes,
// compaction, repair, emptying, the Message-ID table and the settings; and files an older
// run left wider are tightened by the next start.
#include "maintenancefixture.h"
#include "messagerecorder.h"
#include "testenvironment.h"

#include "store/grouplist.h"
#include "store/groupsfile.h"
#include "store/startupcheck_p.h"
#include "toolkit/settings/config.h"
#include "toolkit/settings/configdirectory.h"

#include <QDirIterator>
#include <QFile>
#include <QTest>

#include <sys/stat.h>

using namespace maintenancefixture;
using namespace storefixture;

namespace {

// The entries under the configuration directory whose modes are not 0600 for a file or
// 0700 for a directory, with the mode found.
QStringList wideEntries()
{
    QStringList wide;
    const QString root = configDirectory();
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat info;
        // lstat judges a link itself and not its target; an entry that cannot be examined is left
        // out.
        if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
            continue;
        const mode_t expected = S_ISDIR(info.st_mode) ? 0700 : 0600;
        // The mask takes in the setuid, setgid and sticky bits as well. An Index at 0644 in group
        // 3 is listed as "/Groups/3/Index 644".
        if ((info.st_mode & 07777) != expected)
            wide << QStringLiteral("%1 %2").arg(path.mid(root.size())).arg(info.st_mode & 07777, 0, 8);
    }
    return wide;
}

} // namespace

// The tests share one configuration directory and depend on their order:
// widerFilesAreTightenedAtStart() needs the Private group that everyFileIsPrivate() leaves behind.
class TestFileModes : public QObject
{
    Q_OBJECT

private slots:
    // The umask comes before anything is written. Under a stricter one, such as 077, a file
    // created with mode 0666 would look private by luck; under 022 it comes out as 0644 and is
    // caught.
    void initTestCase()
    {
        ::umask(022);
        storefixture::startTestProcess(environment, messages);
        storefixture::installStoreMessageGroups();
    }
    void everyFileIsPrivate();
    void widerFilesAreTightenedAtStart();

private:
    std::unique_ptr<TestEnvironment> environment;
    // Declared last, so it is destroyed before the environment.
    std::unique_ptr<MessageRecorder> messages;
};

void TestFileModes::everyFileIsPrivate()
{
    installClock();
    Config::resetToDefaults();
    Config::setInt(ConfigKey::FetchConcurrency, 3);
    QVERIFY(Config::write(true));
    QVERIFY(Config::read(false));
    QVERIFY(loadGroupsAtStart());
    auto *group = new Group(QStringLiteral("Private"), GroupType::Folder);
    for (int i = 1; i <= 6; ++i) {
        const QByteArray body = i % 2 ? compressible(40) : incompressible(900, quint32(i));
        // The days back run 1, 2, 0, 1, 2, 0, so messages 1 and 4 share a bin, and deleting 4
        // leaves a dead entry there before compact() runs.
        QCOMPARE(storeOn(group, i % 3, mail("<p" + QByteArray::number(i) + "@x>", "P", body)), i);
    }
    QVERIFY(group->setRead(2, true));
    QVERIFY(group->setLocked(3, true));
    QVERIFY(group->deleteMessage(4, false, true, true));
    QVERIFY(saveGroups(true));
    QVERIFY(group->compact());
    QVERIFY(group->repair(true, false));
    QVERIFY(messageIdTable().ensureLoaded());
    QVERIFY(messageIdTable().saveIdIndex(true));
    auto *emptied = new Group(QStringLiteral("Emptied"), GroupType::Folder);
    QCOMPARE(storeOn(emptied, 0, mail("<e@x>", "E")), 1);
    QVERIFY(saveGroups(true));
    QVERIFY(emptied->clear(false));
    QVERIFY(readGroupsFile(false));
    QVERIFY(saveGroups(true));
    // Checked once at the end, so a temporary file left behind by an earlier step counts too.
    QCOMPARE(wideEntries(), QStringList());
}

void TestFileModes::widerFilesAreTightenedAtStart()
{
    const QString index = configDirectory() + QStringLiteral("/Groups/%1/Index")
                                                   .arg(findGroup(QStringLiteral("Private"), GroupType::Folder)->id);
    QVERIFY(QFile::exists(index));
    QVERIFY(::chmod(QFile::encodeName(index).constData(), 0644) == 0);
    QVERIFY(::chmod(QFile::encodeName(QFileInfo(index).absolutePath()).constData(), 0755) == 0);
    // Makes sure wideEntries() sees the change; otherwise the last comparison would prove nothing.
    QVERIFY(!wideEntries().isEmpty());
    // The groups and index slots in memory go first, so the start works from the files as a new
    // process would.
    deleteAllGroups();
    indexDropAllSlotsForTesting();
    QVERIFY(loadGroupsAtStart());
    QCOMPARE(wideEntries(), QStringList());
}

QTEST_MAIN(TestFileModes)
#include "tst_filemodes.moc"
