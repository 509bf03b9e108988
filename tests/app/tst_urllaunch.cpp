/*
 * Sends URLs through launchURLWithAttachments, launchURL and deferURL and checks where each one
 * ends: mail composing, message viewing, a message window, the desktop's opener or the list of
 * saved URLs. Every one of these ends but the saved list is replaced by a recorder that appends a
 * line to the shared urlEnds().calls, so comparing one list checks both which ends were reached
 * and in what order. The replacements stay in place for the whole run, while init() clears the
 * record and cleanup() closes windows and empties the saved URLs.
 */
#include "app/mainwindow.h"
#include "app/panes.h"
#include "app/savedurls_p.h"
#include "app/urllaunch.h"
#include "app/urlports.h"
#include "message/message.h"
#include "toolkit/platform/shellopen.h"

#include "installedport.h"
#include "scriptedprompts.h"
#include "testenvironment.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

namespace {

// Records what the launcher asks beyond itself, in order: the windows above the shell, the
// desktop's opener, the description asked for, and the message files opened (each file's
// X-Path header names it, read back from the window's pane).
class RecordingUrlEnds : public MailToComposing, public MessageIdViewing
{
public:
    // Attachments appear after " + " only when there are some, so a plain expected line also
    // proves that none were passed.
    void composeMailTo(const QString &url, const QStringList &attachments) override
    {
        calls << QStringLiteral("compose ") + url + (attachments.isEmpty() ? QString() : QStringLiteral(" + ") + attachments.join(QLatin1Char(',')));
    }
    // A null viewer is written into the line, so a call made without one cannot pass for a normal
    // view.
    void viewMessageById(MsgViewer *viewer, const QString &id) override
    {
        calls << QStringLiteral("view ") + id + (viewer ? QString() : QStringLiteral(" without viewer"));
    }

    QStringList calls;
    // The result the replaced shell launcher returns; false plays a desktop that has no program
    // for the URL.
    bool openSucceeds = true;
    // What the description box "types". It is always accepted, even when empty.
    QString answer;
};

// A function-local static lets the captureless lambdas, the pane and the prompts reach the same
// recorder without being handed a pointer. It is built on first use, so it exists when the test
// class binds its hooks reference.
RecordingUrlEnds &urlEnds()
{
    static RecordingUrlEnds ends;
    return ends;
}

// The description box answered from urlEnds().answer; every other prompt as scripted.
class RecordingPrompts : public ScriptedPrompts
{
public:
    // Text requests are answered here and never reach the base class, so they have to be checked
    // through calls, where caption and text are joined by " / ". Menus and questions still need a
    // scripted answer.
    PromptAnswer answer(const PromptRequest &request) override
    {
        if (request.kind != PromptKind::Text)
            return ScriptedPrompts::answer(request);
        urlEnds().calls << QStringLiteral("ask ") + request.caption + QStringLiteral(" / ") + request.text;
        PromptAnswer typed;
        typed.accepted = true;
        typed.text = urlEnds().answer;
        return typed;
    }
};

// The pane of a message window opened on a file.
class RecordingPane : public MsgViewer
{
public:
    using MsgViewer::MsgViewer;
    // Writes down the header instead of displaying anything. As the path comes from the message's
    // own header, the line proves that the right file was opened and parsed, not just that a
    // window appeared.
    void showMessage(const Message &message) override
    {
        urlEnds().calls << QStringLiteral("file ") + message.header(QStringLiteral("X-Path"));
    }
};

// A viewer pointer the launcher only passes on; nothing ever dereferences it.
MsgViewer *const someViewer = reinterpret_cast<MsgViewer *>(quintptr(0x1000));

// One "url|description" line per entry in list order; an empty string means that nothing was
// saved.
QString savedList()
{
    QStringList lines;
    for (const URL *entry : urlList())
        lines << entry->url() + QLatin1Char('|') + entry->description();
    return lines.join(QLatin1Char('\n'));
}

} // namespace

class TestURLLaunch : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void dispatch_data();
    void dispatch();
    void unhandledURLReported();
    void deferredDescriptionCleaned();

