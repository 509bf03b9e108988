/*
 * Checks the reader desktopEntryProgram and the writer desktopEntryText. Hand-written entries go
 * through the reader alone and are compared with the expected program, then awkward paths go
 * through the writer and back through the reader and must come out unchanged. It runs without an
 * application object, so neither function may depend on one.
 */
#include "app/desktopentry_p.h"

#include <QTest>

// Reading back which program an entry starts, from the bytes as they sit in the file.
class TestDesktopEntry : public QObject
{
    Q_OBJECT
private slots:
    void programOfEntry_data();
    void programOfEntry();
    void writtenEntryReadsBack_data();
    void writtenEntryReadsBack();
};

void TestDesktopEntry::programOfEntry_data()
{
    QTest::addColumn<QByteArray>("entry");
    QTest::addColumn<QString>("program");

    QTest::newRow("plain") << QByteArray("[Desktop Entry]\nType=Application\nExec=sorvelle -url %u\n") << "sorvelle";
    QTest::newRow("absolute, no arguments") << QByteArray("[Desktop Entry]\nExec=/usr/bin/sorvelle\n")
                                            << "/usr/bin/sorvelle";
    QTest::newRow("CR LF line ends") << QByteArray("[Desktop Entry]\r\nExec=/opt/s -url %u\r\n") << "/opt/s";
    QTest::newRow("quoted with a blank") << QByteArray("[Desktop Entry]\nExec=\"/opt/my mail/sorvelle\" -url %u\n")
                                         << "/opt/my mail/sorvelle";
    // "\\\\" in the file is one backslash for the Exec rules, which then escapes the quote.
    QTest::newRow("escaped quote and dollar")
        << QByteArray("[Desktop Entry]\nExec=\"/opt/a\\\\\"b\\\\$c\" -url %u\n") << "/opt/a\"b$c";
    QTest::newRow("another group's Exec is not ours")
        << QByteArray("[Desktop Action New]\nExec=other\n[Desktop Entry]\nExec=ours %u\n") << "ours";
    // The Exec after the entry belongs to the action's group, so the answer is empty and not "x".
    QTest::newRow("action after the entry") << QByteArray("[Desktop Entry]\nName=S\n[Desktop Action X]\nExec=x\n")
                                            << "";
    QTest::newRow("no group") << QByteArray("Exec=loose\n") << "";
    // Without a closing quote the rest of the line is taken as the program, its blanks and the
    // "%u" included.
    QTest::newRow("unterminated quote") << QByteArray("[Desktop Entry]\nExec=\"/opt/s -url %u\n") << "/opt/s -url %u";
    // "%%" stands for one percent sign, while the "%u" after the blank is an argument and is
    // dropped.
    QTest::newRow("doubled percent") << QByteArray("[Desktop Entry]\nExec=/opt/100%%/s %u\n") << "/opt/100%/s";
    QTest::newRow("empty") << QByteArray() << "";
}

void TestDesktopEntry::programOfEntry()
{
    QFETCH(QByteArray, entry);
    QFETCH(QString, program);
    QCOMPARE(desktopEntryProgram(entry), program);
}

void TestDesktopEntry::writtenEntryReadsBack_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("plain") << "/usr/bin/sorvelle";
    QTest::newRow("blank") << "/home/u/my builds/sorvelle";
    // As plain text this is /opt/a"b$c\d%e/sorvelle: four characters that the Exec rules treat
    // specially, so the writer has to escape each and the reader has to undo it.
    QTest::newRow("quote, dollar, backslash, percent") << "/opt/a\"b$c\\d%e/sorvelle";
}

void TestDesktopEntry::writtenEntryReadsBack()
{
    QFETCH(QString, path);
    // What the program writes for itself is recognised as itself on the next start.
    QCOMPARE(desktopEntryProgram(desktopEntryText(path)), path);
}

QTEST_APPLESS_MAIN(TestDesktopEntry)
#include "tst_desktopentry.moc"
