#include "app/savedurls.h"
#include "app/urlhooks.h"
#include "app/urllaunch.h"

#include "scriptedprompts.h"

#include <QMouseEvent>
#include <QUrl>
#include <QtTest>

namespace {

// Records what the launcher asks of the windows above the shell.
class RecordingHooks : public UrlHooks
{
public:
    void composeMailTo(const QString &url, const QStringList &attachments, QWidget *) override
    {
        calls << QStringLiteral("compose ") + url + (attachments.isEmpty() ? QString() : QStringLiteral(" + ") + attachments.join(QLatin1Char(',')));
    }
    void openMessageFile(const QString &path, QWidget *) override { calls << QStringLiteral("file ") + path; }
    void viewMessageById(MsgViewer *viewer, const QString &id) override
    {
        calls << QStringLiteral("view ") + id + (viewer ? QString() : QStringLiteral(" without viewer"));
    }
    bool openExternal(const QUrl &url) override
    {
        calls << QStringLiteral("open ") + url.toString();
        return openSucceeds;
    }
    QString askText(QWidget *, const QString &caption, const QString &label) override
    {
        calls << QStringLiteral("ask ") + caption + QStringLiteral(" / ") + label;
        return answer;
    }

    QStringList calls;
    bool openSucceeds = true;
    QString answer;
};

// A viewer pointer the launcher only passes on; nothing ever dereferences it.
MsgViewer *const someViewer = reinterpret_cast<MsgViewer *>(quintptr(0x1000));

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
    void init();
    void cleanup();
    void dispatch_data();
    void dispatch();
    void unhandledURLReported();
    void deferredDescriptionCleaned();

private:
    RecordingHooks hooks;
    UrlHooks *previous = nullptr;
};

void TestURLLaunch::init()
{
    hooks.calls.clear();
    hooks.openSucceeds = true;
    hooks.answer.clear();
    previous = setUrlHooks(&hooks);
}

void TestURLLaunch::cleanup()
{
    setUrlHooks(previous);
    clearURLs();
}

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
    QTest::newRow("mailto keeps its escapes for the mail-to reader")
        << "mailto:bob@x.org?subject=Hi%0ABcc:%20x@evil" << false << false << none << -1
        << QStringList("compose mailto:bob@x.org?subject=Hi%0ABcc:%20x@evil") << "";
    QTest::newRow("mailto with slashes") << "MAILTO://bob@x.org" << false << false << none << -1
                                         << QStringList("compose mailto:bob@x.org") << "";
    QTest::newRow("mailto with Shift still writes mail") << "mailto:bob@x.org" << true << false << none << -1
                                                         << QStringList("compose mailto:bob@x.org") << "";
    QTest::newRow("own scheme writes mail") << "orvane:bob@x.org" << false << false << none << -1
                                            << QStringList("compose mailto:bob@x.org") << "";
    QTest::newRow("own scheme with Shift views the message")
        << "orvane:abc@news.example.org" << true << true << "&View Message" << -1
        << QStringList("view abc@news.example.org") << "";
    QTest::newRow("news link views the message")
        << "news:abc%40news.example.org..." << false << true << "&View Message" << -1
        << QStringList("view abc@news.example.org") << "";
    QTest::newRow("nntp link with slashes, no viewer")
        << "nntp://abc@news.example.org" << false << false << "&View Message" << -1 << QStringList() << "";
    QTest::newRow("news link in the web archive")
        << "news:a+b@news.example.org" << false << false << "View Message using &Google" << -1
        << QStringList("open https://groups.google.com/groups?q=msgid:a%2Bb@news.example.org&ic=1") << "";
    QTest::newRow("news link deferred")
        << "news:abc@news.example.org" << false << false << "View Message using Google (&Defer)" << -1
        << QStringList("ask Save 'https://groups.google.com/groups?q=msgid:abc@news.example.org&ic=1' / Description")
        << "https://groups.google.com/groups?q=msgid:abc@news.example.org&ic=1|later";
    // Handed to the desktop, a secure news link would come straight back to the program.
    QTest::newRow("secure news link views the message")
        << "snews:abc@news.example.org" << false << true << "&View Message" << -1
        << QStringList("view abc@news.example.org") << "";
    QTest::newRow("news menu closed") << "news:abc@news.example.org" << false << true << "" << -1
                                      << QStringList() << "";
    QTest::newRow("message file") << "file:///tmp/mail/saved.EML" << false << false << none << -1
                                  << QStringList("file /tmp/mail/saved.EML") << "";
    QTest::newRow("news file") << "file:///tmp/mail/article.nws" << false << false << none << -1
                               << QStringList("file /tmp/mail/article.nws") << "";
    QTest::newRow("other file left alone") << "file:///tmp/mail/notes.txt" << false << false << none << -1
                                           << QStringList() << "";
    QTest::newRow("web link opens") << "http://example.org/a" << false << false << none << -1
                                    << QStringList("open http://example.org/a") << "";
    QTest::newRow("secure web link opens") << "https://example.org/a" << false << false << none << -1
                                           << QStringList("open https://example.org/a") << "";
    QTest::newRow("ftp link opens") << "ftp://example.org/f" << false << false << none << -1
                                    << QStringList("open ftp://example.org/f") << "";
    QTest::newRow("wrapped web link loses its line break")
        << "http://example.org/long\n    /path" << false << false << none << -1
        << QStringList("open http://example.org/long/path") << "";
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

    ScriptedPrompts prompts;
    if (menuChoice != QLatin1String("-"))
        prompts.menu(menuChoice);
    if (promptAnswer >= 0)
        prompts.button(promptAnswer);
    hooks.answer = QStringLiteral("later");

    QMouseEvent event(QEvent::MouseButtonRelease, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton,
                      Qt::LeftButton, shift ? Qt::ShiftModifier : Qt::NoModifier);
    QVERIFY(launchURLWithAttachments(url, {}, nullptr, withViewer ? someViewer : nullptr, &event));
    QCOMPARE(hooks.calls, calls);
    QCOMPARE(savedList(), saved);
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
        QCOMPARE(asked.at(0).defaultButton, 2);
    }
}

void TestURLLaunch::unhandledURLReported()
{
    ScriptedPrompts prompts;
    hooks.openSucceeds = false;
    QVERIFY(!launchURL(QStringLiteral("http://example.org/%s%d%n"), nullptr));
    QCOMPARE(prompts.messages(),
             QStringList("Unable to find an application to handle this URL.\n\nhttp://example.org/%s%d%n"));
    QCOMPARE(prompts.requests(PromptKind::Message).at(0).level, 2);
}

void TestURLLaunch::deferredDescriptionCleaned()
{
    hooks.answer = QStringLiteral("two\tfields\r\nand a line");
    QVERIFY(deferURL(QStringLiteral("http://example.org/a\n b"), nullptr));
    hooks.answer.clear();
    QVERIFY(deferURL(QStringLiteral("http://example.org/c"), nullptr));
    QCOMPARE(savedList(), QStringLiteral("http://example.org/ab|twofieldsand a line\nhttp://example.org/c|"));
    QCOMPARE(hooks.calls, QStringList({"ask Save 'http://example.org/ab' / Description",
                                       "ask Save 'http://example.org/c' / Description"}));
}

QTEST_MAIN(TestURLLaunch)
#include "tst_urllaunch.moc"