private:
    // Members are initialised in the order of declaration, so the environment comes first and
    // hooks is bound before the two ports below that take it. Keep that order when adding members.
    TestEnvironment environment;
    RecordingUrlEnds &hooks = urlEnds();
    InstalledPort<MailToComposing> composing{mailToComposing(), hooks};
    InstalledPort<MessageIdViewing> viewing{messageIdViewing(), hooks};
    // Message files under their names in the rows, with "<dir>" standing for this directory.
    QTemporaryDir files;
};

void TestURLLaunch::initTestCase()
{
    // Message windows get a recording pane from here on. The constructor arguments are passed on
    // unchanged, so parent and owner are the real ones.
    setMsgViewerFactory([](QWidget *parent, bool embedded, MainWindow *owner) -> MsgViewer * {
        return new RecordingPane(parent, embedded, owner);
    });
    // The upper-case .EML shows that the suffix is matched whatever its case. notes.txt is created
    // too, so the row that expects it to be left alone cannot pass merely because the file is
    // missing.
    for (const char *name : {"saved.EML", "article.nws", "notes.txt"}) {
        const QString path = files.filePath(QLatin1String(name));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // One header, a blank line and a body make the smallest message the pane can read its
        // X-Path from. The path is built from the same directory that dispatch() puts in place of
        // "<dir>".
        file.write("X-Path: " + path.toUtf8() + "\n\nText\n");
    }
    setShellLauncherForTesting([](const QString &, const QStringList &arguments) {
        urlEnds().calls << QStringLiteral("open ") + arguments.join(QLatin1Char(' '));
        return urlEnds().openSucceeds;
    });
}

void TestURLLaunch::cleanupTestCase()
{
    // Both replacements are global state, so they are taken out again once the last test is done.
    setShellLauncherForTesting(ShellLauncher());
    setMsgViewerFactory({});
}

void TestURLLaunch::init()
{
    hooks.calls.clear();
    hooks.openSucceeds = true;
    hooks.answer.clear();
}

void TestURLLaunch::cleanup()
{
    // Opening a message file leaves a top-level MainWindow behind, which would otherwise stay
    // around for the following rows.
    for (QWidget *window : QApplication::topLevelWidgets())
        if (qobject_cast<MainWindow *>(window))
            window->close();
    // Closing may only schedule a deletion, and no event loop is running here to carry it out.
    // Sending the deferred deletes now destroys the windows before the next row starts.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    clearURLs();
}

