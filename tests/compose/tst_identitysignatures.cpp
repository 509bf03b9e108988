/*
 * Checks how an identity keeps its signatures and taglines as files in the configuration folder.
 * Each signature is a file of its own under Signatures, and the taglines share one file beside
 * that folder. init makes a single identity with id 4, which is the 4 in the paths below. Most
 * tests go through the identity's own methods and then look at the bytes on disk or at the
 * collected reports, since a missing file has to stay silent while one that can't be opened has to
 * warn.
 */
#include "identityfixture.h"

#include <QTest>

#include <cstdlib>

using namespace identityfixture;

namespace {

// The folder is chosen by the id alone; the identity's name plays no part in it.
QString signatureDir(int id)
{
    return configFile(QStringLiteral("Identities/%1/Signatures").arg(id));
}

} // namespace

class TestIdentitySignatures : public QObject
{
    Q_OBJECT

    Identity *identity = nullptr;

private slots:
    void initTestCase() { startTestProcess(); }

    void init()
    {
        cleanSlate();
        identity = makeIdentity(QStringLiteral("Jane"), QStringLiteral("jane@x.org"), 4);
    }

    void readBack_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QString>("read");
        // Reading adds a final LF where there is none and leaves an existing one single, so the
        // text can be appended to without a check.
        QTest::newRow("no final LF") << QByteArray("Jane\n--\nx.org") << "Jane\n--\nx.org\n";
        QTest::newRow("final LF") << QByteArray("Jane\n") << "Jane\n";
        QTest::newRow("CR LF") << QByteArray("Jane\r\nDoe\r\n") << "Jane\nDoe\n";
        QTest::newRow("empty lines kept") << QByteArray("a\n\n\nb") << "a\n\n\nb\n";
        // The exception to the rule above: an empty file stays empty and gets no LF.
        QTest::newRow("empty file") << QByteArray() << "";
        QTest::newRow("UTF-8") << QByteArray("J\xc3\xa4ne") << QString::fromUtf8("J\xc3\xa4ne\n");
    }

    void readBack()
    {
        QFETCH(QByteArray, stored);
        QFETCH(QString, read);
        QVERIFY(identity->writeSignature(QStringLiteral("Work"), QString::fromUtf8(stored)));
        // The file keeps exactly what was written. Line ends are evened out on reading, not on
        // writing.
        QCOMPARE(fileBytes(signatureDir(4) + QStringLiteral("/Work")), stored);
        QCOMPARE(identity->readSignature(QStringLiteral("Work")), read);
        QVERIFY(reportTexts().isEmpty());
    }

    void emptyNameReadsTheDefault()
    {
        QVERIFY(identity->writeSignature(QStringLiteral("Home"), QStringLiteral("home")));
        // The file Home exists, but no default is set yet, so an empty name leads nowhere.
        QCOMPARE(identity->readSignature(QString()), QString());
        identity->signature = QStringLiteral("Home");
        QCOMPARE(identity->readSignature(QString()), QStringLiteral("home\n"));
    }

    void missingFilesAreSilent()
    {
        QCOMPARE(identity->readSignature(QStringLiteral("Nothing")), QString());
        QCOMPARE(identity->readTaglines(), QString());
        QCOMPARE(identity->randomTagline(), QString());
        QCOMPARE(identity->randomSignature(), QString());
        // Deleting what isn't there returns false, yet it isn't reported either.
        QVERIFY(!identity->deleteSignature(QStringLiteral("Nothing")));
        QVERIFY(reportTexts().isEmpty());
    }

    void unreadableFilesWarn()
    {
        // A folder in place of the file can't be opened as one, whatever rights the user running
        // the test has.
        QVERIFY(QDir().mkpath(signatureDir(4) + QStringLiteral("/Odd")));
        QCOMPARE(identity->readSignature(QStringLiteral("Odd")), QString());
        QVERIFY(QDir().mkpath(configFile(QStringLiteral("Identities/4/Taglines"))));
        QCOMPARE(identity->readTaglines(), QString());
        QVERIFY(!identity->writeTaglines(QStringLiteral("x")));
        // The tagline text comes twice, once from the read and once from the failed write.
        QCOMPARE(reportTexts(), (QStringList{"Unable to open signature file",
                                             "Unable to open tagline file",
                                             "Unable to open tagline file"}));
        QCOMPARE(reportLevels(), (QList<int>{2, 2, 2}));
    }

    void namesSortedWithoutCaseOrHiddenFiles()
    {
        for (const char *name : {"beta", "Alpha", "gamma", "Delta"})
            QVERIFY(identity->writeSignature(QString::fromLatin1(name), QStringLiteral("x")));
        // Put there directly, because writeSignature refuses a name that starts with a dot.
        putFile(signatureDir(4) + QStringLiteral("/.hidden"), "x");
        QVERIFY(QDir().mkpath(signatureDir(4) + QStringLiteral("/sub")));
        // Plain character order would put Delta before beta, as capitals sort first. The folder
        // sub is left out as well.
        QCOMPARE(identity->signatureNames(), (QStringList{"Alpha", "beta", "Delta", "gamma"}));
        QVERIFY(identity->deleteSignature(QStringLiteral("beta")));
        QCOMPARE(identity->signatureNames(), (QStringList{"Alpha", "Delta", "gamma"}));
    }

    void refusedNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("parent path") << "../x";
        QTest::newRow("dot dot") << "..";
        QTest::newRow("dot") << ".";
        QTest::newRow("hidden") << ".sig";
        QTest::newRow("slash") << "a/b";
        QTest::newRow("NUL") << QStringLiteral("a%1b").arg(QChar(0));
        QTest::newRow("LF") << "a\nb";
    }

    void refusedNames()
    {
        QFETCH(QString, name);
        // A refused name shows as an empty path, and the write then fails with one report instead
        // of choosing another place.
        QCOMPARE(identity->signaturePath(name), QString());
        QVERIFY(!identity->writeSignature(name, QStringLiteral("payload")));
        QCOMPARE(reportTexts(), QStringList{"Unable to write signature file"});
        QCOMPARE(identity->readSignature(name), QString());
        QVERIFY(!identity->deleteSignature(name));
        // Where the names would have ended up if used as they stand: ../x one folder above
        // Signatures, and the name with the NUL, cut short there, as a.
        QVERIFY(!QFile::exists(configFile(QStringLiteral("Identities/4/x"))));
        QVERIFY(!QFile::exists(configFile(QStringLiteral("Identities/4/Signatures/a"))));
    }

    void taglinesRoundTrip()
    {
        const QString text = QStringLiteral("one\n\ntwo\n\n\nthree");
        QVERIFY(identity->writeTaglines(text));
        // Unlike a signature, the taglines come back without an added LF; the text ends with three
        // as written.
        QCOMPARE(identity->readTaglines(), text);
        QCOMPARE(fileBytes(configFile(QStringLiteral("Identities/4/Taglines"))), text.toUtf8());
    }

    void randomPicks_data()
    {
        QTest::addColumn<QString>("taglines");
        QTest::addColumn<QStringList>("possible");
        QTest::newRow("blank lines never picked")
            << "\n\none\n\ntwo\n\n" << QStringList{"one", "two"};
        // With nothing to choose from, the pick is an empty text, which counts as the one possible
        // value.
        QTest::newRow("only blank lines") << "\n\n\n" << QStringList{""};
        QTest::newRow("one line") << "only" << QStringList{"only"};
    }

    void randomPicks()
    {
        QFETCH(QString, taglines);
        QFETCH(QStringList, possible);
        QVERIFY(identity->writeTaglines(taglines));
        // The fixed seed makes each run draw the same picks. Forty draws from at most two lines
        // leave practically no room for one to be missed.
        std::srand(7);
        QSet<QString> seen;
        for (int i = 0; i < 40; ++i) {
            const QString pick = identity->randomTagline();
            QVERIFY2(possible.contains(pick), qPrintable(pick));
            seen.insert(pick);
        }
        // Strays are already ruled out in the loop, so equal sizes mean that every possible line
        // came up.
        QCOMPARE(seen.size(), possible.size());
    }

    void randomSignatureFollowsTheSeed()
    {
        // Each file holds its own name, so the text read back tells which one was picked.
        for (const char *name : {"a", "b", "c"})
            QVERIFY(identity->writeSignature(QString::fromLatin1(name), QString::fromLatin1(name)));
        std::srand(11);
        QStringList first;
        for (int i = 0; i < 10; ++i)
            first << identity->randomSignature();
        // The same seed has to replay the same ten picks, which also needs the files to be listed
        // in the same order each time.
        std::srand(11);
        QStringList second;
        for (int i = 0; i < 10; ++i)
            second << identity->randomSignature();
        QCOMPARE(second, first);
        QCOMPARE(QSet<QString>(first.begin(), first.end()),
                 (QSet<QString>{"a\n", "b\n", "c\n"}));
    }
};

QTEST_MAIN(TestIdentitySignatures)
#include "tst_identitysignatures.moc"
