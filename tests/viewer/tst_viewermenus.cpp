/*
 * Tests the viewer's link and attachment menus, header buttons, kill filters, junk commands and
 * replies by looking at what they ask of the rest of the program. Tests put a raw message into a
 * MessageViewer or a MainWindow, trigger a command and compare the records of the fakes installed
 * behind the ports. Shell launches land in calls, address book and approval requests in book and
 * approval, mail and message links in urls, and folder work in folderPorts. These recorders are
 * shared by the tests, so init() clears them before each data row, and cleanup() takes back the
 * global junk data, known senders and special folders.
 */
#include "../folders/folderportfakes.h"
#include "../store/groupfixture.h"
#include "messagerecorder.h"
#include "scriptedprompts.h"
#include "testenvironment.h"
#include "installedport.h"
#include "viewerportfakes.h"
#include "viewertestrun.h"

#include "app/mainwindow.h"
#include "app/urlports.h"
#include "app/urls.h"
#include "filters/junkfilter.h"
#include "filters/knownsenders.h"
#include "message/addresses.h"
#include "store/group.h"
#include "store/groupindex.h"
#include "store/grouplist.h"
#include "store/grouptypes.h"
#include "store/indexrecord.h"
#include "store/storeports.h"
#include "toolkit/platform/shellopen.h"
#include "toolkit/settings/config.h"
#include "toolkit/util/clock.h"
#include "viewer/attachmentinfo_p.h"
#include "viewer/messageviewer.h"
#include "viewer/msgviewheader_p.h"
#include "viewer/viewerregistration.h"
#include "toolkit/hqaction.h"

#include <QContextMenuEvent>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QToolButton>

#include <ctime>
#include <memory>
#include <optional>

namespace {

// Several tests depend on its details: linkMenu() finds it by its Message-ID and expects its
// subject and sender name in the menu, closeOnReply() selects the first word of the body, and
// templateReply() builds on the subject.
const QByteArray storedMail = "From: Ann Example <ann@example.org>\n"
                              "To: me@example.net\n"
                              "Subject: Minutes\n"
                              "Message-ID: <minutes@example.org>\n"
                              "\n"
                              "Ten o'clock.\n";

// The href goes into the HTML as it stands, so callers must escape it themselves, for example
// "&amp;" for "&" and "&lt;" for "<". The link opens the body because linkMenu() clicks near the
// start of the text.
QByteArray htmlWithLink(const QByteArray &href)
{
    return "From: a@example.org\nSubject: Links\nMIME-Version: 1.0\n"
           "Content-Type: text/html\n\n<p><a href=\""
        + href + "\">the link text</a> and more</p>\n";
}

// Each header has a value of its own, so a kill command that reads the wrong header yields a
// different filter text and fails its row.
const QByteArray headerMail = "From: Ann Example <ann@example.org>\n"
                              "To: Me <me@example.net>\n"
                              "Cc: cc@example.org\n"
                              "Reply-To: lists@example.org\n"
                              "Newsgroups: comp.a\n"
                              "Followup-To: comp.b\n"
                              "Subject: Minutes\n"
                              "\n"
                              "x\n";

// A body part and two attachments with different types. Only the second has a Content-Description,
// which attachmentProperties() looks for, and the word "second" occurs in that part alone, which
// attachmentMenu() uses to tell whether the part is gone.
QByteArray attachmentMail()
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
           "Content-Description: The second\n"
           "Content-Disposition: attachment; filename=\"two.pdf\"\n"
           "\n"
           "second\n"
           "--BB--\n";
}

// The address book with one answer for every address: the contact's name, or none.
class OneContactBook final : public ListContacts
{
public:
    QString name;
    QString contactNameForAddress(const QString &) override { return name; }
    void deriveContact(const Message &, QWidget *) override {}
};

// What the kill filters and the contacts were made from, in order: a kill filter as the
// value it will read ("From=ann@example.org"), a contact as "contact <From>".
QStringList derivedFrom(const FakeFolderPorts &ports)
{
    // calls and messages are read as parallel lists: the message at position i is the one handed
    // over with call i. The loop stops at the shorter list.
    QStringList made;
    for (qsizetype i = 0; i < ports.calls.size() && i < ports.messages.size(); ++i) {
        // A kill call has three words: "kill", the header's name and a flag. Calls of another
        // form, such as the junk training ones, add nothing to the result.
        const QStringList words = ports.calls.at(i).split(u' ');
        const Message &message = ports.messages.at(i);
        if (words.first() == QLatin1String("contact")) {
            made << QStringLiteral("contact ") + message.from();
        } else if (words.size() == 3 && words.first() == QLatin1String("kill")) {
            const QString value = message.header(words.at(1));
            made << words.at(1) + u'=' + (words.at(2) == QLatin1String("1") ? extractAddress(value) : value);
        }
    }
    return made;
}

