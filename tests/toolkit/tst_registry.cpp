/*
 * Tests a registry kept in a text file of bracketed key sections and name=value lines. The tests
 * go through the read, set and delete functions and judge them by reading back or by comparing the
 * bytes of env.registryFile(). init() deletes that file before each row, so a test starts from an
 * empty registry unless it puts handWritten there or makes its own keys. The functions find the
 * file through the SORVELLE_REGISTRY variable, which the whole process shares, so a test that
 * points it elsewhere has to set it back.
 */
#include "testfiles.h"
#include "toolkit/platform/registry.h"

#include "testenvironment.h"

#include <QDir>
#include <QFile>
#include <QTest>

namespace {

// Lowest byte first, the order in which Dword data is passed in and read back: 10 gives 0a 00 00
// 00, and 0xdeadbeef gives ef be ad de.
QByteArray dword(quint32 n)
{
    QByteArray out;
    for (int shift = 0; shift < 32; shift += 8)
        out += char((n >> shift) & 0xff);
    return out;
}

// Text such as a person might type, which differs from what the program writes: a comment, a root
// in lower case, two kinds of line end, a value without its closing quote, a line with no value at
// all and an unknown root. Good lines around the bad ones must still be read. Backslashes are
// doubled once for C++ and, inside quoted values, once more for the file format.
const char handWritten[] =
    "; kept by hand\r\n"
    "[hkey_current_user\\Software\\Classes\\.eml]\r\n"
    "@=\"Orvane.eml\"\r\n"
    "\"Content Type\"=\"message/rfc822\"\r\n"
    "\"Broken\"=\"no end quote\r\n"
    "garbage line\r\n"
    "\"Flags\"=dword:00000041\r\n"
    "\r\n"
    "[HKEY_CLASSES_ROOT\\MIME\\Database\\Content Type\\message/rfc822]\n"
    "\"Extension\"=\".eml\"\n"
    "\"Escaped\"=\"a\\\\b\\\"c\\x01\\td\"\n"
    "\n"
    "[HKEY_LOCAL_MACHINE\\Software\\halcotrine\\Orvane]\n"
    "\"Search\"=expand:\"%SORVELLE_TEST_DIR%/bin\"\n"
    "\"Unset\"=expand:\"%SORVELLE_TEST_UNSET%/bin\"\n"
    "\"Percent\"=expand:\"50% of %SORVELLE_TEST_DIR%\"\n"
    "\"Lone\"=expand:\"100%\"\n"
    "\n"
    "[HKEY_ELSEWHERE\\Software]\n"
    "\"Ignored\"=\"x\"\n";

} // namespace

class RegistryTest : public QObject
{
    Q_OBJECT

private slots:
    void init() { QFile::remove(env.registryFile()); }

    void read_data();
    void read();
    void missingFileHasNoKeys();
    void unreadableFileFailsAndIsKept();
    void stringRoundTrip_data();
    void stringRoundTrip();
    void typedValuesRoundTrip();
    void goldenBytes();
    void rewriteKeepsBytes();
    void namesMatchWithoutCase();
    void invalidWrites_data();
    void invalidWrites();
    void deleteTree();
    void deleteMissingKeyIsTrue();
    void deleteEmptyPathIsRefused();

private:
    TestEnvironment env;
};

