#include "../store/groupfixture.h"
#include "messagerecorder.h"
#include "scriptedprompts.h"
#include "testenvironment.h"
#include "installedport.h"
#include "../message/messagefileportfakes.h"
#include "viewertestrun.h"

#include "accounts/account.h"
#include "accounts/accountfetchiddialog.h"
#include "accounts/accountlist.h"
#include "accounts/accounttypes.h"
#include "message/messagefileports.h"
#include "store/group.h"
#include "store/groupindex.h"
#include "store/grouplist.h"
#include "store/grouptypes.h"
#include "store/indexrecord.h"
#include "toolkit/platform/shellopen.h"
#include "toolkit/settings/config.h"
#include "toolkit/util/clock.h"
#include "toolkit/util/tempfiles.h"
#include "viewer/attachmenticondrag.h"
#include "viewer/messagehighlighter.h"
#include "viewer/messageviewer.h"
#include "viewer/msgviewheader_p.h"
#include "viewer/viewerports.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QTextDocument>
#include <QClipboard>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QListWidget>
#include <QTimer>
#include <QFile>
#include <QMimeData>
#include <QTextBlock>
#include <QTextLayout>
#include <QFileInfo>
#include <QLabel>
#include <QPrinter>
#include <QTest>

#include <ctime>
#include <memory>

namespace {

const QByteArray plainMail = "From: Jane Doe <jane@example.org>\n"
                             "To: me@example.net\n"
                             "Subject: Hello\n"
                             "Message-ID: <hello@example.org>\n"
                             "Date: Tue, 15 Dec 2026 10:00:00 +0000\n"
                             "\n"
                             "Hi there\n> quoted\n";

QByteArray threeAttachments()
{
    return "From: a@example.org\n"
           "Subject: Files\n"
           "MIME-Version: 1.0\n"
           "Content-Type: multipart/mixed; boundary=\"BB\"\n"
           "\n"
           "--BB\n"
           "Content-Type: text/plain\n"
           "\n"
           "Body text\n"
           "--BB\n"
           "Content-Type: text/plain; name=\"one.txt\"\n"
           "Content-Disposition: attachment; filename=\"one.txt\"\n"
           "\n"
           "first\n"
           "--BB\n"
           "Content-Type: application/pdf; name=\"two.pdf\"\n"
           "Content-Disposition: attachment; filename=\"two.pdf\"\n"
           "\n"
           "second\n"
           "--BB\n"
           "Content-Type: text/plain; name=\"three.txt\"\n"
           "Content-Disposition: attachment; filename=\"three.txt\"\n"
           "\n"
           "third\n"
           "--BB--\n";
}

} // namespace

// No identity of these tests keeps its own sent-mail group.
class NoSentMailGroups final : public SentMailGroups
{
public:
    Group *identitySentMailGroup(const Identity *) override { return nullptr; }
};

class TestViewer : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestEnvironment> environment;
    std::unique_ptr<MessageRecorder> recorder;
    Group *folder = nullptr;
    NoSentMailGroups sentGroups;
    InstalledPort<SentMailGroups> sentGroupsInstalled{sentMailGroups(), sentGroups};
    // No identities unless a test installs its own over these.
    FakeMessageIdentities noIdentities;
    QList<QStringList> launches;

    int store(const QByteArray &raw, Group *target = nullptr)
    {
        Message message(raw);
        Group *group = target ? target : folder;
        const int number = group->storeMessage(message, 0);
        // Opened as a list showing it opens it, so that a replaced message renews its summary.
        group->open(nullptr, ListDisplayMode::EveryMessage);
        return number;
    }

    QByteArray stored(int number) { return folder->messageData(number, true); }

    static void selectParts(MessageViewer &viewer, const QStringList &labels)
    {
        for (int row = 0; row < viewer.attachmentView->count(); ++row) {
            QListWidgetItem *item = viewer.attachmentView->item(row);
            item->setSelected(labels.contains(item->text()));
        }
    }

    static QStringList labels(MessageViewer &viewer)
    {
        QStringList list;
        for (int row = 0; row < viewer.attachmentView->count(); ++row)
            list << viewer.attachmentView->item(row)->text();
        return list;
    }