// The URL launcher's ends above the shell, recorded as "compose <url>" and "view <id>".
class RecordingUrlEnds : public MailToComposing, public MessageIdViewing
{
public:
    QStringList calls;
    void composeMailTo(const QString &url, const QStringList &) override
    {
        calls << QStringLiteral("compose ") + url;
    }
    void viewMessageById(MsgViewer *, const QString &id) override
    {
        calls << QStringLiteral("view ") + id;
    }
};

} // namespace

class TestViewerMenus : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestEnvironment> environment;
    std::unique_ptr<MessageRecorder> recorder;
    RecordingUrlEnds urls;
    // One object serves both ports, so composing and viewing requests end up in one list in the
    // order they came. Each InstalledPort is declared after the fake it refers to, and is
    // therefore destroyed before it.
    InstalledPort<MailToComposing> mailToInstalled{mailToComposing(), urls};
    InstalledPort<MessageIdViewing> viewingInstalled{messageIdViewing(), urls};
    Group *folder = nullptr;
    // Programs the shell launcher was asked to start, each as the program and its arguments joined
    // by blanks. linkMenu() adds a "shown" entry of its own.
    QStringList calls;
    RecordingComposeWindows compose;
    RecordingAddressBook book;
    RecordingSenderApproval approval;
    InstalledPort<ComposeWindows> composeInstalled{composeWindows(), compose};
    InstalledPort<AddressBook> bookInstalled{addressBook(), book};
    InstalledPort<SenderApproval> approvalInstalled{senderApproval(), approval};
    // Optional so that init() can build a new fake for each data row and cleanup() can remove it
    // again, which a plain member would not allow.
    std::optional<FakeFolderPorts> folderPorts;

    // Without a target the message goes into folder. Passing false for open leaves the group
    // unopened, which attachmentMenu() needs; the returned number is valid either way.
    int store(const QByteArray &raw, Group *target = nullptr, bool open = true)
    {
        Group *group = target ? target : folder;
        Message message(raw);
        const int number = group->storeMessage(message, 0);
        if (open)
            group->open(nullptr, ListDisplayMode::EveryMessage);
        return number;
    }

    // linkMenu() turns a text position into a point on screen, so the viewer needs a size and a
    // finished layout first. Processing the events lets the showing and laying out happen.
    static void showIn(MessageViewer &viewer)
    {
        viewer.resize(500, 400);
        viewer.show();
        QCoreApplication::processEvents();
    }

    // The text pane's menu on the first characters of the text; the items the viewer added
    // after the editor's own.
    static QStringList linkMenu(MessageViewer &viewer, ScriptedPrompts &prompts)
    {
        QTextCursor cursor(viewer.browser->document());
        // Position 3 lies inside "the link text", so the click meets the link and not the plain
        // words after it.
        cursor.setPosition(3);
        const QPoint at = viewer.browser->cursorRect(cursor).center();
        // A second copy of the editor's own menu, made only to count its entries. It is never
        // shown, and the unique_ptr deletes it.
        std::unique_ptr<QMenu> standard(viewer.browser->createStandardContextMenu(at));
        qsizetype own = 0;
        // Separators are left out of the count because the recorded menu texts are compared
        // without them. If the editor has six entries of its own, mid(6) below leaves just those
        // the viewer added.
        for (QAction *action : standard->actions())
            own += action->isSeparator() ? 0 : 1;
        QContextMenuEvent event(QContextMenuEvent::Mouse, at,
                                viewer.browser->viewport()->mapToGlobal(at));
        // Sent to the viewport, which is where a scrolling text widget gets its mouse and menu
        // events and whose coordinates cursorRect() uses. sendEvent() returns only after the event
        // is handled, so the menu is on record by the next line.
        QCoreApplication::sendEvent(viewer.browser->viewport(), &event);
        const QList<PromptRequest> menus = prompts.requests(PromptKind::Menu);
        // The "no menu" text keeps a menu that never opened apart from one that opened without
        // added entries, which gives an empty list.
        return menus.isEmpty() ? QStringList{QStringLiteral("no menu")}
                               : menus.last().menuTexts.mid(own);
    }

    // Sets every row one way or the other, so icons that are not named lose an earlier selection.
    static void selectParts(MessageViewer &viewer, const QStringList &labels)
    {
        for (int row = 0; row < viewer.attachmentView->count(); ++row) {
            QListWidgetItem *item = viewer.attachmentView->item(row);
            item->setSelected(labels.contains(item->text()));
        }
    }

    // Lists the texts in row order, so comparisons with the result check the order of the icons
    // too.
    static QStringList labels(MessageViewer &viewer, bool selectedOnly = false)
    {
        QStringList list;
        for (int row = 0; row < viewer.attachmentView->count(); ++row) {
            QListWidgetItem *item = viewer.attachmentView->item(row);
            if (!selectedOnly || item->isSelected())
                list << item->text();
        }
        return list;
    }

    // Returns null for an unknown label. slotOpenAttachmentMenu() gets the same value for a click
    // beside the icons, so labels in the data rows must match the icon texts exactly.
    static QListWidgetItem *itemNamed(MessageViewer &viewer, const QString &label)
    {
        for (int row = 0; row < viewer.attachmentView->count(); ++row)
            if (viewer.attachmentView->item(row)->text() == label)
                return viewer.attachmentView->item(row);
        return nullptr;
    }

