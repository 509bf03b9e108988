/*
 * Checks reading and writing of a text file that maps names to key sequences, one "name, tab,
 * keys" line per entry. parse feeds raw bytes to loadShortcuts, while golden compares the exact
 * bytes saveShortcuts writes and then loads them again. The remaining tests cover a load and save
 * cycle, missing and empty files, and a translated user interface. The files live below
 * env->root(), so initTestCase has to create env before a test calls path().
 */
#include "toolkit/shortcutfile.h"

#include "scriptedprompts.h"
#include "testenvironment.h"

#include <QFile>
#include <QTranslator>
#include <QtTest>

// Translates the key names as a German user interface would.
class GermanKeyNames : public QTranslator
{
public:
    QString translate(const char *context, const char *sourceText, const char *,
                      int) const override
    {
        // Qt looks up the names of modifier keys in this context. A null string means "no
        // translation here", so the source text stays in use.
        if (qstrcmp(context, "QShortcut") != 0)
            return QString();
        if (qstrcmp(sourceText, "Ctrl") == 0)
            return QStringLiteral("Strg");
        if (qstrcmp(sourceText, "Shift") == 0)
            return QStringLiteral("Umschalt");
        return QString();
    }
    // A QTranslator without loaded data reports itself empty, and installTranslator then returns
    // false, which would fail the check in translatedInterface.
    bool isEmpty() const override { return false; }
};

using ShortcutMap = QMap<QString, QKeySequence>;

class TestShortcutFile : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void parse_data();
    void parse();
    void golden_data();
    void golden();
    void roundTrip();
    void missingFileLeavesMap();
    void emptyFileClearsMap();
    void translatedInterface();

private:
    // Dereferences env, so it can be called only after initTestCase.
    QString path(const QString &name) const { return env->root() + QLatin1Char('/') + name; }
    QByteArray fileBytes(const QString &file) const
    {
        QFile f(file);
        // The marker keeps an unreadable file distinct from an empty one; otherwise the golden row
        // that expects no bytes would pass without a file.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
    }
    void writeBytes(const QString &file, const QByteArray &bytes)
    {
        QFile f(file);
        // A failure here returns from this helper alone: the calling test is marked as failed but
        // runs on.
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }

    std::unique_ptr<TestEnvironment> env;
    // Declared after env, so it is destroyed before env.
    std::unique_ptr<ScriptedPrompts> prompts;
};

void TestShortcutFile::initTestCase()
{
    env = std::make_unique<TestEnvironment>();
    prompts = std::make_unique<ScriptedPrompts>();
}

