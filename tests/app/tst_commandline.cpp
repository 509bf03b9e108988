/*
 * Turns command-line messages into requests and checks the URL and the attachment list that come
 * out. parse() takes messages already escaped by hand, roundTrip() lets Orvane::ownMessage() do
 * the escaping so that both ends are checked as a pair, and dispatch() swaps in recording hooks to
 * count launches. The data rows write the scratch directory as %T, and the test functions expand
 * it just before use, in the input and in the expected values alike.
 */
#include "app/commandline.h"
#include "app/commandlinehooks_p.h"
#include "app/orvane.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Records each launch instead of opening anything, so dispatch() can check both how many there
// were and what they carried.
class RecordingHooks : public CommandLineHooks
{
public:
    struct Launch
    {
        QString url;
        QStringList attachments;
    };
    void launchURLWithAttachments(const QString &url, const QStringList &attachments) override
    {
        launches.append({url, attachments});
    }
    QList<Launch> launches;
};

} // namespace

// Messages as the running instance receives them: arguments escaped with blanks as "\s",
// joined by single blanks. "%T" stands for a scratch directory holding "a.txt",
// "dir with blank/f.txt" and "m.eml".
class TestCommandLine : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void parse_data();
    void parse();
    void roundTrip_data();
    void roundTrip();
    void dispatch_data();
    void dispatch();

private:
    QString expand(QString text) const { return text.replace(QLatin1String("%T"), dir.path()); }
    // SkipEmptyParts makes an empty column an empty list; without it the list would hold one empty
    // string and no row without attachments could match.
    QStringList expandList(const QString &joined) const
    {
        QStringList list;
        for (const QString &item : joined.split(QLatin1Char('|'), Qt::SkipEmptyParts))
            list << expand(item);
        return list;
    }

    QTemporaryDir dir;
};

void TestCommandLine::initTestCase()
{
    QVERIFY(dir.isValid());
    // The path is put into the messages unescaped: a blank would split it into two arguments and a
    // backslash would be read as an escape.
    QVERIFY(!dir.path().contains(QLatin1Char(' ')) && !dir.path().contains(QLatin1Char('\\')));
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("dir with blank")));
    // Empty files are enough, as the rows depend just on which paths exist; gone.eml and
    // missing.txt are not among them.
    for (const char *name : {"a.txt", "dir with blank/f.txt", "m.eml", "dir with blank/m.eml"}) {
        QFile file(dir.path() + QLatin1Char('/') + QLatin1String(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
}

void TestCommandLine::parse_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("attachments"); // joined with "|"

    QTest::newRow("empty") << "" << "" << "";
    QTest::newRow("blanks only") << "   " << "" << "";
    QTest::newRow("url") << "-url http://example.org/" << "http://example.org/" << "";
    QTest::newRow("url escaped blank") << "-url http://example.org/a\\sb" << "http://example.org/a b" << "";
    // The literal doubles each backslash: the parser sees \t, which becomes a tab, and \\, which
    // becomes one backslash.
    QTest::newRow("url escaped tab and backslash")
        << "-url a\\tb\\\\c" << "a\tb\\c" << "";
    QTest::newRow("url quoted") << "-url \"mailto:a@example.org\"" << "mailto:a@example.org" << "";
    // Quotes are removed only as a pair, so a lone one stays in the URL.
    QTest::newRow("url one quote") << "-url \"mailto:a" << "\"mailto:a" << "";
    QTest::newRow("url last is ignored") << "-url" << "" << "";
    QTest::newRow("url last after attachment") << "%T/a.txt -url" << "" << "%T/a.txt";
    QTest::newRow("email") << "-email a@example.org" << "mailto:a@example.org" << "";
    QTest::newRow("email blank in value") << "-email a\\sb@example.org" << "mailto:a b@example.org" << "";
    QTest::newRow("email and attach")
        << "-email a@example.org -attach %T/a.txt" << "mailto:a@example.org" << "%T/a.txt";
    QTest::newRow("email address never tested as file")
        << "-email %T/a.txt" << "mailto:%T/a.txt" << "";
    QTest::newRow("later url replaces earlier")
        << "-url http://example.org/ -email b@example.org" << "mailto:b@example.org" << "";
    // Between -url and -email the last one wins, but -file beats both, whichever comes first.
    QTest::newRow("file wins over url")
        << "-url http://example.org/ -file %T/m.eml" << "file://%T/m.eml" << "";
    QTest::newRow("file wins over later url")
        << "-file %T/m.eml -email b@example.org" << "file://%T/m.eml" << "";
    // A launcher passes a local file to "-url %u" as a bare path.
    QTest::newRow("url naming an existing message file")
        << "-url %T/dir\\swith\\sblank/m.eml" << "file://%T/dir%20with%20blank/m.eml" << "";
    QTest::newRow("url naming a missing file stays a URL") << "-url %T/gone.eml" << "%T/gone.eml" << "";
    QTest::newRow("file with blank is percent-encoded")
        << "-file %T/dir\\swith\\sblank/m.eml" << "file://%T/dir%20with%20blank/m.eml" << "";
    // Four backslashes here are two in the message and one in the path, which then becomes a
    // slash.
    QTest::newRow("file with backslashes")
        << "-file \"%T\\\\dir\\swith\\sblank\\\\m.eml\"" << "file://%T/dir%20with%20blank/m.eml" << "";
    QTest::newRow("attach blanks and backslashes")
        << "-attach %T\\\\dir\\swith\\sblank\\\\f.txt" << "" << "%T/dir with blank/f.txt";
    QTest::newRow("attach quoted") << "-attach \"%T/a.txt\"" << "" << "%T/a.txt";
    QTest::newRow("attach missing") << "-attach %T/missing.txt" << "" << "";
    QTest::newRow("attach empty quotes") << "-attach \"\"" << "" << "";
    // -attach takes the next word whatever it is: -url names no file and is dropped, and the
    // address left over is a bare word that names no file either.
    QTest::newRow("attach consumes an option")
        << "-attach -url http://example.org/" << "" << "";
    QTest::newRow("bare existing file") << "%T/a.txt" << "" << "%T/a.txt";
    QTest::newRow("bare missing file") << "%T/missing.txt" << "" << "";
    // Bare files and -attach share one list in the order given, and the repeated m.eml is kept.
    QTest::newRow("bare files in order")
        << "%T/m.eml -attach %T/a.txt %T/m.eml" << "" << "%T/m.eml|%T/a.txt|%T/m.eml";
    QTest::newRow("unknown options") << "-foo -bar" << "" << "";
    QTest::newRow("unknown option takes no value") << "-foo %T/a.txt" << "" << "%T/a.txt";
    QTest::newRow("options are case-sensitive") << "-URL http://example.org/" << "" << "";
    QTest::newRow("runs of blanks") << "-email   a@example.org  " << "mailto:a@example.org" << "";
    // The explicit length keeps the embedded NULs: 6 characters up to the blank, 19 of address and
    // 2 of padding make 27. Dropping the NULs turns the first word into -url.
    QTest::newRow("NUL padding")
        << QString::fromLatin1("-u\0rl http://example.org/\0\0", 27) << "http://example.org/" << "";
}

void TestCommandLine::parse()
{
    QFETCH(QString, message);
    QFETCH(QString, url);
    QFETCH(QString, attachments);

    const CommandLineRequest request = parseCommandLine(expand(message));
    QCOMPARE(request.url, expand(url));
    QCOMPARE(request.attachments, expandList(attachments));
}

void TestCommandLine::roundTrip_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("attachments");

    QTest::newRow("no arguments") << QStringList() << "" << "";
    QTest::newRow("path with blanks and backslashes")
        << QStringList{"-attach", "%T\\dir with blank\\f.txt"} << "" << "%T/dir with blank/f.txt";
    // An empty argument must neither count as a file nor disturb the option after it.
    QTest::newRow("empty argument") << QStringList{"", "-email", "a@example.org"}
                                    << "mailto:a@example.org" << "";
    QTest::newRow("url with blank and tab") << QStringList{"-url", "news:a b\tc"} << "news:a b\tc" << "";
    QTest::newRow("registered open command")
        << QStringList{"-url", "mailto:a@example.org?subject=Two words"}
        << "mailto:a@example.org?subject=Two words" << "";
}

