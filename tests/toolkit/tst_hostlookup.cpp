/*
 * Tests the look-up of the machine's own name and of host addresses, mostly against a table that
 * stands in for the system's resolver. The table notes each question, so the tests can tell an
 * answer from the cache from a fresh look-up by counting. Every test starts with a new table, an
 * empty cache and caching turned on. Names go to the resolver in ASCII form, so the table's keys
 * must be in that form too, while the cache goes by the name as the caller gave it.
 */
#include "toolkit/platform/hostlookup.h"
#include "toolkit/settings/config.h"

#include "testenvironment.h"

#include <QHash>
#include <QTest>

namespace {

// Answers from a table and counts what was asked, so no test depends on the network.
class TableResolver : public HostResolver
{
public:
    QByteArray machineName;
    QHash<QByteArray, QByteArray> official;
    QHash<QByteArray, QByteArray> addresses;
    // Names are noted before the answer is sought, so failed look-ups count as well.
    QList<QByteArray> officialAsked;
    QList<QByteArray> addressAsked;

    QByteArray hostName() override { return machineName; }
    QByteArray officialName(const QByteArray &name) override
    {
        officialAsked.append(name);
        // For a name not in the table QHash::value() returns an empty array, which is how a failed
        // look-up is played here.
        return official.value(name);
    }
    QByteArray firstIPv4Address(const QByteArray &name) override
    {
        addressAsked.append(name);
        return addresses.value(name);
    }
};

} // namespace

class HostLookupTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { Config::resetToDefaults(); }
    void init();
    // Takes the pointer to the table back out, since the table belongs to this object.
    void cleanup() { setHostResolverForTesting(nullptr); }
    void hostNames_data();
    void hostNames();
    void cachedLookups();
    void cacheOffStopsUseAndFilling();
    void asciiHostNames_data();
    void asciiHostNames();
    void namesSentInAsciiForm();
    void realLoopbackLookups_data();
    void realLoopbackLookups();

private:
    TestEnvironment env;
    TableResolver table;
};

void HostLookupTest::init()
{
    // Assigning a new object empties both the answers and the record of questions.
    table = TableResolver();
    table.addresses.insert("mail.example.org", "192.0.2.7");
    table.addresses.insert("news.example.org", "192.0.2.8");
    // An entry left by an earlier test would answer without asking the table and spoil the counts.
    clearHostCacheForTesting();
    setHostResolverForTesting(&table);
    Config::setBool(ConfigKey::CacheDNS, true, false);
}

void HostLookupTest::hostNames_data()
{
    QTest::addColumn<QByteArray>("machine");
    QTest::addColumn<QByteArray>("official");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<bool>("lookedUp");
    QTest::newRow("short name with an official name") << QByteArray("kestrel") << QByteArray("kestrel.example.org")
                                                      << QByteArray("kestrel.example.org") << true;
    QTest::newRow("short name the resolver does not know") << QByteArray("kestrel") << QByteArray()
                                                           << QByteArray("kestrel") << true;
    // The table does hold an answer for this name, so a needless look-up would show in the result
    // as well as in the count.
    QTest::newRow("dotted name is never looked up") << QByteArray("kestrel.lan") << QByteArray("other.example.org")
                                                    << QByteArray("kestrel.lan") << false;
    QTest::newRow("no host name") << QByteArray() << QByteArray("x.example.org") << QByteArray() << false;
    // The lone byte E9 is not valid UTF-8; it must come back unchanged, so the name may not pass
    // through a decoder.
    QTest::newRow("8-bit name") << QByteArray("k\xe9strel") << QByteArray() << QByteArray("k\xe9strel") << true;
}

void HostLookupTest::hostNames()
{
    QFETCH(QByteArray, machine);
    QFETCH(QByteArray, official);
    QFETCH(QByteArray, expected);
    QFETCH(bool, lookedUp);
    table.machineName = machine;
    // Without an entry the resolver reports the name as unknown, and the short name is expected
    // back.
    if (!official.isEmpty())
        table.official.insert(machine, official);
    QCOMPARE(systemHostName(), expected);
    QCOMPARE(table.officialAsked.size(), lookedUp ? 1 : 0);
}

void HostLookupTest::cachedLookups()
{
    QCOMPARE(resolveHost(QStringLiteral("mail.example.org")), QStringLiteral("192.0.2.7"));
    QCOMPARE(resolveHost(QStringLiteral("mail.example.org")), QStringLiteral("192.0.2.7"));
    // Two calls and one question: the second answer came from the cache.
    QCOMPARE(table.addressAsked.size(), 1);

    // The cache is keyed by the name as given: other case, another look-up.
    table.addresses.insert("MAIL.example.org", "192.0.2.7");
    QCOMPARE(resolveHost(QStringLiteral("MAIL.example.org")), QStringLiteral("192.0.2.7"));
    QCOMPARE(table.addressAsked.size(), 2);

    // Failures are not kept: asked again every time.
    QVERIFY(resolveHost(QStringLiteral("nowhere.invalid")).isEmpty());
    QVERIFY(resolveHost(QStringLiteral("nowhere.invalid")).isEmpty());
    // Two questions from before plus one for each failed call.
    QCOMPARE(table.addressAsked.size(), 4);
}