private slots:
    void initTestCase()
    {
        startViewerTestRun(environment, recorder);
        registerViewer();
        // Nothing is started: the launch is recorded, and returning true reports success to the
        // caller. The function captures this and outlives the call, so cleanupTestCase() has to
        // take it out again.
        setShellLauncherForTesting([this](const QString &program, const QStringList &arguments) {
            calls << (QStringList{program} + arguments).join(u' ');
            return true;
        });
    }

    void cleanupTestCase()
    {
        // An empty launcher replaces the one that refers to this object, before the object goes
        // away.
        setShellLauncherForTesting(ShellLauncher());
    }

    void init()
    {
        groupfixture::resetStore();
        Config::resetToDefaults();
        folder = new Group(QStringLiteral("Folder"), GroupType::Folder);
            // Building the fake anew also empties its calls, messages, stored lists, templates and
            // deadline, which tests fill in for themselves.
            folderPorts.emplace();
        calls.clear();
        compose = RecordingComposeWindows();
        book = RecordingAddressBook();
        approval = RecordingSenderApproval();
        urls.calls.clear();
    }

    // Undoes what single tests change globally. The junk and inbox pointers are cleared before the
    // store is reset, so it keeps no reference to groups of the finished row.
    void cleanup()
    {
            folderPorts.reset();
        deleteAllKnownSenders();
        resetJunkData();
        installNoAccounts();
        groupStore().setJunk(nullptr);
        groupStore().setInbox(nullptr);
        groupfixture::resetStore();
    }

    void linkMenu_data()
    {
        QTest::addColumn<QByteArray>("href");
        QTest::addColumn<QString>("contact");   // the address book's name for the address
        QTest::addColumn<bool>("knownSender");
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QString>("choice");    // empty: the menu is closed
        QTest::addColumn<QStringList>("outcome");
        // The decoded form of the href in the first row: "&amp;" in the HTML must come out as a
        // plain "&" both in the menu text and in the launched address.
        const QString web = QStringLiteral("http://example.org/a?b=1&c=2");
        QTest::newRow("web link") << QByteArray("http://example.org/a?b=1&amp;c=2") << ""
                                  << false << QStringList{"Browse to '" + web + "'"}
                                  << "Browse to '" + web + "'"
                                  << QStringList{"xdg-open " + web};
        // A name from the address book replaces the quoted address and leaves sending mail as the
        // sole entry, as there is nobody to add.
        QTest::newRow("address of a contact")
            << QByteArray("mailto:ann@example.org") << "Ann Example" << false
            << QStringList{"Send mail to Ann Example"} << "Send mail to Ann Example"
            << QStringList{"compose mailto:ann@example.org"};
        const QStringList unknownItems{"Send mail to 'bob@example.org'",
                                       "Add 'bob@example.org' to address book",
                                       "Add 'bob@example.org' to approved sender list"};
        QTest::newRow("unknown address, to the address book")
            << QByteArray("mailto:bob@example.org") << "" << false << unknownItems
            << "Add 'bob@example.org' to address book" << QStringList{"contact bob@example.org"};
        QTest::newRow("unknown address, approved")
            << QByteArray("mailto:bob@example.org") << "" << false << unknownItems
            << "Add 'bob@example.org' to approved sender list"
            << QStringList{"whitelist bob@example.org"};
        // An address that is already a known sender loses the third entry, the one for the
        // approved sender list. The menu is closed without a choice, so nothing may be recorded.
        QTest::newRow("known sender is not offered again")
            << QByteArray("mailto:bob@example.org") << "" << true << unknownItems.mid(0, 2) << ""
            << QStringList();
        // The id belongs to storedMail, which linkMenu() stores first. The entry is named after
        // that message's subject and sender, and choosing it shows the message in the same viewer.
        QTest::newRow("stored message")
            << QByteArray("orvane:&lt;minutes@example.org&gt;") << "" << false
            << QStringList{"View message 'Minutes (Ann Example)'"}
            << "View message 'Minutes (Ann Example)'" << QStringList{"shown Minutes"};
        const QString google = googleMessageURL(QStringLiteral("<gone@example.org>"));
        // No stored message has this id, so the menu treats it like an unknown address and adds
        // the two Google entries. The shell is expected to receive the URL in fully encoded form.
        QTest::newRow("message not stored")
            << QByteArray("orvane:&lt;gone@example.org&gt;") << "" << false
            << QStringList{"Send mail to '<gone@example.org>'",
                           "Add '<gone@example.org>' to address book",
                           "Add '<gone@example.org>' to approved sender list",
                           "View message <<gone@example.org>> using Google",
                           "View message <<gone@example.org>> using Google (Defer)"}
            << "View message <<gone@example.org>> using Google"
            << QStringList{"xdg-open " + QUrl(google).toString(QUrl::FullyEncoded)};
    }

    void linkMenu()
    {
        QFETCH(QByteArray, href);
        QFETCH(QString, contact);
        QFETCH(bool, knownSender);
        QFETCH(QStringList, items);
        QFETCH(QString, choice);
        QFETCH(QStringList, outcome);
        // A local fake, since the contact's name differs from row to row. It is declared before
        // the InstalledPort that refers to it, so it is destroyed after it.
        OneContactBook contacts;
        contacts.name = contact;
        InstalledPort<ListContacts> contactsInstalled(listContacts(), contacts);
        // No pointer to the new entry is kept here; cleanup() removes it through
        // deleteAllKnownSenders().
        if (knownSender)
            new KnownSender(QStringLiteral("bob@example.org"), false, true, false);
        // Stored before the message with the link, so that the row for a stored message has
        // something to find.
        store(storedMail);
        const int n = store(htmlWithLink(href));
        ScriptedPrompts prompts;
        // The choice must be queued before the menu opens, because the menu is answered while
        // linkMenu() is still sending its event.
        prompts.menu(choice);
        MessageViewer viewer(nullptr, true, nullptr);
        viewer.openMessage(folder, n, false, nullptr, false, true, false);
        showIn(viewer);
        QCOMPARE(linkMenu(viewer, prompts), items);
        // The viewer opened the message with the subject "Links". Another subject means the chosen
        // entry moved it on to another message, which is recorded in the form the rows expect.
        if (viewer.message.subject() != QLatin1String("Links"))
            calls << QStringLiteral("shown ") + viewer.message.subject();
        // A row expects one record at most, so the order in which the four lists are joined does
        // not matter, while a stray entry in one of them makes the comparison fail.
        QCOMPARE(calls + book.calls + approval.calls + urls.calls, outcome);
    }

    void launchUrl_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QStringList>("launched");
        QTest::newRow("accepted") << "http://example.org/xy"
                                  << QStringList{"xdg-open http://example.org/xy"};
        // An empty answer stands for a cancelled prompt, after which nothing may be launched.
        QTest::newRow("cancelled") << "" << QStringList();
    }

    // A web address broken over two lines is offered whole, without blanks.
    void launchUrl()
    {
        QFETCH(QString, answer);
        QFETCH(QStringList, launched);
        ScriptedPrompts prompts;
        prompts.text(answer);
        const int n = store("From: a@example.org\nSubject: s\n\nhttp://exa\nmple.org/x y\n");
        MessageViewer viewer(nullptr, true, nullptr);
        viewer.openMessage(folder, n, false, nullptr, false, true, false);
        viewer.selectAll(true);
        viewer.launchURL();
        QCOMPARE(prompts.requests(PromptKind::Text).size(), qsizetype(1));
        const PromptRequest asked = prompts.requests(PromptKind::Text).first();
        // The three texts are joined into one value so that a failure shows caption, label and
        // proposed address together.
        QCOMPARE(asked.caption + u'|' + asked.text + u'|' + asked.initialText,
                 QStringLiteral("Launch URL|URL|http://example.org/xy"));
        QCOMPARE(calls, launched);
    }

    void closeOnReply_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("setting");
        QTest::addColumn<bool>("standalone");
        QTest::addColumn<bool>("closed");
        // The window closes only when the mode, the setting and the kind of window all allow it.
        // Each row that expects it to stay open changes one of the three.
        QTest::newRow("reply from a message window") << 7 << true << true << true;
        QTest::newRow("followup from a message window") << 9 << true << true << true;
        QTest::newRow("setting off") << 7 << false << true << false;
        QTest::newRow("forward") << 11 << true << true << false;
        QTest::newRow("group window pane") << 7 << true << false << false;
    }

    void closeOnReply()
    {
        QFETCH(int, mode);
        QFETCH(bool, setting);
        QFETCH(bool, standalone);
        QFETCH(bool, closed);
        Config::setBool(ConfigKey::CloseMessageOnReply, setting);
        // A QPointer turns null when its object is deleted, which is how the test later learns
        // that the window has closed.
        QPointer<MainWindow> window = new MainWindow(Message(storedMail));
        auto *viewer = window->findChild<MessageViewer *>();
        QVERIFY(viewer);
        // For the pane row a second viewer is made as a child of the window, and the window's own
        // viewer is left alone. Replying from the pane must not close the window around it.
        if (!standalone) {
            // A pane of the window rather than the window's own message.
            viewer = new MessageViewer(window, true, window);
            viewer->openMessage(folder, store(storedMail), false, nullptr, false, true, false);
        }
        // Selects characters 0 to 3 of "Ten o'clock.", so the reply should quote "Ten" and not the
        // whole text.
        QTextCursor cursor(viewer->browser->document());
        cursor.setPosition(0);
        cursor.setPosition(3, QTextCursor::KeepAnchor);
        viewer->browser->setTextCursor(cursor);
        viewer->respond(mode);
        // A deletion put off with deleteLater() waits for the event loop, which is not running
        // inside the test. This call carries it out at once, so the QPointer is up to date for the
        // check below.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(compose.mode, mode);
        QCOMPARE(compose.quoted, QStringLiteral("Ten"));
        QCOMPARE(window.isNull(), closed);
        // Deletes the window in the rows where it stayed open. After a close the pointer is null
        // and delete does nothing.
        delete window.data();
    }

    void ownerTogglesFollowTheViewer()
    {
        auto window = std::make_unique<MainWindow>(Message(storedMail));
        auto *viewer = window->findChild<MessageViewer *>();
        QVERIFY(viewer && window->action(QStringLiteral("ViewSource")));
        QAction *source = window->action(QStringLiteral("ViewSource"));
        QAction *edit = window->action(QStringLiteral("EditMessage"));
        // The command works as a toggle: the first call switches the source view on and the
        // second, with the same argument, switches it off again.
        viewer->viewSource(false);
        QVERIFY(source->isChecked());
        QVERIFY(!edit->isChecked());
        viewer->viewSource(false);
        QVERIFY(!source->isChecked());
        // Starting an edit brings up the source view as well, so both actions have to be checked,
        // though the source was switched off just before.
        viewer->editMessage();
        QVERIFY(source->isChecked());
        QVERIFY(edit->isChecked());
        viewer->editMessage(); // unchanged text: the edit simply ends
        QVERIFY(!edit->isChecked());
    }

    void correctJunk_data()
    {
        // Mostly the name of a group, but three values set up a case of their own: "moved" puts
        // the message into the junk folder by a real move, "Folder, no junk" leaves the junk
        // folder out, and "IMAP" shows it in an IMAP group.
        QTest::addColumn<QString>("from");   // where the message is shown
        QTest::addColumn<bool>("bayes");
        QTest::addColumn<QString>("to");     // where it ends; empty: nowhere else
        QTest::addColumn<QStringList>("trained");
        QTest::newRow("folder to junk") << "Folder" << true << "Junk" << QStringList{"junk"};
        // With the Bayes setting off the message still moves; only the training is left out.
        QTest::newRow("folder to junk, no training") << "Folder" << false << "Junk" << QStringList();
        QTest::newRow("junk back to where it came from") << "moved" << true << "Folder"
                                                         << QStringList{"good"};
        // The message was stored straight into the junk folder and has no original group on
        // record, so the inbox takes it.
        QTest::newRow("junk of unknown origin to the inbox") << "Junk" << true << "Inbox"
                                                             << QStringList{"good"};
        QTest::newRow("no junk folder") << "Folder, no junk" << true << "" << QStringList();
        QTest::newRow("IMAP folder") << "IMAP" << true << "" << QStringList();
    }

    void correctJunk()
    {
        QFETCH(QString, from);
        QFETCH(bool, bayes);
        QFETCH(QString, to);
        QFETCH(QStringList, trained);
        Config::setBool(ConfigKey::BayesEnabled, bayes);
        groupStore().setInbox(new Group(QStringLiteral("Inbox"), GroupType::Folder));
        // Only the "no junk" row goes without a junk folder. junk() is then null, which the loop
        // at the end has to allow for.
        if (from != QLatin1String("Folder, no junk"))
            groupStore().setJunk(new Group(QStringLiteral("Junk"), GroupType::Folder));
        Group *shown = folder;
        if (from == QLatin1String("Junk"))
            shown = groupStore().junk();
        else if (from == QLatin1String("IMAP"))
            shown = new Group(QStringLiteral("Remote"), GroupType::IMAPFolder);
        int n = store(storedMail, shown);
        if (from == QLatin1String("moved")) {
            // The last argument makes this a move. The message gets a new number in the junk
            // folder, so the old n no longer applies and is replaced by the highest number there.
            QVERIFY(folder->copyMessage(n, groupStore().junk(), true));
            shown = groupStore().junk();
            n = groupStore().junk()->highestNumber;
            // Records where the message came from, which sends it back to Folder. Without this
            // step the row would be the same case as junk of unknown origin.
            QVERIFY(groupStore().junk()->setOriginalGroup(n, folder));
        }
        // Collected before the command runs. A group can appear twice, as shown is often one of
        // the first three; it is then merely checked twice. The IMAP group is covered only through
        // shown.
        const QList<Group *> groups{folder, groupStore().inbox(), groupStore().junk(), shown};
        MessageViewer viewer(nullptr, true, nullptr);
        QVERIFY(viewer.openMessage(shown, n, false, nullptr, false, true, false));
        viewer.correctJunk();
        QCOMPARE(folderPorts->calls, trained);
        for (Group *group : groups) {
            if (!group)
                continue;
            // With an empty "to" the message must still be where it was shown, otherwise in the
            // group of that name. Expecting 0 in the others proves that it was moved and not
            // copied.
            const bool holds = to.isEmpty() ? group == shown : group->name(false, false) == to;
            QCOMPARE(group->messageCount, holds ? 1 : 0);
        }
    }

    void attachmentMenu_data()
    {
        QTest::addColumn<QString>("clicked");      // the icon under the mouse, none when empty
        QTest::addColumn<QStringList>("selected"); // selected before the menu opens
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QStringList>("left");     // the icons afterwards
        QTest::addColumn<QStringList>("selectedAfter");
        const QStringList both{"one.txt", "two.pdf"};
        QTest::newRow("remove the clicked icon") << "two.pdf" << QStringList() << "&Remove"
                                                 << QStringList{"one.txt"} << QStringList();
        // The clicked icon joins the selection, so one.txt and two.pdf both go and no icon is
        // left.
        QTest::newRow("remove adds the clicked icon to the selection")
            << "two.pdf" << QStringList{"one.txt"} << "&Remove" << QStringList()
            << QStringList();
        QTest::newRow("select all on no icon") << "" << QStringList() << "Select &All" << both
                                               << both;
        // Closing the menu removes nothing, but the clicked icon stays selected: the selection is
        // made before the menu opens.
        QTest::newRow("closed menu") << "one.txt" << QStringList() << "" << both
                                     << QStringList{"one.txt"};
    }

    // The group is not open: the removal still reports the rewritten message.
    void attachmentMenu()
    {
        QFETCH(QString, clicked);
        QFETCH(QStringList, selected);
        QFETCH(QString, choice);
        QFETCH(QStringList, left);
        QFETCH(QStringList, selectedAfter);
        // Passing false skips opening the group, while the message can still be shown by its
        // number.
        const int n = store(attachmentMail(), folder, false);
        MessageViewer viewer(nullptr, true, nullptr);
        QVERIFY(viewer.openMessage(folder, n, false, nullptr, false, true, false));
        selectParts(viewer, selected);
        ScriptedPrompts prompts;
        prompts.menu(choice);
        // Null stands for a click on the empty space between the icons.
        viewer.slotOpenAttachmentMenu(clicked.isEmpty() ? nullptr : itemNamed(viewer, clicked),
                                      QPoint(10, 10));
        // The six entries are the same in each row, even with no icon under the mouse. The extra
        // parentheses keep the macro from splitting the list at its commas.
        QCOMPARE(prompts.last().menuTexts,
                 (QStringList{"&Open", "&Save As...", "&Forward", "&Properties", "&Remove",
                              "Select &All"}));
        QCOMPARE(labels(viewer), left);
        QCOMPARE(labels(viewer, true), selectedAfter);
        // Rows that leave fewer than two icons have all removed two.pdf. The word occurs in its
        // content and in its description, so this looks for the part's headers as well as its data
        // in the stored message, not just at the icons.
        if (left.size() < 2)
            QVERIFY(!folder->messageData(n, true).contains("second"));
    }

    void attachmentProperties()
    {
        const int n = store(attachmentMail());
        MessageViewer viewer(nullptr, true, nullptr);
        viewer.openMessage(folder, n, false, nullptr, false, true, false);
        selectParts(viewer, {"two.pdf"});
        viewer.showAttachmentProperties();
        // The dialog is found as a child of the viewer. showAttachmentProperties() has already
        // returned while it is still open, so its labels can be read without closing it.
        const QList<AttachmentInfo *> shown = viewer.findChildren<AttachmentInfo *>();
        QCOMPARE(shown.size(), qsizetype(1));
        AttachmentInfo *info = shown.first();
        QVERIFY(info->isVisible());
        QCOMPARE(info->windowTitle(), QStringLiteral("Attachment Properties"));
        QCOMPARE(info->nameLabel->text(), QStringLiteral("two.pdf"));
        QCOMPARE(info->descriptionLabel->text(), QStringLiteral("The second"));
        QCOMPARE(info->contentTypeLabel->text(), QStringLiteral("application/pdf"));
        QVERIFY(!info->sizeLabel->text().isEmpty());
        // The dialog deletes itself when closed, so code that opens it must not keep a plain
        // pointer to it beyond that.
        QVERIFY(info->testAttribute(Qt::WA_DeleteOnClose));
    }

    void forwardAttachments()
    {
        const int n = store(attachmentMail());
        MessageViewer viewer(nullptr, true, nullptr);
        viewer.openMessage(folder, n, false, nullptr, false, true, false);
        selectParts(viewer, {"one.txt", "two.pdf"});
        viewer.forwardAttachments();
        // Names and types are expected in icon order, with forwardedData running parallel to them.
        QCOMPARE(compose.forwarded, (QList<QPair<QString, QString>>{{"one.txt", "text/plain"},
                                                                    {"two.pdf", "application/pdf"}}));
        QCOMPARE(compose.forwardedData.size(), qsizetype(2));
        // Only the beginning is compared, so a line end kept after the content makes no
        // difference.
        QVERIFY(compose.forwardedData.at(0).startsWith("first"));
        QVERIFY(compose.forwardedData.at(1).startsWith("second"));
    }

    void killCommands_data()
    {
        // An index into the commands table in killCommands(); the rows and the table must stay in
        // the same order.
        QTest::addColumn<int>("command");
        QTest::addColumn<QString>("filter");
        QTest::newRow("sender") << 0 << "From=ann@example.org";
        QTest::newRow("subject") << 1 << "Subject=Minutes";
        QTest::newRow("to") << 2 << "To=me@example.net";
        // The command asks for "CC" while the message spells the header "Cc", so the lookup has to
        // ignore case.
        QTest::newRow("cc") << 3 << "CC=cc@example.org";
        QTest::newRow("reply-to") << 4 << "Reply-To=lists@example.org";
        QTest::newRow("newsgroups") << 5 << "Newsgroups=comp.a";
        QTest::newRow("followup-to") << 6 << "Followup-To=comp.b";
    }

    void killCommands()
    {
        QFETCH(int, command);
        QFETCH(QString, filter);
        // The port receives the shown message; the value is what the kill filter will read.
        using Command = void (MessageViewer::*)();
        // Pointers to the viewer's member functions, so that a data row can choose a command by
        // number.
        static const Command commands[] = {
            &MessageViewer::killSender, &MessageViewer::killSubject,   &MessageViewer::killTo,
            &MessageViewer::killCC,     &MessageViewer::killReplyTo,   &MessageViewer::killNewsgroups,
            &MessageViewer::killFollowupTo};
        MessageViewer viewer(nullptr, true, nullptr);
        viewer.openMessage(folder, store(headerMail), false, nullptr, false, true, false);
        (viewer.*commands[command])();
        // Compares the whole list, so a command that makes a second filter or none at all fails
        // too.
        QCOMPARE(derivedFrom(*folderPorts), QStringList{filter});
    }

    // The strip's buttons reach the viewer's kill and address-book commands.
    void headerStripButtons()
    {
        // The ports receive the shown message; the value is what the kill filter will read.
        MessageViewer viewer(nullptr, true, nullptr);
        viewer.openMessage(folder, store(headerMail), false, nullptr, false, true, false);
        // The clicks go in the order in which the filters and contacts are expected further down.
        viewer.header->killSenderButton->click();
        viewer.header->addContactButton->click();
        viewer.header->killSubjectButton->click();
        // Ends the test if the row was not built, before the next line reads through the pointer.
        QVERIFY(viewer.header->toRow);
        const QList<QToolButton *> toButtons = viewer.header->toRow->findChildren<QToolButton *>();
        QCOMPARE(toButtons.size(), qsizetype(2));
        // Both buttons are clicked without telling them apart: one makes a kill filter for To, the
        // other asks the address book for the To contacts.
        for (QToolButton *button : toButtons)
            button->click();
        QVERIFY(viewer.header->newsgroupsRow);
        QCOMPARE(viewer.header->newsgroupsRow->findChildren<QToolButton *>().size(), qsizetype(1));
        // The To button for the address book is absent from this list because its request goes to
        // book, which is checked on its own below.
        QCOMPARE(derivedFrom(*folderPorts), (QStringList{"From=ann@example.org", "contact Ann Example <ann@example.org>",
                                    "Subject=Minutes", "To=me@example.net"}));
        QCOMPARE(book.calls, QStringList{"contacts To"});
    }

    void trainJunk_data()
    {
        QTest::addColumn<QString>("in");
        QTest::addColumn<bool>("learn");
        QTest::addColumn<QStringList>("trained");
        QTest::newRow("learn as good") << "Folder" << true << QStringList{"learn good"};
        QTest::newRow("unlearn junk") << "Junk" << false << QStringList{"unlearn junk"};
        // Training on a newsgroup message has no effect, so neither counter may change.
        QTest::newRow("newsgroup") << "News" << true << QStringList();
    }

    void trainJunk()
    {
        QFETCH(QString, in);
        QFETCH(bool, learn);
        QFETCH(QStringList, trained);
        resetJunkData();
        groupStore().setJunk(new Group(QStringLiteral("Junk"), GroupType::Folder));
        // The group also decides the side that is trained: a message in the junk folder counts as
        // junk, one in Folder as good.
        Group *group = in == QLatin1String("Junk") ? groupStore().junk()
                       : in == QLatin1String("News")
                           ? new Group(QStringLiteral("comp.a"), GroupType::Newsgroup)
                           : folder;
        MessageViewer viewer(nullptr, true, nullptr);
        QVERIFY(viewer.openMessage(group, store(storedMail, group), false, nullptr, false, true, false));
        // Only a message the filter learned can be taken back out of it.
        if (!learn)
            viewer.trainJunk(true);
        // Must be a copy. junkState() returns the live counters, which the next call changes, so a
        // reference would hide the difference.
        const JunkState before = junkState();
        viewer.trainJunk(learn);
        const JunkState &after = junkState();
        QStringList training;
        // Turns the change of a counter into words: from 1 to 0 gives "unlearn", from 0 to 1
        // "learn", and no change adds nothing.
        const auto heard = [&](qint64 change, const QString &side) {
            if (change > 0)
                training << QStringLiteral("learn ") + side;
            else if (change < 0)
                training << QStringLiteral("unlearn ") + side;
        };
        // The cast keeps a falling counter from wrapping round: 0 minus 1 must arrive as -1.
        heard(qint64(after.junkLearned) - before.junkLearned, QStringLiteral("junk"));
        heard(qint64(after.goodLearned) - before.goodLearned, QStringLiteral("good"));
        QCOMPARE(training, trained);
    }

    void junkProbability()
    {
        // The shown message's words were seen only in junk.
        resetJunkData();
        Message taught(storedMail);
        junkLearn(taught, true);
        // Raises only the count of good messages. No good words are added, so the words of the
        // shown message are still known from junk alone.
        junkState().goodLearned = 1;
        ScriptedPrompts prompts;
        MessageViewer viewer(nullptr, true, nullptr);
        // No message is open yet, so the command must stay silent.
        viewer.showJunkProbability();
        QVERIFY(prompts.messages().isEmpty());
        const int number = store(storedMail);
        viewer.openMessage(folder, number, false, nullptr, false, true, false);
        viewer.showJunkProbability();
        // Read back from the store with its group and number, so the expected score is worked out
        // from the same message the viewer shows.
        Message shown(folder->messageData(number), folder, number);
        const int score = junkScore(shown);
        // Guards against a meaningless match: the score must clearly lean towards junk, and the
        // failure text gives its value.
        QVERIFY2(score > 50, qPrintable(QString::number(score)));
        // arg() replaces "%1" and leaves the last percent sign alone, so a score of 99 reads
        // "99%".
        QCOMPARE(prompts.messages(),
                 QStringList{QStringLiteral("This message has a junk probability of %1%").arg(score)});
    }

    void deriveFilterAndDeadline()
    {
        const QDateTime chosen = QDateTime::fromSecsSinceEpoch(1797400000);
        // The fake hands this time back in place of a date chosen by the user, so it has to be set
        // before setDeadline() runs.
        folderPorts->deadline = chosen;
        MessageViewer viewer(nullptr, true, nullptr);
        // Without an open message there is nothing to derive a filter from, and no list may reach
        // the port.
        viewer.deriveFilter();
        QVERIFY(folderPorts->storedLists.isEmpty());
        const int n = store(storedMail);
        viewer.openMessage(folder, n, false, nullptr, false, true, false);
        viewer.deriveFilter();
        // The filter is given exactly one message, named by its group and number.
        QCOMPARE(folderPorts->storedLists, (QList<StoredMessageList>{StoredMessageList{{folder, n}}}));
        viewer.setDeadline();
        // Looked up after setDeadline(), so the check reads what was written to the index and not
        // a value held by the viewer.
        const IndexRecord *record = indexRecord(folder, n);
        QVERIFY(record);
        QCOMPARE(qint64(record->deadline), chosen.toSecsSinceEpoch());
    }

    void templateReply_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("composed"); // empty: no compose window
        // The expected text is the compose mode, a blank and the subject. The template "Re: %1
        // (Thanks)" with the subject "Minutes" gives "Re: Minutes (Thanks)" in mode 5.
        QTest::newRow("known template") << "Thanks" << "5 Re: Minutes (Thanks)";
        QTest::newRow("no such template") << "Missing" << "";
    }

    void templateReply()
    {
        QFETCH(QString, name);
        QFETCH(QString, composed);
        // Only "Thanks" is known to the fake, so the name "Missing" in the second row finds no
        // template.
        folderPorts->templates.insert(QStringLiteral("Thanks"), QStringLiteral("Re: %1 (Thanks)"));
        MessageViewer viewer(nullptr, true, nullptr);
        viewer.openMessage(folder, store(storedMail), false, nullptr, false, true, false);
        viewer.respondWithTemplate(name);
        // init() resets the mode to 0, so a mode of 0 here means that no compose window was
        // requested, and the result stays empty.
        const QString seen =
            compose.mode ? QString::number(compose.mode) + u' ' + compose.subject : QString();
        QCOMPARE(seen, composed);
    }
};

// Supplies main() with a QApplication, which the widgets need. The moc output is included below
// because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(TestViewerMenus)
#include "tst_viewermenus.moc"