void TestShortcutFile::parse_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<ShortcutMap>("expected");

    QTest::newRow("one line") << QByteArray("FileNew\tCtrl+N")
                              << ShortcutMap{{"FileNew", QKeySequence(Qt::CTRL | Qt::Key_N)}};
    // The tab is what makes a line an entry. With nothing after it, the name is still stored, with
    // an empty key sequence.
    QTest::newRow("name and tab only: no key")
        << QByteArray("FileNew\t") << ShortcutMap{{"FileNew", QKeySequence()}};
    // Neither line holds a tab, so both are skipped, and the load still succeeds with an empty
    // map.
    QTest::newRow("no tab anywhere") << QByteArray("FileNew Ctrl+N\nQuit") << ShortcutMap{};
    QTest::newRow("empty") << QByteArray("") << ShortcutMap{};
    QTest::newRow("later line wins")
        << QByteArray("A\tCtrl+A\nA\tCtrl+B")
        << ShortcutMap{{"A", QKeySequence(Qt::CTRL | Qt::Key_B)}};
    QTest::newRow("names keep their case")
        << QByteArray("fileNew\tF2\nFileNew\tF3")
        << ShortcutMap{{"fileNew", QKeySequence(Qt::Key_F2)}, {"FileNew", QKeySequence(Qt::Key_F3)}};
    // Reading stops at the second tab: "Shift+Del" is used, "junk" and "more" are dropped.
    QTest::newRow("extra fields ignored")
        << QByteArray("A\tShift+Del\tjunk\tmore")
        << ShortcutMap{{"A", QKeySequence(Qt::SHIFT | Qt::Key_Delete)}};
    QTest::newRow("empty lines and trailing LF")
        << QByteArray("\n\nA\tF5\n\nB\tCtrl+Shift+N\n")
        << ShortcutMap{{"A", QKeySequence(Qt::Key_F5)},
                       {"B", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N)}};
    QTest::newRow("any order") << QByteArray("Z\tF1\nA\tF2")
                               << ShortcutMap{{"A", QKeySequence(Qt::Key_F2)},
                                              {"Z", QKeySequence(Qt::Key_F1)}};
    // The comma joins two key presses into a single sequence, so this is one entry, not two.
    QTest::newRow("sequence of two keys")
        << QByteArray("A\tCtrl+X, Ctrl+C")
        << ShortcutMap{{"A", QKeySequence(Qt::CTRL | Qt::Key_X, Qt::CTRL | Qt::Key_C)}};
    // An empty name is a valid map key; the line is not treated as malformed.
    QTest::newRow("empty name") << QByteArray("\tF4") << ShortcutMap{{"", QKeySequence(Qt::Key_F4)}};
    // The carriage return must not reach the key text. B is the delicate line: after its tab only
    // "\r" is left, which has to give an empty sequence.
    QTest::newRow("CR LF line ends")
        << QByteArray("A\tCtrl+N\r\nB\t\r\nC\tF6\tjunk\r\nD\tShift+F7\r\n")
        << ShortcutMap{{"A", QKeySequence(Qt::CTRL | Qt::Key_N)}, {"B", QKeySequence()},
                       {"C", QKeySequence(Qt::Key_F6)}, {"D", QKeySequence(Qt::SHIFT | Qt::Key_F7)}};
    // The last line has no line end at all, so its final character must not be cut off as if it
    // were a carriage return.
    QTest::newRow("CR LF, none after the last line")
        << QByteArray("A\tF2\r\nB\tCtrl+X, Ctrl+C")
        << ShortcutMap{{"A", QKeySequence(Qt::Key_F2)},
                       {"B", QKeySequence(Qt::CTRL | Qt::Key_X, Qt::CTRL | Qt::Key_C)}};
}

void TestShortcutFile::parse()
{
    QFETCH(QByteArray, bytes);
    QFETCH(ShortcutMap, expected);
    const QString file = path(QStringLiteral("parse"));
    writeBytes(file, bytes);
    // The map starts with an entry that no row expects, which proves that loading replaces the
    // contents instead of merging into them.
    ShortcutMap loaded{{"Leftover", QKeySequence(Qt::Key_F12)}};
    QVERIFY(loadShortcuts(file, loaded));
    QCOMPARE(loaded, expected);
}

void TestShortcutFile::golden_data()
{
    QTest::addColumn<ShortcutMap>("shortcuts");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("empty map, empty file") << ShortcutMap{} << QByteArray("");
    // An entry without a key keeps its tab, so it survives the next load. Line feeds stand between
    // entries, with none after the last one.
    QTest::newRow("no key and a key")
        << ShortcutMap{{"A", QKeySequence()}, {"B", QKeySequence(Qt::CTRL | Qt::Key_B)}}
        << QByteArray("A\t\nB\tCtrl+B");
    // QMap sorts QString keys by code unit, which puts upper case before lower case: "C" comes
    // before "a" and "b".
    QTest::newRow("case-sensitive name order")
        << ShortcutMap{{"b", QKeySequence(Qt::Key_F1)}, {"C", QKeySequence(Qt::Key_F2)},
                       {"a", QKeySequence(Qt::ALT | Qt::Key_Left)}}
        << QByteArray("C\tF2\na\tAlt+Left\nb\tF1");
    // Shift is given first here, yet the text says "Ctrl+Shift+PgDown": the output order of
    // modifiers is fixed and does not follow the order in the code.
    QTest::newRow("modifier order and special keys")
        << ShortcutMap{{"Next", QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_PageDown)},
                       {"Del", QKeySequence(Qt::CTRL | Qt::Key_Delete)}}
        << QByteArray("Del\tCtrl+Del\nNext\tCtrl+Shift+PgDown");
    // The literal is split after \x9c because a hex escape takes in as many hex digits as follow,
    // and the "b" of "bersicht" is one.
    QTest::newRow("non-ASCII name in UTF-8")
        << ShortcutMap{{QStringLiteral("Übersicht"), QKeySequence(Qt::Key_F9)}}
        << QByteArray("\xc3\x9c" "bersicht\tF9");
}