private slots:
    void initTestCase()
    {
        startViewerTestRun(environment, recorder);
        setShellLauncherForTesting([this](const QString &program, const QStringList &arguments) {
            launches.append(QStringList{program} + arguments);
            return launchSucceeds;
        });
    }

    void init()
    {
        groupfixture::resetStore();
        Config::resetToDefaults();
        Config::setBool(ConfigKey::AutoSend, false);
        deleteAllAccounts();
        folder = new Group(QStringLiteral("Folder"), GroupType::Folder);
        launches.clear();
        launchSucceeds = true;
    }

    void cleanup()
    {
        groupStore().setOutbox(nullptr);
        deleteAllAccounts();
        groupfixture::resetStore();
    }

    void showsPlainTextAndMarksRead()
    {
        const int n = store(plainMail);
        MessageViewer viewer(nullptr, true, nullptr);
        QVERIFY(viewer.openMessage(folder, n, false, nullptr, false, true, false));
        QVERIFY(viewer.browser->toPlainText().startsWith(QStringLiteral("Hi there\n> quoted\n")));
        QVERIFY(viewer.hasStoredMessage());
        QVERIFY(indexRecord(folder, n)->flags & IndexFlag::Read);
        QVERIFY(!viewer.header->isHidden());
        QCOMPARE(viewer.header->fromLabel->text(),
                 QStringLiteral("<b>From:</b> Jane Doe &lt;jane@example.org&gt; "));
        QVERIFY(viewer.header->htmlLabel->text().isEmpty());
        QVERIFY(viewer.attachmentView->isHidden());
        QVERIFY(viewer.highlighter->enabled);
        // The same message again without reload does nothing.
        folder->setRead(n, false, false);
        QVERIFY(viewer.openMessage(folder, n, false, nullptr, false, true, false));
        QVERIFY(!(indexRecord(folder, n)->flags & IndexFlag::Read));
        QVERIFY(viewer.openMessage(folder, n, true, nullptr, false, true, false));
        QVERIFY(indexRecord(folder, n)->flags & IndexFlag::Read);
    }

    // The quote colours come back for a plain message shown after an HTML one.
    void plainTextColouredAfterHtml()
    {
        const int html = store("From: a@example.org\nSubject: h\nMIME-Version: 1.0\n"
                               "Content-Type: text/html\n\n<p>Hello <b>you</b></p>\n");
        const int plain = store(plainMail);
        MessageViewer viewer(nullptr, true, nullptr);
        viewer.resize(400, 300);
        viewer.show();
        QVERIFY(viewer.openMessage(folder, html, false, nullptr, false, true, false));
        QVERIFY(viewer.openMessage(folder, plain, false, nullptr, false, true, false));
        QTest::qWait(50);
        const QTextBlock quoted = viewer.browser->document()->findBlockByNumber(1);
        QCOMPARE(quoted.text(), QStringLiteral("> quoted"));
        QVERIFY(!quoted.layout()->formats().isEmpty());
    }

    void emptyMessageHidesStrips()
    {
        const int n = store(plainMail);
        MessageViewer viewer(nullptr, true, nullptr);
        viewer.openMessage(folder, n, false, nullptr, false, true, false);
        viewer.openMessage(nullptr, 0, false, nullptr, false, true, false);
        QVERIFY(!viewer.hasMessage());
        QVERIFY(viewer.header->isHidden());
        QVERIFY(viewer.browser->toPlainText().isEmpty());
    }

    // The subject as the list shows it: numbers keep their grouping commas.
    void subjectInTheStrip_data()
    {
        QTest::addColumn<QByteArray>("subject");
        QTest::addColumn<QString>("label");
        QTest::newRow("money") << QByteArray("$1,000,000") << "<b>Subject:</b> $1,000,000";
        QTest::newRow("two numbers") << QByteArray("Items 1,2 and 3,5") << "<b>Subject:</b> Items 1,2 and 3,5";
        QTest::newRow("words") << QByteArray("tea,cake") << "<b>Subject:</b> tea, cake";
        QTest::newRow("escaped") << QByteArray("a<b>,1") << "<b>Subject:</b> a&lt;b&gt;, 1";
    }

    void subjectInTheStrip()
    {
        QFETCH(QByteArray, subject);
        QFETCH(QString, label);
        const int n = store("From: a@example.org\nSubject: " + subject + "\n\nText\n");
        MessageViewer viewer(nullptr, true, nullptr);
        QVERIFY(viewer.openMessage(folder, n, false, nullptr, false, true, false));
        QCOMPARE(viewer.header->subjectLabel->text(), label);
    }

    void htmlAndImageParts()
    {
        const int html = store("From: a@example.org\nSubject: h\nMIME-Version: 1.0\n"
                               "Content-Type: text/html\n\n<p>Hello <b>you</b></p>\n");
        const int image = store("From: a@example.org\nSubject: i\nMIME-Version: 1.0\n"
                                "Content-Type: image/png\nContent-Transfer-Encoding: base64\n\n"
                                "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==\n");
        MessageViewer viewer(nullptr, true, nullptr);
        viewer.openMessage(folder, html, false, nullptr, false, true, false);
        QCOMPARE(viewer.header->htmlLabel->text(), QStringLiteral("HTML"));
        QVERIFY(viewer.browser->isHtml);
        QCOMPARE(viewer.browser->toPlainText().trimmed(), QStringLiteral("Hello you"));
        viewer.openMessage(folder, image, false, nullptr, false, true, false);
        QVERIFY(viewer.header->htmlLabel->text().isEmpty());
        QVERIFY(viewer.browser->toHtml().contains(QStringLiteral("cid:_1")));
        QVERIFY(viewer.browser->showsImage(QUrl(QStringLiteral("cid:_1"))));
    }

    void focusHighlightsPaneStrip_data()
    {
        QTest::addColumn<bool>("embedded");
        QTest::addColumn<bool>("refillWhileFocused");
        QTest::newRow("pane") << true << false;
        QTest::newRow("pane, message changed while focused") << true << true;
        QTest::newRow("own window") << false << false;
    }

    void focusHighlightsPaneStrip()
    {
        QFETCH(bool, embedded);
        QFETCH(bool, refillWhileFocused);
        const QByteArray withRows = "From: Jane Doe <jane@example.org>\nTo: someone@example.net\n"
                                    "Cc: other@example.net\nSubject: Rows\n\nText\n";
        const int first = store(withRows);
        const int second = store(threeAttachments());
        MessageViewer viewer(nullptr, embedded, nullptr);
        QPalette colours = viewer.palette();
        colours.setColor(QPalette::Active, QPalette::Window, Qt::white);
        colours.setColor(QPalette::Active, QPalette::WindowText, Qt::black);
        colours.setColor(QPalette::Inactive, QPalette::Window, Qt::lightGray);
        colours.setColor(QPalette::Inactive, QPalette::WindowText, Qt::darkGray);
        colours.setColor(QPalette::Active, QPalette::Highlight, Qt::blue);
        colours.setColor(QPalette::Active, QPalette::HighlightedText, Qt::yellow);
        viewer.setPalette(colours);
        QVERIFY(viewer.openMessage(folder, first, false, nullptr, false, true, false));
        const QColor before = viewer.header->palette().color(QPalette::Active, QPalette::Window);

        QFocusEvent in(QEvent::FocusIn);
        QApplication::sendEvent(viewer.browser, &in);
        if (refillWhileFocused)
            QVERIFY(viewer.openMessage(folder, second, false, nullptr, false, true, false));
        const QPalette strip = viewer.header->palette();
        if (!embedded) {
            QCOMPARE(strip.color(QPalette::Active, QPalette::Window), before);
            return;
        }
        QCOMPARE(strip.color(QPalette::Active, QPalette::Window), QColor(Qt::blue));
        QCOMPARE(strip.color(QPalette::Active, QPalette::WindowText), QColor(Qt::yellow));
        // The buttons, those of the rows and the parts button too, stay unhighlighted.
        QVERIFY(viewer.header->buttons.size() > 3);
        QCOMPARE(viewer.header->buttons.contains(viewer.header->partsButton),
                 refillWhileFocused);
        for (QWidget *button : viewer.header->buttons) {
            QCOMPARE(button->palette().color(QPalette::Active, QPalette::Window),
                     QColor(Qt::lightGray));
            QCOMPARE(button->palette().color(QPalette::Active, QPalette::WindowText),
                     QColor(Qt::darkGray));
        }

        QFocusEvent out(QEvent::FocusOut);
        QApplication::sendEvent(viewer.browser, &out);
        QCOMPARE(viewer.header->palette().color(QPalette::Active, QPalette::Window),
                 QColor(Qt::lightGray));
        QCOMPARE(viewer.header->palette().color(QPalette::Active, QPalette::WindowText),
                 QColor(Qt::darkGray));
    }

    void sourceViewFiltersAndEditSaves()
    {
        const int n = store("From: a@example.org\nSubject: s\n\nDEL\x7f here\n");
        Config::setBool(ConfigKey::ASCIIRawDisplay, true);
        MessageViewer viewer(nullptr, true, nullptr);
        viewer.openMessage(folder, n, false, nullptr, false, true, false);
        viewer.viewSource(false);
        QVERIFY(viewer.sourceView);
        QVERIFY(!viewer.browser->toPlainText().contains(QChar(0x7f)));
        QVERIFY(viewer.browser->toPlainText().contains(QStringLiteral("DEL here")));

        Config::setBool(ConfigKey::ASCIIRawDisplay, false);
        viewer.editMessage();
        QVERIFY(viewer.editing);
        QVERIFY(!viewer.browser->isReadOnly());
        QTextCursor cursor(viewer.browser->document());
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(QStringLiteral("added\n"));
        QVERIFY(viewer.save());
        QVERIFY(!viewer.editing);
        QVERIFY(stored(n).endsWith("added\n"));
    }

    void unsavedEditPrompt_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<bool>("editingAfter");
        QTest::addColumn<bool>("saved");
        QTest::newRow("lose changes") << 1 << false << false;
        QTest::newRow("save changes") << 2 << false << true;
        QTest::newRow("continue") << 3 << true << false;
    }

    void unsavedEditPrompt()
    {
        QFETCH(int, button);
        QFETCH(bool, editingAfter);
        QFETCH(bool, saved);
        const int n = store(plainMail);
        MessageViewer viewer(nullptr, true, nullptr);
        viewer.openMessage(folder, n, false, nullptr, false, true, false);
        viewer.editMessage();
        viewer.browser->textCursor().insertText(QStringLiteral("X"));
        ScriptedPrompts prompts;
        prompts.button(button);
        viewer.editMessage();
        QCOMPARE(viewer.editing, editingAfter);
        QCOMPARE(stored(n).startsWith("X"), saved);
        QVERIFY(prompts.last().text.startsWith(QStringLiteral("This message has unsaved changes.")));
    }

    void attachmentsListed()
    {
        const int n = store(threeAttachments());
        MessageViewer viewer(nullptr, true, nullptr);
        viewer.openMessage(folder, n, false, nullptr, false, true, false);
        QCOMPARE(labels(viewer), (QStringList{"one.txt", "two.pdf", "three.txt"}));
        QVERIFY(!viewer.attachmentView->isHidden());
        QVERIFY(viewer.header->partsButton);
    }

    void copyPutsSelectedAttachmentsOnTheClipboard_data()
    {
        QTest::addColumn<QStringList>("selected");
        QTest::addColumn<bool>("iconsFocused");
        QTest::addColumn<QList<QByteArray>>("contents"); // empty: nothing copied
        // A part ends before the line break that leads to the next boundary.
        QTest::newRow("two icons") << QStringList{"one.txt", "three.txt"} << true
                                   << QList<QByteArray>{"first", "third"};
        QTest::newRow("one icon") << QStringList{"two.pdf"} << true << QList<QByteArray>{"second"};
        QTest::newRow("none selected") << QStringList{} << true << QList<QByteArray>{};
        QTest::newRow("text pane focused") << QStringList{"one.txt"} << false
                                           << QList<QByteArray>{};
    }

    void copyPutsSelectedAttachmentsOnTheClipboard()
    {
        QFETCH(QStringList, selected);
        QFETCH(bool, iconsFocused);
        QFETCH(QList<QByteArray>, contents);
        QApplication::clipboard()->setText(QStringLiteral("before"));
        const int n = store(threeAttachments());
        MessageViewer viewer(nullptr, true, nullptr);
        viewer.openMessage(folder, n, false, nullptr, false, true, false);
        viewer.show();
        viewer.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&viewer));
        selectParts(viewer, selected);
        QWidget *focused = iconsFocused ? static_cast<QWidget *>(viewer.attachmentView)
                                        : static_cast<QWidget *>(viewer.browser);
        focused->setFocus();
        QTRY_VERIFY(focused->hasFocus());
        viewer.copy();

        const QMimeData *copied = QApplication::clipboard()->mimeData();
        QVERIFY(copied);
        if (contents.isEmpty()) {
            QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("before"));
            return;
        }
        QVERIFY(copied->hasFormat(QStringLiteral("application/x-qiconlist")));
        const QByteArray list = copied->data(QStringLiteral("text/uri-list"));
        QVERIFY(list.endsWith(QByteArray("\r\n\0", 3)));
        const QList<QByteArray> uris = list.left(list.size() - 3).split('\n');
        QCOMPARE(uris.size(), contents.size());
        for (int i = 0; i < uris.size(); ++i) {
            const QString path = QUrl(QString::fromLatin1(uris.at(i).trimmed())).toLocalFile();
            QCOMPARE(QFileInfo(path).fileName(), selected.at(i));
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), contents.at(i));
            QCOMPARE(file.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup
                                           | QFile::WriteOther),
                     QFile::Permissions());
        }
        const QList<AttachmentIconDrag::Item> icons = AttachmentIconDrag::decodeIconList(
            copied->data(QStringLiteral("application/x-qiconlist")));
        QStringList iconTexts;
        for (const AttachmentIconDrag::Item &icon : icons)
            iconTexts << icon.text;
        QCOMPARE(iconTexts, selected);
    }

    void fetchBody_data()
    {
        QTest::addColumn<bool>("headerOnly");
        QTest::addColumn<bool>("newsAccount");
        QTest::addColumn<bool>("chosen");
        QTest::addColumn<QStringList>("reports");
        QTest::addColumn<QByteArray>("fetchIds");
        QTest::newRow("whole message") << false << true << true << QStringList{} << QByteArray();
        QTest::newRow("headers only, no news account")
            << true << false << true
            << QStringList{"There are no news accounts set up to retrieve messages"}
            << QByteArray();
        QTest::newRow("headers only, account chosen")
            << true << true << true
            << QStringList{"The message(s) will be retrieved on the account's next fetch"}
            << QByteArray("<article@example.org>\n");
        QTest::newRow("headers only, choice cancelled")
            << true << true << false << QStringList{} << QByteArray();
    }

    void fetchBody()
    {
        QFETCH(bool, headerOnly);
        QFETCH(bool, newsAccount);
        QFETCH(bool, chosen);
        QFETCH(QStringList, reports);
        QFETCH(QByteArray, fetchIds);
        const QByteArray raw = "From: a@example.org\nNewsgroups: comp.misc\nSubject: Long\n"
                               "Message-ID: <article@example.org>\n\nBody\n";
        const int n = folder->storeMessageData(raw, headerOnly, nullptr, 0, 0, false, false,
                                               false, 0, 0, false);
        QVERIFY(n > 0);
        folder->open(nullptr, ListDisplayMode::EveryMessage);
        Account *news = newsAccount
            ? new Account(QStringLiteral("News"), AccountType::News, QStringLiteral("news.example"), 119,
                          QString(), QString(), 0, 0, 0, 0, 0, 0, 0, 0, 0, QString(), QString(),
                          0, 0, 0, 7)
            : nullptr;
        if (news)
            QFile::remove(news->fetchIdsPath());
        int asked = 0;
        setFetchIdRunnerForTesting([&asked, chosen](AccountFetchIDDialog &) {
            ++asked;
            return chosen ? int(QDialog::Accepted) : int(QDialog::Rejected);
        });
        MessageViewer viewer(nullptr, true, nullptr);
        QVERIFY(viewer.openMessage(folder, n, false, nullptr, false, true, false));
        recorder->clear();
        viewer.fetchBody();
        setFetchIdRunnerForTesting({});
        QCOMPARE(recorder->texts(), reports);
        QCOMPARE(asked, headerOnly && newsAccount ? 1 : 0);
        if (news) {
            QFile ids(news->fetchIdsPath());
            QCOMPARE(ids.open(QIODevice::ReadOnly) ? ids.readAll() : QByteArray(), fetchIds);
        }
    }

    void removeAttachments_data()
    {
        QTest::addColumn<QStringList>("removed");
        QTest::addColumn<QStringList>("left");
        QTest::newRow("middle of three") << QStringList{"two.pdf"} << QStringList{"one.txt", "three.txt"};
        QTest::newRow("two at once") << QStringList{"one.txt", "three.txt"} << QStringList{"two.pdf"};
    }

    void removeAttachments()
    {
        QFETCH(QStringList, removed);
        QFETCH(QStringList, left);
        const int n = store(threeAttachments());
        MessageViewer viewer(nullptr, true, nullptr);
        viewer.openMessage(folder, n, false, nullptr, false, true, false);
        selectParts(viewer, removed);
        QVERIFY(viewer.removeAttachments());
        QCOMPARE(labels(viewer), left);
        const QByteArray text = stored(n);
        QVERIFY(text.endsWith("--BB--\n"));
        QVERIFY(text.contains("--BB\nContent-Type: text/plain\n\nBody text\n--BB\n"));
        for (const QString &name : removed)
            QVERIFY(!text.contains(name.toLatin1()));
        QCOMPARE(text.count("--BB\n"), qsizetype(left.size() + 1));
    }

    void removalRefusedOnUnwrappedContent()
    {
        const int n = store(threeAttachments());
        MessageViewer viewer(nullptr, true, nullptr);
        viewer.openMessage(folder, n, false, nullptr, false, true, false);
        // A verified or decrypted message reads its parts from unwrapped text.
        QByteArray unwrapped = threeAttachments();
        unwrapped.replace("Body text", "Other body");
        viewer.message.setContent(unwrapped);
        selectParts(viewer, {"two.pdf"});
        ScriptedPrompts prompts;
        QVERIFY(!viewer.removeAttachments());
        QCOMPARE(prompts.messages().size(), qsizetype(1));
        QCOMPARE(stored(n), threeAttachments());
    }

    void openAttachmentHandsAPrivateFileToTheDesktop()
    {
        const int n = store(threeAttachments());
        MessageViewer viewer(nullptr, true, nullptr);
        viewer.openMessage(folder, n, false, nullptr, false, true, false);
        ScriptedPrompts prompts;
        prompts.button(1);
        QVERIFY(viewer.openAttachment(3, false));
        QCOMPARE(launches.size(), qsizetype(1));
        const QString path = launches.first().last();
        QCOMPARE(QFileInfo(path).fileName(), QStringLiteral("two.pdf"));
        QCOMPARE(int(QFileInfo(path).permissions() & 0x0777), int(QFileDevice::ReadUser | QFileDevice::WriteUser));
        QCOMPARE(int(QFileInfo(QFileInfo(path).path()).permissions() & 0x0777),
                 int(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("second"));
    }

    // Names over 255 bytes could be neither saved nor opened, and saving several stopped at
    // the first one that failed; the copies handed to the desktop were never taken away.
    void longNamesSaveAndOpen()
    {
        const QString cjk(200, QChar(0x4e00));
        const QByteArray encoded = "=?utf-8?b?" + (cjk + QStringLiteral(".pdf")).toUtf8().toBase64() + "?=";
        const QByteArray raw = "From: a@example.org\nSubject: Files\nMIME-Version: 1.0\n"
                               "Content-Type: multipart/mixed; boundary=\"BB\"\n\n"
                               "--BB\nContent-Type: text/plain\n\nBody\n"
                               "--BB\nContent-Type: application/pdf; name=\"" + encoded + "\"\n\nfirst\n"
                               "--BB\nContent-Type: application/pdf; name=\"two.pdf\"\n\nsecond\n--BB--\n";
        const int n = store(raw);
        MessageViewer viewer(nullptr, true, nullptr);
        viewer.openMessage(folder, n, false, nullptr, false, true, false);
        QCOMPARE(viewer.attachmentView->count(), 2);

        ScriptedPrompts prompts;
        const QString target = environment->root() + QStringLiteral("/saved");
        QVERIFY(QDir().mkpath(target));
        prompts.file(PromptKind::Directory, target);
        viewer.attachmentView->selectAll();
        QVERIFY(viewer.saveAttachments());
        const QStringList saved = QDir(target).entryList(QDir::Files, QDir::Name);
        QCOMPARE(saved.size(), qsizetype(2));
        for (const QString &name : saved)
            QVERIFY(QFile::encodeName(name).size() <= 255);
        QVERIFY(saved.contains(QStringLiteral("two.pdf")));

        prompts.button(1);
        QVERIFY(viewer.openAttachment(2, false));
        QCOMPARE(launches.size(), qsizetype(1));
        const QString copy = launches.first().last();
        QVERIFY(QFile::exists(copy));
        QVERIFY(QFileInfo(copy).fileName().endsWith(QStringLiteral(".pdf")));
        // The copy and the directory made for it go when the program quits.
        removeTempFiles(nullptr);
        QVERIFY(!QFile::exists(copy));
        QVERIFY(!QFileInfo::exists(QFileInfo(copy).path()));
    }

    void refusedOpenOffersSaving_data()
    {
        QTest::addColumn<bool>("chooses");
        QTest::newRow("saved") << true;
        QTest::newRow("cancelled") << false;
    }

    void refusedOpenOffersSaving()
    {
        QFETCH(bool, chooses);
        launchSucceeds = false;
        const int n = store(threeAttachments());
        MessageViewer viewer(nullptr, true, nullptr);
        viewer.openMessage(folder, n, false, nullptr, false, true, false);
        ScriptedPrompts prompts;
        prompts.button(1);
        const QString target = environment->root() + QStringLiteral("/saved-%1.pdf").arg(QTest::currentDataTag());
        prompts.file(PromptKind::SaveFile, chooses ? target : QString());
        QVERIFY(viewer.openAttachment(3, false));
        QCOMPARE(QFile::exists(target), chooses);
        QCOMPARE(prompts.requests(PromptKind::SaveFile).first().caption, QStringLiteral("Save Attachment As"));
    }

    // The real save dialog, no script: a filter of "(*.*)" made it rename "two.pdf" to
    // "two.*" before the user saw it.
    void savedAttachmentKeepsItsName()
    {
        const int n = store(threeAttachments());
        MessageViewer viewer(nullptr, true, nullptr);
        viewer.openMessage(folder, n, false, nullptr, false, true, false);
        const QString directory = environment->root() + QStringLiteral("/attachments");
        QVERIFY(QDir().mkpath(directory));
        Config::setString(ConfigKey::DefaultDirectory, directory);
        QListWidgetItem *pdf = nullptr;
        for (int row = 0; row < viewer.attachmentView->count(); ++row)
            if (viewer.attachmentView->item(row)->text().contains(QStringLiteral("two.pdf")))
                pdf = viewer.attachmentView->item(row);
        QVERIFY(pdf);
        viewer.attachmentView->clearSelection();
        pdf->setSelected(true);
        QString offered;
        QTimer accept;
        connect(&accept, &QTimer::timeout, &viewer, [&] {
            if (auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget())) {
                offered = dialog->selectedFiles().value(0);
                accept.stop();
                // The viewer remembers the last directory of the run, which an earlier test
                // may have filled: the name offered is what counts, saved where this test looks.
                dialog->selectFile(directory + QLatin1Char('/') + QFileInfo(offered).fileName());
                QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
            }
        });
        accept.start(50);
        QVERIFY(viewer.saveAttachments());
        QCOMPARE(QFileInfo(offered).fileName(), QStringLiteral("two.pdf"));
        QFile saved(directory + QStringLiteral("/two.pdf"));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), QByteArray("second"));
    }

    void refusedPromptOpensNothing()
    {
        const int n = store(threeAttachments());
        MessageViewer viewer(nullptr, true, nullptr);
        viewer.openMessage(folder, n, false, nullptr, false, true, false);
        ScriptedPrompts prompts;
        prompts.button(2);
        QVERIFY(!viewer.openAttachment(3, false));
        QVERIFY(launches.isEmpty());
    }

    void readReceipt_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("button");  // 0: no prompt expected
        QTest::addColumn<bool>("ticked");
        QTest::addColumn<int>("queued");
        QTest::addColumn<bool>("handled");
        QTest::addColumn<int>("modeAfter");
        QTest::newRow("ask, send") << 1 << 1 << false << 1 << true << 1;
        QTest::newRow("ask, don't send") << 1 << 2 << false << 0 << true << 1;
        QTest::newRow("ask later") << 1 << 3 << false << 0 << false << 1;
        QTest::newRow("ask later ticked") << 1 << 3 << true << 0 << false << 1;
        QTest::newRow("don't send ticked") << 1 << 2 << true << 0 << true << 0;
        QTest::newRow("send ticked") << 1 << 1 << true << 1 << true << 2;
        QTest::newRow("never") << 0 << 0 << false << 0 << true << 0;
    }

    void readReceipt()
    {
        QFETCH(int, mode);
        QFETCH(int, button);
        QFETCH(bool, ticked);
        QFETCH(int, queued);
        QFETCH(bool, handled);
        QFETCH(int, modeAfter);
        Config::setInt(ConfigKey::SendReadReceipts, mode);
        new Account(QStringLiteral("Out"), AccountType::SMTP, QStringLiteral("smtp.example"), 25,
                    QString(), QString(), 0, 0, 0, 0, 0, 0, 0, 0, 0, QString(), QString(), 0, 0, 0, 7);
        Group *outbox = new Group(QStringLiteral("Outbox"), GroupType::Outbox);
        groupStore().setOutbox(outbox);
        static int identityStandIn = 0;
        class Me final : public FakeMessageIdentities
        {
        public:
            Identity *primaryIdentity() override { return reinterpret_cast<Identity *>(&identityStandIn); }
            IdentityFacts identityFacts(const Identity &) override
            {
                return IdentityFacts{QStringLiteral("Me"), QStringLiteral("me@example.net"), QString()};
            }
        } me;
        QByteArray raw = plainMail;
        raw.replace("Subject:", "Disposition-Notification-To: jane@example.org\nSubject:");
        const int n = store(raw);
        ScriptedPrompts prompts;
        if (button)
            prompts.button(button, ticked);
        MessageViewer viewer(nullptr, true, nullptr);
        viewer.openMessage(folder, n, false, nullptr, false, true, false);
        QCOMPARE(prompts.pending(), 0);
        QCOMPARE(prompts.requests().size(), qsizetype(button ? 1 : 0));
        QCOMPARE(outbox->messageCount, queued);
        if (queued) {
            const QByteArray receipt = outbox->messageData(1, true);
            QVERIFY(receipt.contains("To: jane@example.org"));
            QVERIFY(indexRecord(outbox, 1)->flags & IndexFlag::NoSentCopy);
        }
        QCOMPARE(indexReceiptHandled(folder, n), handled);
        QCOMPARE(Config::getInt(ConfigKey::SendReadReceipts), modeAfter);
    }

    void ownReceiptAddressNeverPrompts()
    {
        new Account(QStringLiteral("Out"), AccountType::SMTP, QStringLiteral("smtp.example"), 25,
                    QString(), QString(), 0, 0, 0, 0, 0, 0, 0, 0, 0, QString(), QString(), 0, 0, 0, 7);
        groupStore().setOutbox(new Group(QStringLiteral("Outbox"), GroupType::Outbox));
        static int standIn = 0;
        class Jane final : public FakeMessageIdentities
        {
        public:
            Identity *identityByAddress(const QString &address) override
            {
                return address == QLatin1String("jane@example.org") ? reinterpret_cast<Identity *>(&standIn) : nullptr;
            }
        } jane;
        QByteArray raw = plainMail;
        raw.replace("Subject:", "Return-Receipt-To: Jane <jane@example.org>\nSubject:");
        const int n = store(raw);
        ScriptedPrompts prompts;
        MessageViewer viewer(nullptr, true, nullptr);
        viewer.openMessage(folder, n, false, nullptr, false, true, false);
        QVERIFY(prompts.requests().isEmpty());
    }

    void crossPostsMarkedRead_data()
    {
        QTest::addColumn<bool>("inNewsgroup");
        QTest::addColumn<QByteArray>("server"); // the first item of the header
        QTest::addColumn<bool>("marked");
        QTest::newRow("the store's own line on an article") << true << QByteArray("orvane") << true;
        // Only the store's own line names the user's copies; a sender's would mark any of
        // the user's articles read.
        QTest::newRow("a mail's line") << false << QByteArray("orvane") << false;
        QTest::newRow("a server's line on an article") << true << QByteArray("news.example") << false;
    }

    void crossPostsMarkedRead()
    {
        QFETCH(bool, inNewsgroup);
        QFETCH(QByteArray, server);
        QFETCH(bool, marked);
        Group *ab = new Group(QStringLiteral("a.b"), GroupType::Newsgroup);
        Group *cd = new Group(QStringLiteral("c.d"), GroupType::Newsgroup);
        Group *shown = inNewsgroup ? new Group(QStringLiteral("e.f"), GroupType::Newsgroup) : folder;
        int abNumber = 0, cdNumber = 0;
        for (int i = 0; i < 2; ++i)
            abNumber = store("From: x@y\nNewsgroups: a.b\nMessage-ID: <ab" + QByteArray::number(i) + "@y>\n\nx\n", ab);
        cdNumber = store("From: x@y\nNewsgroups: c.d\nMessage-ID: <cd@y>\n\nx\n", cd);
        const QByteArray raw = "From: x@y\nSubject: x\nXref: " + server + " a.b:"
            + QByteArray::number(abNumber) + " nocolon c.d:" + QByteArray::number(cdNumber)
            + " z.z:1\n\nbody\n";
        const int n = store(raw, shown);
        MessageViewer viewer(nullptr, true, nullptr);
        viewer.openMessage(shown, n, false, nullptr, false, true, false);
        QCOMPARE(bool(indexRecord(ab, abNumber)->flags & IndexFlag::Read), marked);
        QCOMPARE(bool(indexRecord(cd, cdNumber)->flags & IndexFlag::Read), marked);
        QVERIFY(!(indexRecord(ab, abNumber - 1)->flags & IndexFlag::Read));
    }

    void deletedMessageEmptiesTheViewer()
    {
        const int n = store(plainMail);
        MessageViewer viewer(nullptr, true, nullptr);
        viewer.openMessage(folder, n, false, nullptr, false, true, false);
        viewer.slotMessageDeleted(folder, n);
        QVERIFY(!viewer.hasMessage());
        QVERIFY(!viewer.group());
        QCOMPARE(viewer.messageNumber(), 0);
    }

    void cidImageFromNumberedPart()
    {
        const QByteArray raw = "From: a@example.org\nSubject: c\nMIME-Version: 1.0\n"
                               "Content-Type: multipart/related; boundary=\"R\"\n\n"
                               "--R\nContent-Type: text/html\n\n<p>x<img src=\"cid:_2\"><img src=\"cid:nothing\"></p>\n"
                               "--R\nContent-Type: image/png\nContent-Transfer-Encoding: base64\n\n"
                               "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==\n"
                               "--R--\n";
        const int n = store(raw);
        MessageViewer viewer(nullptr, true, nullptr);
        viewer.resize(400, 300);
        viewer.show();
        viewer.openMessage(folder, n, false, nullptr, false, true, false);
        QVERIFY(QTest::qWaitFor([&] {
            return viewer.browser->showsImage(QUrl(QStringLiteral("cid:_2")));
        }, 2000));
        QVERIFY(!viewer.browser->showsImage(QUrl(QStringLiteral("cid:nothing"))));
    }

    // A Content-ID names a part of its own message: another message's part of the same name,
    // shown before, must not stand in for it.
    void cidImageBelongsToItsMessage()
    {
        const auto related = [](const QByteArray &html, QRgb colour) {
            QByteArray png;
            if (colour) {
                QImage image(1, 1, QImage::Format_RGB32);
                image.fill(colour);
                QBuffer buffer(&png);
                buffer.open(QIODevice::WriteOnly);
                image.save(&buffer, "PNG");
            }
            QByteArray raw = "From: a@example.org\nSubject: logo\nMIME-Version: 1.0\n"
                             "Content-Type: multipart/related; boundary=\"R\"\n\n"
                             "--R\nContent-Type: text/html\n\n" + html + "\n";
            if (colour)
                raw += "--R\nContent-Type: image/png\nContent-ID: <logo@x>\n"
                       "Content-Transfer-Encoding: base64\n\n" + png.toBase64() + "\n";
            return raw + "--R--\n";
        };
        const QByteArray html("<p><img src=\"cid:logo@x\"></p>");
        const int a = store(related(html, qRgb(255, 0, 0)));
        const int b = store(related(html, qRgb(0, 0, 255)));
        const int c = store(related(html, 0));
        MessageViewer viewer(nullptr, true, nullptr);
        viewer.resize(400, 300);
        viewer.show();
        const QUrl logo(QStringLiteral("cid:logo@x"));
        const auto shownColour = [&] {
            return viewer.browser->document()->resource(QTextDocument::ImageResource, logo)
                .value<QImage>().pixel(0, 0);
        };
        viewer.openMessage(folder, a, false, nullptr, false, true, false);
        QVERIFY(QTest::qWaitFor([&] { return viewer.browser->showsImage(logo); }, 2000));
        QCOMPARE(shownColour(), qRgb(255, 0, 0));
        viewer.openMessage(folder, b, false, nullptr, false, true, false);
        QVERIFY(QTest::qWaitFor([&] { return viewer.browser->showsImage(logo); }, 2000));
        QCOMPARE(shownColour(), qRgb(0, 0, 255));
        viewer.openMessage(folder, c, false, nullptr, false, true, false);
        QTest::qWait(50);
        QVERIFY(!viewer.browser->showsImage(logo));
    }

    void printsToPdf()
    {
        const int n = store("From: Jane <jane@example.org>\nSubject: Tea & cake\n\nSee http://a.example/?x=1&y=2\n");
        MessageViewer viewer(nullptr, true, nullptr);
        viewer.openMessage(folder, n, false, nullptr, false, true, false);
        const QString path = environment->root() + QStringLiteral("/printed.pdf");
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        viewer.printMessage(&printer);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().startsWith("%PDF"));
    }

public:
    bool launchSucceeds = true;
};

QTEST_MAIN(TestViewer)
#include "tst_viewer.moc"