// result says whether the key exists, not whether the value does: a missing value in an existing
// key gives true with an empty text, so a caller cannot tell it from a value that is empty.
void RegistryTest::read_data()
{
    QTest::addColumn<int>("root");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QString>("text");

    const int user = int(RegistryRoot::CurrentUser);
    const int classes = int(RegistryRoot::ClassesRoot);
    const int machine = int(RegistryRoot::LocalMachine);
    const QString eml = QStringLiteral("Software\\Classes\\.eml");
    const QString mime = QStringLiteral("MIME\\Database\\Content Type\\message/rfc822");
    const QString orvane = QStringLiteral("Software\\halcotrine\\Orvane");

    QTest::newRow("default value") << user << eml << QString() << true << "Orvane.eml";
    QTest::newRow("named value") << user << eml << "Content Type" << true << "message/rfc822";
    QTest::newRow("value name in other case") << user << eml << "content type" << true << "message/rfc822";
    QTest::newRow("key in other case") << user << "SOFTWARE\\classes\\.EML" << "Content Type" << true
                                       << "message/rfc822";
    QTest::newRow("existing key without the value") << user << eml << "Missing" << true << "";
    // Under this root only Software\Classes\.eml has a section in the file; its ancestors, up to
    // the root, exist because of it.
    QTest::newRow("ancestor key without a section") << user << "Software\\Classes" << "x" << true << "";
    QTest::newRow("root itself") << user << "" << "x" << true << "";
    QTest::newRow("missing key") << user << "Software\\Other" << "x" << false << "";
    QTest::newRow("same key under another root") << machine << eml << "Content Type" << false << "";
    QTest::newRow("doubled and trailing backslashes") << user << "Software\\\\Classes\\.eml\\" << "Content Type"
                                                      << true << "message/rfc822";
    // The slash in message/rfc822 belongs to the key's own name. Only a backslash divides names,
    // so the shorter path in the next row finds no key.
    QTest::newRow("slash is part of a name") << classes << mime << "Extension" << true << ".eml";
    QTest::newRow("slash is not a separator") << classes << "MIME\\Database\\Content Type\\message" << "x"
                                              << false << "";
    // In the file the value reads a\\b\"c\x01\td; the escapes become one backslash, a quote, the
    // byte 01 and a tab.
    QTest::newRow("escapes") << classes << mime << "Escaped" << true << "a\\b\"c\x01\td";
    QTest::newRow("unparsable line skipped") << user << eml << "Broken" << true << "";
    // The number 0x41 is the bytes 41 00 00 00, lowest first; as text that is A, ended by the
    // first zero.
    QTest::newRow("dword read as text") << user << eml << "Flags" << true << "A";
    QTest::newRow("expandable string") << machine << orvane << "Search" << true << "/srv/test/bin";
    QTest::newRow("unset variable stays") << machine << orvane << "Unset" << true
                                          << "%SORVELLE_TEST_UNSET%/bin";
    // The first percent sign must not pair with the second, which would take the word between them
    // as a variable name and leave the real one unexpanded. It stays as text and the second sign
    // opens SORVELLE_TEST_DIR.
    QTest::newRow("percent before a variable") << machine << orvane << "Percent" << true << "50% of /srv/test";
    QTest::newRow("lone percent") << machine << orvane << "Lone" << true << "100%";
}

void RegistryTest::read()
{
    QFETCH(int, root);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(bool, result);
    QFETCH(QString, text);
    qputenv("SORVELLE_TEST_DIR", "/srv/test");
    qunsetenv("SORVELLE_TEST_UNSET");
    putFile(env.registryFile(), handWritten);
    // Starts with other text, so that rows that find nothing also show that out is cleared.
    QString out = QStringLiteral("stale");
    QCOMPARE(readRegistryString(RegistryRoot(root), key, value, out), result);
    QCOMPARE(out, text);
}

void RegistryTest::missingFileHasNoKeys()
{
    QString out = QStringLiteral("stale");
    QVERIFY(!readRegistryString(RegistryRoot::LocalMachine, QString::fromLatin1(programRegistryKey),
                                QStringLiteral("InstallDir"), out));
    QVERIFY(out.isEmpty());
    QVERIFY(!QFile::exists(env.registryFile()));
}