// Each row gives one URL and the complete trace it should leave. An empty calls list is an
// expectation too: nothing at all may be reached.
void TestURLLaunch::dispatch_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("shift");
    QTest::addColumn<bool>("withViewer");
    QTest::addColumn<QString>("menuChoice");   // "-" means no menu is expected
    QTest::addColumn<int>("promptAnswer");     // -1 means no question is expected
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<QString>("saved");

    const QString none = QStringLiteral("-");
    // %0A has to arrive still escaped. Decoded at this point, it would turn into a line break and
    // make "Bcc: x@evil" look like a header line of its own.
    QTest::newRow("mailto keeps its escapes for the mail-to reader")
        << "mailto:bob@x.org?subject=Hi%0ABcc:%20x@evil" << false << false << none << -1
        << QStringList("compose mailto:bob@x.org?subject=Hi%0ABcc:%20x@evil") << "";
    // The scheme is recognised in any case, and what is passed on is rewritten to lower case
    // without the slashes.
    QTest::newRow("mailto with slashes") << "MAILTO://bob@x.org" << false << false << none << -1
                                         << QStringList("compose mailto:bob@x.org") << "";
    QTest::newRow("mailto with Shift still writes mail") << "mailto:bob@x.org" << true << false << none << -1
                                                         << QStringList("compose mailto:bob@x.org") << "";
    // The same form of address means two things in this scheme: without Shift it is a mail
    // recipient, with Shift, as in the next row, it is a message id that goes through the news
    // menu.
    QTest::newRow("own scheme writes mail") << "orvane:bob@x.org" << false << false << none << -1
                                            << QStringList("compose mailto:bob@x.org") << "";
    QTest::newRow("own scheme with Shift views the message")
        << "orvane:abc@news.example.org" << true << true << "&View Message" << -1
        << QStringList("view abc@news.example.org") << "";
    // Two repairs in one row: %40 is decoded to "@", and the dots at the end, as found after a
    // link in running text, are cut off.
    QTest::newRow("news link views the message")
        << "news:abc%40news.example.org..." << false << true << "&View Message" << -1
        << QStringList("view abc@news.example.org") << "";
    // Without a viewer the chosen menu entry does nothing: there is no view call, and the launch
    // still counts as handled.
    QTest::newRow("nntp link with slashes, no viewer")
        << "nntp://abc@news.example.org" << false << false << "&View Message" << -1 << QStringList() << "";
    // The "+" of the id becomes %2B, because a bare "+" in a query is commonly read as a space.
    // The "@" stays as it is.
    QTest::newRow("news link in the web archive")
        << "news:a+b@news.example.org" << false << false << "View Message using &Google" << -1
        << QStringList("open https://groups.google.com/groups?q=msgid:a%2Bb@news.example.org&ic=1") << "";
    // What gets saved is the web archive address, not the news link, and nothing is opened.
    QTest::newRow("news link deferred")
        << "news:abc@news.example.org" << false << false << "View Message using Google (&Defer)" << -1
        << QStringList("ask Save 'https://groups.google.com/groups?q=msgid:abc@news.example.org&ic=1' / Description")
        << "https://groups.google.com/groups?q=msgid:abc@news.example.org&ic=1|later";
    // Handed to the desktop, a secure news link would come straight back to the program.
    QTest::newRow("secure news link views the message")
        << "snews:abc@news.example.org" << false << true << "&View Message" << -1
        << QStringList("view abc@news.example.org") << "";
    // An empty choice still scripts a menu, one that is closed without picking an entry; only "-"
    // stands for no menu.
    QTest::newRow("news menu closed") << "news:abc@news.example.org" << false << true << "" << -1
                                      << QStringList() << "";
    QTest::newRow("message file") << "file://<dir>/saved.EML" << false << false << none << -1
                                  << QStringList("file <dir>/saved.EML") << "";
    QTest::newRow("news file") << "file://<dir>/article.nws" << false << false << none << -1
                               << QStringList("file <dir>/article.nws") << "";
    // A local file of another kind is dropped silently: neither opened, nor asked about, nor
    // reported.
    QTest::newRow("other file left alone") << "file://<dir>/notes.txt" << false << false << none << -1
                                           << QStringList() << "";
    QTest::newRow("web link opens") << "http://example.org/a" << false << false << none << -1
                                    << QStringList("open http://example.org/a") << "";
    QTest::newRow("secure web link opens") << "https://example.org/a" << false << false << none << -1
                                           << QStringList("open https://example.org/a") << "";
    QTest::newRow("ftp link opens") << "ftp://example.org/f" << false << false << none << -1
                                    << QStringList("open ftp://example.org/f") << "";
    // The line break goes together with the four spaces that follow it, so "long", break, "
    // /path" becomes "long/path".
    QTest::newRow("wrapped web link loses its line break")
        << "http://example.org/long\n    /path" << false << false << none << -1
        << QStringList("open http://example.org/long/path") << "";
    // Schemes other than the ones above need a confirmation: 1 opens, while 2 and a closed box (0)
    // both leave the URL alone.
    QTest::newRow("other scheme asked and allowed") << "telnet://bbs.example.org" << false << false << none << 1
                                                    << QStringList("open telnet://bbs.example.org") << "";
    QTest::newRow("other scheme asked and refused") << "telnet://bbs.example.org" << false << false << none << 2
                                                    << QStringList() << "";
    QTest::newRow("other scheme, question closed") << "gopher://g.example.org" << false << false << none << 0
                                                   << QStringList() << "";
    QTest::newRow("Shift saves a web link for later")
        << "http://example.org/a" << true << false << none << -1
        << QStringList("ask Save 'http://example.org/a' / Description") << "http://example.org/a|later";
}