void TestCommandLine::roundTrip()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, url);
    QFETCH(QString, attachments);

    for (QString &argument : arguments)
        argument = expand(argument);
    const CommandLineRequest request = parseCommandLine(Orvane::ownMessage(arguments));
    QCOMPARE(request.url, expand(url));
    QCOMPARE(request.attachments, expandList(attachments));
}

void TestCommandLine::dispatch_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("launches");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("attachments");

    QTest::newRow("empty message does nothing") << "" << 0 << "" << "";
    QTest::newRow("missing bare files do nothing") << "%T/missing.txt %T/gone" << 0 << "" << "";
    QTest::newRow("url last does nothing") << "-url" << 0 << "" << "";
    QTest::newRow("email with attachment")
        << "-email a@example.org -attach %T/a.txt" << 1 << "mailto:a@example.org" << "%T/a.txt";
    // parse() gets an empty URL for this same message; dispatching supplies a bare mailto: so that
    // the launch still has a URL.
    QTest::newRow("attachments alone") << "%T/a.txt" << 1 << "mailto:" << "%T/a.txt";
    QTest::newRow("message file") << "-url news:x -file %T/m.eml" << 1 << "file://%T/m.eml" << "";
}

void TestCommandLine::dispatch()
{
    QFETCH(QString, message);
    QFETCH(int, launches);
    QFETCH(QString, url);
    QFETCH(QString, attachments);

    RecordingHooks hooks;
    CommandLineHooks *previous = setCommandLineHooks(&hooks);
    dispatchCommandLine(expand(message));
    // Restored before the comparisons, because a failing QCOMPARE returns at once and would leave
    // the global pointer at a dead local.
    setCommandLineHooks(previous);

    QCOMPARE(hooks.launches.size(), launches);
    // first() must not be called on an empty list, so rows expecting no launch stop at the count.
    if (launches) {
        QCOMPARE(hooks.launches.first().url, expand(url));
        QCOMPARE(hooks.launches.first().attachments, expandList(attachments));
    }
}

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