void RegistryTest::unreadableFileFailsAndIsKept()
{
    // A registry path that cannot be read as a file must not be written over.
    const QString path = env.root() + QStringLiteral("/registry-as-directory");
    QVERIFY(QDir().mkpath(path));
    qputenv("SORVELLE_REGISTRY", QFile::encodeName(path));
    QString out;
    // Results are kept and checked only after the variable is set back: a failed QVERIFY returns
    // at once and would leave the later tests using the directory.
    const bool readOk = readRegistryString(RegistryRoot::CurrentUser, QStringLiteral("Software"), {}, out);
    const bool writeOk = setRegistryString(RegistryRoot::CurrentUser, QStringLiteral("Software"),
                                           QStringLiteral("x"), QStringLiteral("y"));
    qputenv("SORVELLE_REGISTRY", QFile::encodeName(env.registryFile()));
    QVERIFY(!readOk);
    QVERIFY(!writeOk);
    QVERIFY(QFileInfo(path).isDir());
}

void RegistryTest::stringRoundTrip_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("plain") << "C:\\Program Files\\Orvane";
    QTest::newRow("empty") << "";
    // The last backslash sits right before the closing quote in the file; written singly it would
    // escape that quote and the value would have no end.
    QTest::newRow("quotes and backslashes") << "\"%1\" \\\\server\\share\\";
    // Raw line breaks would split the value over several lines of a file in which a value takes
    // one line.
    QTest::newRow("line breaks and tab") << "one\ntwo\r\nthree\tfour";
    QTest::newRow("control bytes") << QString::fromLatin1("\x01\x1f\x7f");
    QTest::newRow("non-ASCII") << QString::fromUtf8("Grüße Ελλάδα 日本語");
    QTest::newRow("looks like a section") << "[HKEY_LOCAL_MACHINE\\x]";
    QTest::newRow("looks like a value line") << "\"a\"=dword:00000001";
}

void RegistryTest::stringRoundTrip()
{
    QFETCH(QString, text);
    const QString key = QStringLiteral("Software\\Classes\\Orvane.eml\\shell\\open\\command");
    QVERIFY(setRegistryString(RegistryRoot::CurrentUser, key, QString(), text));
    // A second value follows in the same key, so a text that broke the line structure would show
    // up as damage to its neighbour too.
    QVERIFY(setRegistryString(RegistryRoot::CurrentUser, key, QStringLiteral("After"), QStringLiteral("next")));
    QString out;
    QVERIFY(readRegistryString(RegistryRoot::CurrentUser, key, QString(), out));
    QCOMPARE(out, text);
    QVERIFY(readRegistryString(RegistryRoot::CurrentUser, key, QStringLiteral("After"), out));
    QCOMPARE(out, QStringLiteral("next"));
    QVERIFY(!QFile::exists(env.registryFile() + QLatin1Char('~')));
}

void RegistryTest::typedValuesRoundTrip()
{
    const QString key = QStringLiteral("Software\\Classes\\.eml");
    // The explicit length 4 keeps the leading zero byte, where a plain C string would end.
    const QByteArray binary("\x00\xff\x01\x80", 4);
    QVERIFY(setRegistryValue(RegistryRoot::CurrentUser, key, QStringLiteral("EditFlags"), RegistryType::Binary, binary));
    QVERIFY(setRegistryValue(RegistryRoot::CurrentUser, key, QStringLiteral("Count"), RegistryType::Dword,
                             dword(0xdeadbeef)));
    QVERIFY(setRegistryValue(RegistryRoot::CurrentUser, key, QStringLiteral("Empty"), RegistryType::Binary, {}));
    // The terminating zero a caller passes ends the string.
    QVERIFY(setRegistryValue(RegistryRoot::CurrentUser, key, QStringLiteral("Text"), RegistryType::String,
                             QByteArray("abc\0def", 7)));

    RegistryType type = RegistryType::None;
    QByteArray data;
    QVERIFY(readRegistryValue(RegistryRoot::CurrentUser, key, QStringLiteral("EditFlags"), type, data));
    QCOMPARE(type, RegistryType::Binary);
    QCOMPARE(data, binary);
    QVERIFY(readRegistryValue(RegistryRoot::CurrentUser, key, QStringLiteral("Count"), type, data));
    QCOMPARE(type, RegistryType::Dword);
    QCOMPARE(data, dword(0xdeadbeef));
    QVERIFY(readRegistryValue(RegistryRoot::CurrentUser, key, QStringLiteral("Empty"), type, data));
    QCOMPARE(type, RegistryType::Binary);
    QVERIFY(data.isEmpty());
    QVERIFY(readRegistryValue(RegistryRoot::CurrentUser, key, QStringLiteral("Text"), type, data));
    QCOMPARE(type, RegistryType::String);
    QCOMPARE(data, QByteArray("abc"));
    // There is no value with this name, but the key exists: the call succeeds and reports the
    // absence by setting type, which still held String, to None.
    QVERIFY(readRegistryValue(RegistryRoot::CurrentUser, key, QStringLiteral("None"), type, data));
    QCOMPARE(type, RegistryType::None);
}