void TestShortcutFile::golden()
{
    QFETCH(ShortcutMap, shortcuts);
    QFETCH(QByteArray, bytes);
    const QString file = path(QStringLiteral("golden"));
    QVERIFY(saveShortcuts(file, shortcuts));
    QCOMPARE(fileBytes(file), bytes);
    // After a successful save no file with the same name plus "~" may be left beside the target.
    QVERIFY(!QFile::exists(file + QLatin1Char('~')));

    ShortcutMap loaded;
    QVERIFY(loadShortcuts(file, loaded));
    QCOMPARE(loaded, shortcuts);
}

void TestShortcutFile::roundTrip()
{
    const QString file = path(QStringLiteral("roundtrip"));
    // Untidy on purpose: unsorted names, an empty line, an extra field and a line without a tab.
    // Saving must reduce this to four sorted, plain entries.
    writeBytes(file, "Z\tCtrl+Shift+N\nA\t\n\nM\tAlt+F4\tx\nnoTab\nB\tMeta+Return");
    ShortcutMap first;
    loadShortcuts(file, first);
    QVERIFY(saveShortcuts(file, first));
    const QByteArray written = fileBytes(file);
    QCOMPARE(written, QByteArray("A\t\nB\tMeta+Return\nM\tAlt+F4\nZ\tCtrl+Shift+N"));
    // A second load and save must reproduce the same bytes, so the written form is stable once
    // reached.
    ShortcutMap second;
    loadShortcuts(file, second);
    QVERIFY(saveShortcuts(file, second));
    QCOMPARE(fileBytes(file), written);
}

void TestShortcutFile::missingFileLeavesMap()
{
    ShortcutMap shortcuts{{"Keep", QKeySequence(Qt::Key_F8)}};
    // A missing file counts as success and leaves the caller's map as it was. An existing empty
    // file also succeeds but clears the map, as emptyFileClearsMap shows.
    QVERIFY(loadShortcuts(path(QStringLiteral("does-not-exist")), shortcuts));
    QCOMPARE(shortcuts, (ShortcutMap{{"Keep", QKeySequence(Qt::Key_F8)}}));
}

void TestShortcutFile::emptyFileClearsMap()
{
    const QString file = path(QStringLiteral("empty"));
    writeBytes(file, "");
    ShortcutMap shortcuts{{"Gone", QKeySequence(Qt::Key_F8)}};
    QVERIFY(loadShortcuts(file, shortcuts));
    QVERIFY(shortcuts.isEmpty());
}

void TestShortcutFile::translatedInterface()
{
    GermanKeyNames german;
    QVERIFY(QCoreApplication::installTranslator(&german));
    // Makes sure the translator is in force; without it the checks below would pass for the wrong
    // reason.
    QCOMPARE(QKeySequence(Qt::CTRL | Qt::Key_N).toString(QKeySequence::NativeText),
             QStringLiteral("Strg+N"));

    const QString file = path(QStringLiteral("translated"));
    QVERIFY(saveShortcuts(file, {{"FileNew", QKeySequence(Qt::CTRL | Qt::Key_N)}}));
    // The file holds the untranslated key names, so it does not depend on the language in use when
    // it was saved.
    QCOMPARE(fileBytes(file), QByteArray("FileNew\tCtrl+N"));

    // Covers translated names, a mix of both and plain names. "Ctrl+Umschalt+P" has to load as
    // Ctrl+Shift+P although its modifiers come from two languages.
    writeBytes(file, "FileNew\tStrg+N\nOther\tCtrl+Umschalt+P\nPlain\tCtrl+O");
    ShortcutMap loaded;
    loadShortcuts(file, loaded);
    // Loading had to happen under the German names; the comparisons below use key codes, so they
    // no longer need the translator.
    QCoreApplication::removeTranslator(&german);
    QCOMPARE(loaded.value("FileNew"), QKeySequence(Qt::CTRL | Qt::Key_N));
    QCOMPARE(loaded.value("Other"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P));
    QCOMPARE(loaded.value("Plain"), QKeySequence(Qt::CTRL | Qt::Key_O));
}

QTEST_MAIN(TestShortcutFile)
#include "tst_shortcutfile.moc"