void TestURLLaunch::dispatch()
{
    QFETCH(QString, url);
    QFETCH(bool, shift);
    QFETCH(bool, withViewer);
    QFETCH(QString, menuChoice);
    QFETCH(int, promptAnswer);
    QFETCH(QStringList, calls);
    QFETCH(QString, saved);
    const QString dir = QStringLiteral("<dir>");
    // The directory name is known only at run time, so it is filled into the URL and the expected
    // calls alike.
    url.replace(dir, files.path());
    for (QString &call : calls)
        call.replace(dir, files.path());

    RecordingPrompts prompts;
    if (menuChoice != QLatin1String("-"))
        prompts.menu(menuChoice);
    if (promptAnswer >= 0)
        prompts.button(promptAnswer);
    // Set for every row, but it only shows in the rows where a description is asked for.
    hooks.answer = QStringLiteral("later");

    // Shift reaches the launcher through the modifiers of this event; otherwise the event is the
    // same in every row.
    QMouseEvent event(QEvent::MouseButtonRelease, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton,
                      Qt::LeftButton, shift ? Qt::ShiftModifier : Qt::NoModifier);
    // True is expected in every row, also when the user refuses or the file is ignored. The result
    // says that the URL was dealt with, not that something was opened.
    QVERIFY(launchURLWithAttachments(url, {}, nullptr, withViewer ? someViewer : nullptr, &event));
    QCOMPARE(hooks.calls, calls);
    QCOMPARE(savedList(), saved);
    // Nothing pending and nothing unscripted together mean that exactly the scripted prompts were
    // shown, no fewer and no more.
    QCOMPARE(prompts.pending(), 0);
    QCOMPARE(prompts.unscripted(), 0);

    if (menuChoice != QLatin1String("-")) {
        const QList<PromptRequest> menus = prompts.requests(PromptKind::Menu);
        QCOMPARE(menus.size(), 1);
        QCOMPARE(menus.at(0).menuTexts, QStringList({"&View Message", "View Message using &Google",
                                                     "View Message using Google (&Defer)"}));
    }
    if (promptAnswer >= 0) {
        const QList<PromptRequest> asked = prompts.requests(PromptKind::MsgBox);
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.at(0).text, QStringLiteral("Open '%1' with an external program?").arg(url));
        QCOMPARE(asked.at(0).buttons, QStringList({"&Open", "&Don't Open"}));
        // The default is the second button, "Don't Open", so confirming without reading does not
        // start a program.
        QCOMPARE(asked.at(0).defaultButton, 2);
    }
}

void TestURLLaunch::unhandledURLReported()
{
    RecordingPrompts prompts;
    hooks.openSucceeds = false;
    // The percent sequences must come out of the message unchanged, which they would not if the
    // URL were used as a format string. init() sets openSucceeds back for the next test.
    QVERIFY(!launchURL(QStringLiteral("http://example.org/%s%d%n"), nullptr));
    QCOMPARE(prompts.messages(),
             QStringList("Unable to find an application to handle this URL.\n\nhttp://example.org/%s%d%n"));
    QCOMPARE(prompts.requests(PromptKind::Message).at(0).level, 2);
}

// Tab, CR and LF are deleted, not replaced by spaces, so "two", tab, "fields" ends up as
// "twofields". The URL loses its break and the space after it before the box is shown, since the
// caption already holds the joined form.
void TestURLLaunch::deferredDescriptionCleaned()
{
    RecordingPrompts prompts;
    hooks.answer = QStringLiteral("two\tfields\r\nand a line");
    QVERIFY(deferURL(QStringLiteral("http://example.org/a\n b"), nullptr));
    // An accepted but empty description still saves the URL and leaves nothing after the "|".
    hooks.answer.clear();
    QVERIFY(deferURL(QStringLiteral("http://example.org/c"), nullptr));
    QCOMPARE(savedList(), QStringLiteral("http://example.org/ab|twofieldsand a line\nhttp://example.org/c|"));
    QCOMPARE(hooks.calls, QStringList({"ask Save 'http://example.org/ab' / Description",
                                       "ask Save 'http://example.org/c' / Description"}));
}

QTEST_MAIN(TestURLLaunch)
#include "tst_urllaunch.moc"