// Values are added in an order unlike that of the finished file, so the comparison fixes the
// layout: the roots come in a set order, each ancestor of a written key has a section of its own,
// values keep the order in which they were written, and a blank line ends each section.
void RegistryTest::goldenBytes()
{
    const QString orvane = QString::fromLatin1(programRegistryKey);
    const QString eml = QStringLiteral("Software\\Classes\\.eml");
    QVERIFY(setRegistryString(RegistryRoot::LocalMachine, orvane, QStringLiteral("InstallDir"),
                              QStringLiteral("/opt/sorvelle")));
    QVERIFY(setRegistryValue(RegistryRoot::CurrentUser, eml, QString(), RegistryType::String, "Orvane.eml"));
    QVERIFY(setRegistryValue(RegistryRoot::CurrentUser, eml, QStringLiteral("EditFlags"), RegistryType::Binary,
                             QByteArray("\x00\x00\x01\x00", 4)));
    QVERIFY(setRegistryValue(RegistryRoot::ClassesRoot, QStringLiteral("MIME\\Database\\Content Type\\message/rfc822"),
                             QStringLiteral("Extension"), RegistryType::String, ".eml"));
    QVERIFY(setRegistryValue(RegistryRoot::CurrentUser, eml, QStringLiteral("Count"), RegistryType::Dword, dword(10)));
    // The variable is written to the file unexpanded; reading is where it is replaced.
    QVERIFY(setRegistryValue(RegistryRoot::LocalMachine, orvane, QStringLiteral("Search"), RegistryType::ExpandString,
                             "%HOME%/bin"));
    QVERIFY(setRegistryString(RegistryRoot::LocalMachine, orvane, QStringLiteral("Quote"),
                              QStringLiteral("say \"hi\"\\ \n")));
    // A hyphen (2d) sorts before a backslash (5c), so a plain sort of whole paths would put
    // halcotrine-x between halcotrine and its subkey Orvane. The file keeps the subkey directly
    // after its parent.
    QVERIFY(setRegistryString(RegistryRoot::LocalMachine, QStringLiteral("Software\\halcotrine-x"),
                              QStringLiteral("Sibling"), QStringLiteral("1")));

    const QByteArray expected =
        "[HKEY_CLASSES_ROOT\\MIME]\n"
        "\n"
        "[HKEY_CLASSES_ROOT\\MIME\\Database]\n"
        "\n"
        "[HKEY_CLASSES_ROOT\\MIME\\Database\\Content Type]\n"
        "\n"
        "[HKEY_CLASSES_ROOT\\MIME\\Database\\Content Type\\message/rfc822]\n"
        "\"Extension\"=\".eml\"\n"
        "\n"
        "[HKEY_CURRENT_USER\\Software]\n"
        "\n"
        "[HKEY_CURRENT_USER\\Software\\Classes]\n"
        "\n"
        "[HKEY_CURRENT_USER\\Software\\Classes\\.eml]\n"
        "@=\"Orvane.eml\"\n"
        "\"EditFlags\"=hex:00,00,01,00\n"
        "\"Count\"=dword:0000000a\n"
        "\n"
        "[HKEY_LOCAL_MACHINE\\Software]\n"
        "\n"
        "[HKEY_LOCAL_MACHINE\\Software\\halcotrine]\n"
        "\n"
        "[HKEY_LOCAL_MACHINE\\Software\\halcotrine\\Orvane]\n"
        "\"InstallDir\"=\"/opt/sorvelle\"\n"
        "\"Search\"=expand:\"%HOME%/bin\"\n"
        "\"Quote\"=\"say \\\"hi\\\"\\\\ \\n\"\n"
        "\n"
        "[HKEY_LOCAL_MACHINE\\Software\\halcotrine-x]\n"
        "\"Sibling\"=\"1\"\n"
        "\n";
    QCOMPARE(fileBytes(env.registryFile()), expected);
}