void HostLookupTest::cacheOffStopsUseAndFilling()
{
    QCOMPARE(resolveHost(QStringLiteral("mail.example.org")), QStringLiteral("192.0.2.7"));
    Config::setBool(ConfigKey::CacheDNS, false, false);
    table.addresses.insert("mail.example.org", "192.0.2.99");
    QCOMPARE(resolveHost(QStringLiteral("mail.example.org")), QStringLiteral("192.0.2.99"));
    QCOMPARE(resolveHost(QStringLiteral("news.example.org")), QStringLiteral("192.0.2.8"));
    // One question filled the cache and two were asked while it was off.
    QCOMPARE(table.addressAsked.size(), 3);

    // Turned back on, the old entry is still there; the name looked up while off is not.
    Config::setBool(ConfigKey::CacheDNS, true, false);
    QCOMPARE(resolveHost(QStringLiteral("mail.example.org")), QStringLiteral("192.0.2.7"));
    QCOMPARE(table.addressAsked.size(), 3);
    QCOMPARE(resolveHost(QStringLiteral("news.example.org")), QStringLiteral("192.0.2.8"));
    QCOMPARE(table.addressAsked.size(), 4);
}

// IDNA (UTS #46) for names beyond ASCII; an ASCII name stays as the user wrote it.
void HostLookupTest::asciiHostNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("ascii");
    QTest::newRow("ASCII, as written") << "Mail.Example.ORG" << "Mail.Example.ORG";
    // Host name rules for IDNA do not allow the underscore, so this row shows that ASCII names
    // skip the conversion.
    QTest::newRow("ASCII that IDNA would refuse") << "my_host.local" << "my_host.local";
    // The literal is in two parts because the "c" that follows is a hex digit and would be read as
    // part of the escape.
    QTest::newRow("umlaut")
        << QString::fromUtf8("b\xc3\xbc" "cher.example") << "xn--bcher-kva.example";
    QTest::newRow("capitals mapped")
        << QString::fromUtf8("B\xc3\x9c" "CHER.Example") << "xn--bcher-kva.example";
    // Older transitional processing would turn the sharp s into "ss" and so name a different host.
    QTest::newRow("sharp s kept") << QString::fromUtf8("fa\xc3\x9f.de") << "xn--fa-hia.de";
    // Mapping leaves only ASCII letters, so the label gets no "xn--" prefix.
    QTest::newRow("full-width letters mapped")
        << QString::fromUtf8("\xef\xbd\x8d" "ail.example") << "mail.example";
    QTest::newRow("CJK label")
        << QString::fromUtf8("\xe6\x97\xa5.example.org") << "xn--wgv.example.org";
    // A name that cannot be converted gives an empty string, not a partly converted one.
    QTest::newRow("blank inside") << QString::fromUtf8("b\xc3\xbc cher.example") << QString();
    QTest::newRow("empty label") << QString::fromUtf8("b\xc3\xbc..example") << QString();
}

void HostLookupTest::asciiHostNames()
{
    QFETCH(QString, name);
    QFETCH(QString, ascii);
    QCOMPARE(asciiHostName(name), ascii);
}

void HostLookupTest::namesSentInAsciiForm()
{
    // The table has no address for these two names, so the results are ignored; what matters is
    // the form in which they are asked.
    resolveHost(QString::fromUtf8("m\u00e4il.example.org"));
    resolveHost(QString::fromUtf8("\u65e5.example.org"));
    // A zero byte would cut the name short in the resolver.
    QVERIFY(resolveHost(QStringLiteral("mail.example.org") + QChar(0) + QStringLiteral(".evil")).isEmpty());
    QVERIFY(resolveHost(QString()).isEmpty());
    // No valid international name: nothing to look up.
    QVERIFY(resolveHost(QString::fromUtf8("m\u00e4il..example.org")).isEmpty());
    // Only the first two names got through. The one with the zero byte, the empty one and the one
    // with an empty label were refused before the resolver was asked.
    QCOMPARE(table.addressAsked, (QList<QByteArray>{QByteArray("xn--mil-qla.example.org"),
                                                    QByteArray("xn--wgv.example.org")}));
    // Cached under the name as given.
    table.addresses.insert("xn--mil-qla.example.org", "192.0.2.9");
    QCOMPARE(resolveHost(QString::fromUtf8("m\u00e4il.example.org")), QStringLiteral("192.0.2.9"));
    QCOMPARE(resolveHost(QString::fromUtf8("m\u00e4il.example.org")), QStringLiteral("192.0.2.9"));
    QCOMPARE(table.addressAsked.size(), 3);
}

void HostLookupTest::realLoopbackLookups_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("localhost") << "localhost";
    QTest::newRow("numeric") << "127.0.0.1";
}

void HostLookupTest::realLoopbackLookups()
{
    QFETCH(QString, name);
    // Replaces the table set by init() with the real resolver; loopback names need no network.
    setHostResolverForTesting(nullptr);
    QCOMPARE(resolveHost(name), QStringLiteral("127.0.0.1"));
    // With caching on, the repeated call must give the same answer as the first.
    QCOMPARE(resolveHost(name), QStringLiteral("127.0.0.1"));
}

QTEST_GUILESS_MAIN(HostLookupTest)
#include "tst_hostlookup.moc"