void RegistryTest::rewriteKeepsBytes()
{
    // Reading a file this program wrote and writing an unchanged value gives the same bytes.
    const QString key = QStringLiteral("Software\\Classes\\.nws");
    QVERIFY(setRegistryString(RegistryRoot::CurrentUser, key, QString(), QStringLiteral("Orvane.nws")));
    QVERIFY(setRegistryValue(RegistryRoot::CurrentUser, key, QStringLiteral("Flags"), RegistryType::Binary,
                             QByteArray("\x10\x00", 2)));
    QVERIFY(setRegistryString(RegistryRoot::LocalMachine, QStringLiteral("Software\\a\\b"), QStringLiteral("n"),
                              QString::fromUtf8("ä\x01\"")));
    const QByteArray first = fileBytes(env.registryFile());
    QVERIFY(setRegistryString(RegistryRoot::CurrentUser, key, QString(), QStringLiteral("Orvane.nws")));
    QCOMPARE(fileBytes(env.registryFile()), first);
}

// Apart from the data, the second write differs from the first in case alone. It must hit the same
// key and value and replace the data, while the file keeps the spelling that was written first.
void RegistryTest::namesMatchWithoutCase()
{
    QVERIFY(setRegistryString(RegistryRoot::CurrentUser, QStringLiteral("Software\\Classes\\.eml"),
                              QStringLiteral("Content Type"), QStringLiteral("message/rfc822")));
    QVERIFY(setRegistryString(RegistryRoot::CurrentUser, QStringLiteral("SOFTWARE\\classes\\.EML"),
                              QStringLiteral("content type"), QStringLiteral("text/plain")));
    QCOMPARE(fileBytes(env.registryFile()),
             QByteArray("[HKEY_CURRENT_USER\\Software]\n\n"
                        "[HKEY_CURRENT_USER\\Software\\Classes]\n\n"
                        "[HKEY_CURRENT_USER\\Software\\Classes\\.eml]\n"
                        "\"Content Type\"=\"text/plain\"\n\n"));
}

void RegistryTest::invalidWrites_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("data");
    QTest::newRow("dword of three bytes") << "Software\\x" << int(RegistryType::Dword) << QByteArray("abc");
    QTest::newRow("dword of five bytes") << "Software\\x" << int(RegistryType::Dword) << QByteArray("abcde");
    QTest::newRow("unknown type") << "Software\\x" << 7 << QByteArray("abc");
    QTest::newRow("type zero") << "Software\\x" << 0 << QByteArray("abc");
    // A line break here would split the section's header line in the file.
    QTest::newRow("line break in a key name") << "Software\\x\ny" << int(RegistryType::String) << QByteArray("abc");
}

void RegistryTest::invalidWrites()
{
    QFETCH(QString, key);
    QFETCH(int, type);
    QFETCH(QByteArray, data);
    QVERIFY(!setRegistryValue(RegistryRoot::CurrentUser, key, QStringLiteral("v"), RegistryType(type), data));
    // A refused write must not leave even an empty file behind; init() has removed the old one.
    QVERIFY(!QFile::exists(env.registryFile()));
}

void RegistryTest::deleteTree()
{
    const QString base = QStringLiteral("Software\\Classes\\Orvane.eml");
    QVERIFY(setRegistryString(RegistryRoot::CurrentUser, base, QString(), QStringLiteral("Mail")));
    QVERIFY(setRegistryString(RegistryRoot::CurrentUser, base + QStringLiteral("\\shell\\open\\command"),
                              QString(), QStringLiteral("sorvelle %1")));
    QVERIFY(setRegistryString(RegistryRoot::CurrentUser, base + QStringLiteral("\\DefaultIcon"), QString(),
                              QStringLiteral("icon")));
    // Orvane.eml2 begins with the deleted key's full path but is not below it, so deletion has to
    // compare whole names and not just leading characters.
    QVERIFY(setRegistryString(RegistryRoot::CurrentUser, base + QStringLiteral("2"), QString(),
                              QStringLiteral("sibling")));
    QVERIFY(setRegistryString(RegistryRoot::LocalMachine, base, QString(), QStringLiteral("other root")));

    QVERIFY(deleteRegistryKey(RegistryRoot::CurrentUser, QStringLiteral("software\\CLASSES\\orvane.EML")));

    QString out;
    QVERIFY(!readRegistryString(RegistryRoot::CurrentUser, base, QString(), out));
    // shell was never written by name; it came into being as an ancestor of command and must go
    // too.
    QVERIFY(!readRegistryString(RegistryRoot::CurrentUser, base + QStringLiteral("\\shell"), QString(), out));
    QVERIFY(!readRegistryString(RegistryRoot::CurrentUser, base + QStringLiteral("\\shell\\open\\command"),
                                QString(), out));
    QVERIFY(!readRegistryString(RegistryRoot::CurrentUser, base + QStringLiteral("\\DefaultIcon"), QString(), out));
    // The parent has no default value, but the call is true because the key itself is still there.
    QVERIFY(readRegistryString(RegistryRoot::CurrentUser, QStringLiteral("Software\\Classes"), QString(), out));
    QVERIFY(readRegistryString(RegistryRoot::CurrentUser, base + QStringLiteral("2"), QString(), out));
    QCOMPARE(out, QStringLiteral("sibling"));
    QVERIFY(readRegistryString(RegistryRoot::LocalMachine, base, QString(), out));
    QCOMPARE(out, QStringLiteral("other root"));
}

void RegistryTest::deleteMissingKeyIsTrue()
{
    // There is no file yet at this point, and a missing key still counts as deleted.
    QVERIFY(deleteRegistryKey(RegistryRoot::CurrentUser, QStringLiteral("Software\\Nothing\\Here")));
    QVERIFY(setRegistryString(RegistryRoot::CurrentUser, QStringLiteral("Software\\Kept"), QString(),
                              QStringLiteral("x")));
    const QByteArray before = fileBytes(env.registryFile());
    QVERIFY(deleteRegistryKey(RegistryRoot::CurrentUser, QStringLiteral("Software\\Nothing")));
    QCOMPARE(fileBytes(env.registryFile()), before);
}

void RegistryTest::deleteEmptyPathIsRefused()
{
    QVERIFY(setRegistryString(RegistryRoot::CurrentUser, QStringLiteral("Software\\Kept"), QString(),
                              QStringLiteral("x")));
    const QByteArray before = fileBytes(env.registryFile());
    // No path would mean the root itself, and deleting it would take everything below, so the call
    // is refused although reading the root is allowed.
    QVERIFY(!deleteRegistryKey(RegistryRoot::CurrentUser, QString()));
    // A lone backslash has only empty parts and so names the root as well.
    QVERIFY(!deleteRegistryKey(RegistryRoot::CurrentUser, QStringLiteral("\\")));
    QCOMPARE(fileBytes(env.registryFile()), before);
}

QTEST_GUILESS_MAIN(RegistryTest)
#include "tst_registry.moc"
