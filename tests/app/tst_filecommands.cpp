// The File menu's open, import and export commands of the main window.
#include "mainwindowfixture.h"

#include "../store/groupfixture.h"
#include "scriptedprompts.h"
#include "testenvironment.h"
#include "testfiles.h"
#include "../message/messagefileportfakes.h"

#include "app/importdialog_p.h"
#include "app/openmessagefile_p.h"
#include "app/urllaunch.h"
#include "message/messagefileports.h"
#include "store/grouplist.h"
#include "toolkit/savefileprompt.h"
#include "toolkit/util/showmessage.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QtTest>

#include <functional>
#include <memory>
#include <optional>

namespace {

// What the stand-in panes were asked to do, for the whole process.
QList<QByteArray> &shownMessages()
{
    // A static inside a function gives the panes, which the main window builds through factories,
    // and the tests one common list. init() empties it, since it outlives each test.
    static QList<QByteArray> shown;
    return shown;
}

QStringList &paneCalls()
{
    static QStringList calls;
    return calls;
}

// Focus is a plain field here, so the choice of the export target can be tested without a visible
// window holding the real keyboard focus.
class RecordingTree : public GroupList
{
public:
    RecordingTree(QWidget *parent, MainWindow *owner) : GroupList(parent, owner) {}
    bool hasFocusInside() const override { return focused; }
    void exportSelected() override { paneCalls() << QStringLiteral("tree export"); }
    bool focused = false;
};

// Selection and focus are set by the test, so no messages need to be loaded into the list to make
// it an export target.
class RecordingList : public GroupViewer
{
public:
    RecordingList(QWidget *parent, bool searchResults, bool inTab, MainWindow *owner,
                  bool newMailList, bool history)
        : GroupViewer(parent, searchResults, inTab, owner, newMailList, history)
    {
    }
    int selectedCount() const override { return selected; }
    bool hasFocusInside() const override { return focused; }
    void exportMessages() override { paneCalls() << QStringLiteral("list export"); }
    int selected = 0;
    bool focused = false;
};

// Keeps the raw bytes of each message it is told to show, which lets the tests compare exactly
// what reading a file produced. Whether it holds a message is a separate field, not changed by
// showMessage().
class RecordingPane : public MsgViewer
{
public:
    RecordingPane(QWidget *parent, bool embedded, MainWindow *owner)
        : MsgViewer(parent, embedded, owner)
    {
    }
    bool hasMessage() const override { return holdsMessage; }
    bool hasFocusInside() const override { return focused; }
    void showMessage(const Message &message) override { shownMessages() << message.rawData(); }
    bool holdsMessage = false;
    bool focused = false;
};

void installRecordingPanes()
{
    // The factories have to be in place before a window is built. exportGoesToTheTarget() depends
    // on that, as it casts the window's panes to the recording types without a check at run time.
    setGroupListFactory([](QWidget *parent, MainWindow *owner) -> GroupList * {
        return new RecordingTree(parent, owner);
    });
    setGroupViewerFactory([](QWidget *parent, bool searchResults, bool inTab, MainWindow *owner,
                             bool newMailList, bool history) -> GroupViewer * {
        return new RecordingList(parent, searchResults, inTab, owner, newMailList, history);
    });
    setMsgViewerFactory([](QWidget *parent, bool embedded, MainWindow *owner) -> MsgViewer * {
        return new RecordingPane(parent, embedded, owner);
    });
}

// Acts on the dialog once its modal loop runs.
template<typename Dialog>
void whenDialogShows(std::function<void(Dialog *)> act, bool *acted)
{
    // The timer fires inside the modal loop that the caller enters next. Act is copied, but acted
    // is only pointed to, so the caller's variable has to last until the dialog has closed.
    QTimer::singleShot(0, [act, acted] {
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (auto *dialog = qobject_cast<Dialog *>(window); dialog && dialog->isVisible()) {
                *acted = true;
                // The loop stops after the first match, as act usually closes the dialog and the
                // remaining windows are of no interest.
                act(dialog);
                return;
            }
        }
    });
}

QAbstractButton *buttonNamed(QWidget *dialog, const QString &text)
{
    // The label is compared in full, with the "&" of its shortcut letter. Where several buttons
    // share a label, the first one found is returned.
    for (QAbstractButton *button : dialog->findChildren<QAbstractButton *>())
        if (button->text() == text)
            return button;
    return nullptr;
}

// One import as the store hooks see it.
struct Stored
{
    // Null for a message that came through storeNewsArticle(), which is given no group.
    Group *target = nullptr;
    QByteArray data;
    bool mailFilters = false;
    bool newsFilters = false;
    // Tells which of the two hooks was called: true for storeNewsArticle(), false for
    // storeFetchedMessage().
    bool news = false;
};

// The store as the imports reach it: every message kept, in order; saving does nothing.
class RecordingFiling final : public FakeMessageFiling
{
public:
    // Only a reference is kept, so the list has to outlive this object. The test class declares
    // its list before the filing, which means the list is destroyed after it.
    explicit RecordingFiling(QList<Stored> &stored) : stored(stored) {}

    bool storeFetchedMessage(Group *target, const QByteArray &data, Account *, bool mail,
                             bool news) override
    {
        // The account is not recorded. Returning true reports the message as stored, so an import
        // carries on with the next one.
        stored << Stored{target, data, mail, news, false};
        return true;
    }
    bool storeNewsArticle(const QByteArray &data, Account *, bool mail, bool news) override
    {
        stored << Stored{nullptr, data, mail, news, true};
        return true;
    }

private:
    QList<Stored> &stored;
};

// Two messages in mbox form. "From ann" with a blank is the separator line and does not belong to
// the message, while "From:" with a colon is its first header. No blank line precedes the second
// separator, so the split has to work without one.
const QByteArray firstMbox = "From ann@example.org Tue Dec 14 05:15:28 2010\n"
                             "From: ann@example.org\nSubject: One\n\nFirst body.\n"
                             "From bob@example.net Tue Dec 14 06:15:28 2010\n"
                             "From: bob@example.net\nSubject: Two\n\nSecond body.\n";
// A file with a single message, whose body differs from the two above so that a test can tell if
// it was imported.
const QByteArray thirdMbox = "From cy@example.com Tue Dec 14 07:15:28 2010\n"
                             "From: cy@example.com\nSubject: Three\n\nThird body.\n";

} // namespace

class TestFileCommands : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    // First: the start directories are kept for the run from their first use on.
    void openStartsInDefaultThenLastDirectory();
    void importStartsInDocumentsThenLastDirectory();

    void lineEndsOpenAlike_data();
    void lineEndsOpenAlike();
    void unreadableFileOpensNothing_data();
    void unreadableFileOpensNothing();
    void cancelledOpenDoesNothing();
    void fileUrlOpensMessageWindow();

    void importPassesTheDialogChoices_data();
    void importPassesTheDialogChoices();
    void importStopsAtTheFirstFailingFile();
    void cancelledImportImportsNothing_data();
    void cancelledImportImportsNothing();

    void exportGoesToTheTarget_data();
    void exportGoesToTheTarget();

private:
    MainWindow *newWindow(WindowLayout layout);
    QList<MainWindow *> windowsOpenedSince(const QList<MainWindow *> &before) const;
    void closeWindows(const QList<MainWindow *> &windows);
    QString writeFile(const QString &name, const QByteArray &bytes);

    std::unique_ptr<TestEnvironment> environment;
    std::unique_ptr<ScriptedPrompts> prompts;
    std::unique_ptr<QTemporaryDir> files;
    QList<MainWindow *> windows;
    // Filled by the filing object during an import and read by the tests afterwards.
    QList<Stored> stored;
    std::optional<RecordingFiling> filing;
    // The imports answer as with no identities.
    FakeMessageIdentities noIdentities;
};

void TestFileCommands::initTestCase()
{
    environment = std::make_unique<TestEnvironment>();
    // Config is shared by the whole process and init() does not reset it, so a setting made in one
    // test, such as DefaultDirectory, is still there in the next.
    Config::resetToDefaults();
    QVERIFY(createConfigDirectories());
}

void TestFileCommands::init()
{
    resetWindowState();
    installRecordingPanes();
    groupfixture::resetStore();
    // The store has just been reset, and the tests need an inbox: it is the target of plain
    // imports and the group opened in tabs.
    QVERIFY(ensureSpecialGroups());
    prompts = std::make_unique<ScriptedPrompts>();
    files = std::make_unique<QTemporaryDir>();
    QVERIFY(files->isValid());
    shownMessages().clear();
    paneCalls().clear();
    stored.clear();
    // No test hands this object to the import. It is enough that it exists from here until
    // cleanup(), and it is made anew so that each test begins with a fresh one.
    filing.emplace(stored);
}

void TestFileCommands::cleanup()
{
    // An empty list of earlier windows makes this return all that are open, including message
    // windows that the program opened itself and newWindow() never saw. They go first, while the
    // prompts, files and filing still exist.
    closeWindows(windowsOpenedSince({}));
    // The pointers are stale by now, so the list is emptied and nothing is deleted through it.
    windows.clear();
    // An answer left over means that a prompt the test expected never came up.
    QCOMPARE(prompts->pending(), 0);
    prompts.reset();
    files.reset();
    filing.reset();
    groupfixture::resetStore();
    resetWindowState();
}

void TestFileCommands::cleanupTestCase()
{
    Config::resetToDefaults();
}

// The caller does not own the window in the usual sense: cleanup() closes or deletes it, unless
// the test has done so itself.
MainWindow *TestFileCommands::newWindow(WindowLayout layout)
{
    auto *window = new MainWindow(layout);
    windows << window;
    return window;
}

// Compares with a list taken earlier, by pointer. The result is a list of its own, so closing
// windows while looping over it does not disturb the loop.
QList<MainWindow *> TestFileCommands::windowsOpenedSince(const QList<MainWindow *> &before) const
{
    QList<MainWindow *> opened;
    for (MainWindow *window : std::as_const(mainWindows().all()))
        if (!before.contains(window))
            opened << window;
    return opened;
}

void TestFileCommands::closeWindows(const QList<MainWindow *> &list)
{
    for (MainWindow *window : list) {
        // A window with this attribute deletes itself once closed, and deleting it here too would
        // free it twice. The others would merely be hidden by close(), so they are deleted
        // directly.
        if (window->testAttribute(Qt::WA_DeleteOnClose))
            window->close();
        else
            delete window;
    }
    // Closing only schedules the deletion, and no event loop runs between the steps of a test.
    // Delivering the scheduled deletions here makes sure the windows are gone when this returns.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QString TestFileCommands::writeFile(const QString &name, const QByteArray &bytes)
{
    const QString path = files->filePath(name);
    // The name may contain a directory, as in "Saved/one.eml", which has to exist before the file
    // can be written.
    QDir().mkpath(QFileInfo(path).path());
    putFile(path, bytes);
    return path;
}

void TestFileCommands::openStartsInDefaultThenLastDirectory()
{
    // The two directories differ on purpose: the first prompt must start in "Default", and the
    // second in "Saved", where the first prompt's file was picked.
    const QString defaultDir = files->filePath(QStringLiteral("Default"));
    QVERIFY(QDir().mkpath(defaultDir));
    Config::setString(ConfigKey::DefaultDirectory, defaultDir, false);
    const QString first = writeFile(QStringLiteral("Saved/one.eml"), "Subject: One\r\n\r\nBody\r\n");
    MainWindow *window = newWindow(WindowLayout::Main);

    // Answers are set up before the command, since slotFileOpen() asks and finishes within the one
    // call.
    prompts->file(PromptKind::OpenFile, first);
    window->slotFileOpen();
    prompts->cancel(PromptKind::OpenFile);
    window->slotFileOpen();

    const QList<PromptRequest> asked = prompts->requests(PromptKind::OpenFile);
    QCOMPARE(asked.size(), 2);
    QCOMPARE(asked[0].startPath, defaultDir);
    QCOMPARE(asked[0].caption, QStringLiteral("Open"));
    QCOMPARE(asked[0].filter,
             QStringLiteral("Message Files (*.eml *.nws);;Text Files (*.txt);;All Files (*)"));
    QCOMPARE(asked[0].parent, static_cast<QWidget *>(window));
    QVERIFY(!asked[0].fileOptions.testFlag(QFileDialog::DontResolveSymlinks));
    QCOMPARE(asked[1].startPath, files->filePath(QStringLiteral("Saved")));
    // The file has CR LF line ends and the pane receives LF alone. One entry is expected, because
    // the second prompt was cancelled.
    QCOMPARE(shownMessages(), QList<QByteArray>{"Subject: One\n\nBody\n"});
}

void TestFileCommands::importStartsInDocumentsThenLastDirectory()
{
    // With no directory set, defaultDirectory() still has to name one. The test takes its answer
    // as the expected start instead of assuming a certain path.
    Config::setString(ConfigKey::DefaultDirectory, QString(), false);
    const QString documents = defaultDirectory();
    QVERIFY(!documents.isEmpty());
    const QString batch = writeFile(QStringLiteral("Batches/in.mbox"), thirdMbox);
    MainWindow *window = newWindow(WindowLayout::Main);

    prompts->files({batch});
    bool acted = false;
    // The dialog is turned down after the file was picked, so "Batches" has to be remembered from
    // the file prompt alone, not from a completed import.
    whenDialogShows<ImportDialog>([](ImportDialog *dialog) { dialog->reject(); }, &acted);
    window->slotImportBatch();
    QVERIFY(acted);
    // An empty list stands for a cancelled file prompt. No dialog follows, so none is awaited this
    // time.
    prompts->files({});
    window->slotImportBatch();

    const QList<PromptRequest> asked = prompts->requests(PromptKind::OpenFiles);
    QCOMPARE(asked.size(), 2);
    QCOMPARE(asked[0].startPath, documents);
    QCOMPARE(asked[0].caption, QStringLiteral("Import Messages"));
    QCOMPARE(asked[0].filter, QStringLiteral("All Files (*)"));
    QCOMPARE(asked[0].parent, static_cast<QWidget *>(window));
    QCOMPARE(asked[1].startPath, files->filePath(QStringLiteral("Batches")));
}

void TestFileCommands::lineEndsOpenAlike_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // The reference text, which is also what each row must turn into. Its empty line between "Two"
    // and "Four" would be lost or doubled if a line end were counted wrongly.
    const QByteArray lf = "From: ann@example.org\nSubject: Lines\n\nOne\nTwo\n\nFour\n";
    QByteArray crlf = lf;
    crlf.replace("\n", "\r\n");
    QByteArray cr = lf;
    cr.replace('\n', '\r');
    QTest::newRow("LF") << lf;
    QTest::newRow("CR LF") << crlf;
    QTest::newRow("CR") << cr;
    // "\r\r" is two line ends, which closes the subject line and gives the empty line after the
    // headers. In "Two\r\n\rFour" the pair "\r\n" is one end and the next "\r" another, so again
    // one empty line results.
    QTest::newRow("mixed") << QByteArray("From: ann@example.org\r\nSubject: Lines\r\r"
                                         "One\nTwo\r\n\rFour\r");
}

void TestFileCommands::lineEndsOpenAlike()
{
    QFETCH(QByteArray, bytes);
    const QString path = writeFile(QStringLiteral("message.eml"), bytes);
    // Taken before the call, so that the window it opens can be told from those already there.
    const QList<MainWindow *> before = mainWindows().all();

    openMessageFile(path);

    const QList<MainWindow *> opened = windowsOpenedSince(before);
    QCOMPARE(opened.size(), 1);
    MainWindow *window = opened.first();
    QCOMPARE(window->layout(), std::optional<WindowLayout>(WindowLayout::MessageView));
    QVERIFY(window->isVisible());
    QVERIFY(window->testAttribute(Qt::WA_DeleteOnClose));
    // With no parent, the window does not go away with another one. That is why it has to delete
    // itself on closing, as checked just above.
    QVERIFY(!window->parent());
    QCOMPARE(shownMessages(),
             QList<QByteArray>{"From: ann@example.org\nSubject: Lines\n\nOne\nTwo\n\nFour\n"});
    QVERIFY(prompts->messages().isEmpty());

    // Closing the window is all it takes to be rid of it.
    const QPointer<MainWindow> guard(window);
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // A QPointer becomes null when its object is destroyed, so this tells a deleted window from
    // one that is merely hidden.
    QVERIFY(!guard);
}

void TestFileCommands::unreadableFileOpensNothing_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("missing") << QStringLiteral("absent.eml");
    // A directory exists under that name but cannot be read as a message, so a test for existence
    // alone would not be enough.
    QTest::newRow("a directory") << QStringLiteral("folder.eml");
}

void TestFileCommands::unreadableFileOpensNothing()
{
    QFETCH(QString, name);
    // Made for both rows. The "missing" row asks for another name and is not affected.
    QVERIFY(QDir().mkpath(files->filePath(QStringLiteral("folder.eml"))));
    const QList<MainWindow *> before = mainWindows().all();

    openMessageFile(files->filePath(name));

    QVERIFY(windowsOpenedSince(before).isEmpty());
    QCOMPARE(prompts->messages(), QStringList{QStringLiteral("Unable to read file")});
    const PromptRequest report = prompts->requests(PromptKind::Message).first();
    QCOMPARE(report.level, int(MessageWarning));
    // openMessageFile() is given a path and no window, so its report has no parent either.
    QVERIFY(!report.parent);
}

void TestFileCommands::cancelledOpenDoesNothing()
{
    MainWindow *window = newWindow(WindowLayout::GroupList);
    // Taken after the test's own window was made, so that one does not count as opened by the
    // command.
    const QList<MainWindow *> before = mainWindows().all();
    prompts->cancel(PromptKind::OpenFile);
    window->slotFileOpen();
    QVERIFY(windowsOpenedSince(before).isEmpty());
    QVERIFY(prompts->messages().isEmpty());
}

void TestFileCommands::fileUrlOpensMessageWindow()
{
    const QString path = writeFile(QStringLiteral("linked.nws"), "Newsgroups: a.b\r\n\r\nText\r\n");
    const QList<MainWindow *> before = mainWindows().all();

    // A true result says the address was dealt with. The file has to open in the program's own
    // message window, with its line ends turned to LF as for File > Open.
    QVERIFY(launchURL(QUrl::fromLocalFile(path).toString()));

    QCOMPARE(windowsOpenedSince(before).size(), 1);
    QCOMPARE(shownMessages(), QList<QByteArray>{"Newsgroups: a.b\n\nText\n"});
}

void TestFileCommands::importPassesTheDialogChoices_data()
{
    QTest::addColumn<bool>("debatch");
    QTest::addColumn<bool>("mailFilters");
    QTest::addColumn<bool>("newsFilters");
    QTest::newRow("inbox, no filters") << false << false << false;
    QTest::newRow("inbox, mail filters") << false << true << false;
    QTest::newRow("debatched, news filters") << true << false << true;
    QTest::newRow("debatched, both filters") << true << true << true;
}

void TestFileCommands::importPassesTheDialogChoices()
{
    QFETCH(bool, debatch);
    QFETCH(bool, mailFilters);
    QFETCH(bool, newsFilters);
    const QString batch = writeFile(QStringLiteral("two.mbox"), firstMbox);
    MainWindow *window = newWindow(WindowLayout::Main);
    prompts->files({batch});
    bool acted = false;
    // Has to be set up before slotImportBatch(), which stays in the dialog until the click on OK
    // ends it.
    whenDialogShows<ImportDialog>(
        [&](ImportDialog *dialog) {
            // Only the wanted choices are clicked, so the rows with false also check that each
            // choice is off when the dialog opens.
            if (debatch)
                buttonNamed(dialog, QStringLiteral("I want the file to be &debatched into "
                                                   "newsgroups as appropriate"))
                    ->click();
            if (mailFilters)
                buttonNamed(dialog, QStringLiteral("Apply incoming &mail filters to imported "
                                                   "messages"))
                    ->click();
            if (newsFilters)
                buttonNamed(dialog, QStringLiteral("Apply incoming &news filters to imported "
                                                   "messages"))
                    ->click();
            buttonNamed(dialog, QStringLiteral("OK"))->click();
        },
        &acted);

    window->slotImportBatch();

    QVERIFY(acted);
    // One file gives two stored messages, in file order and without their "From " separator lines.
    QCOMPARE(stored.size(), 2);
    QCOMPARE(stored[0].data, QByteArray("From: ann@example.org\nSubject: One\n\nFirst body.\n"));
    QCOMPARE(stored[1].data, QByteArray("From: bob@example.net\nSubject: Two\n\nSecond body.\n"));
    for (const Stored &message : std::as_const(stored)) {
        // Debatched messages go by their own Newsgroups header, not to the inbox the group
        // field still shows.
        QCOMPARE(message.news, debatch);
        // The news hook receives no group, so a debatched message is recorded with a null target.
        QCOMPARE(message.target, debatch ? nullptr : groupStore().inbox());
        QCOMPARE(message.mailFilters, mailFilters);
        QCOMPARE(message.newsFilters, newsFilters);
    }
    QVERIFY(prompts->messages().isEmpty());
}

void TestFileCommands::importStopsAtTheFirstFailingFile()
{
    const QString first = writeFile(QStringLiteral("first.mbox"), firstMbox);
    // This path is never written, so opening the second of the three files fails.
    const QString missing = files->filePath(QStringLiteral("gone.mbox"));
    const QString third = writeFile(QStringLiteral("third.mbox"), thirdMbox);
    MainWindow *window = newWindow(WindowLayout::Main);
    prompts->files({first, missing, third});
    bool acted = false;
    whenDialogShows<ImportDialog>(
        [](ImportDialog *dialog) { buttonNamed(dialog, QStringLiteral("OK"))->click(); }, &acted);

    window->slotImportBatch();

    QVERIFY(acted);
    // The two messages of the first file stay stored. A third entry would mean that the import
    // went on past the failure to the last file.
    QCOMPARE(stored.size(), 2);
    QVERIFY(stored[1].data.contains("Second body."));
    QCOMPARE(prompts->messages(), QStringList{QStringLiteral("Unable to open batch file")});
}

void TestFileCommands::cancelledImportImportsNothing_data()
{
    QTest::addColumn<bool>("atFiles"); // cancel the file prompt, else the dialog
    QTest::newRow("no file chosen") << true;
    QTest::newRow("dialog cancelled") << false;
}

void TestFileCommands::cancelledImportImportsNothing()
{
    QFETCH(bool, atFiles);
    const QString batch = writeFile(QStringLiteral("one.mbox"), thirdMbox);
    MainWindow *window = newWindow(WindowLayout::Main);
    // An empty list means the file prompt was cancelled. Otherwise one file is picked and the
    // cancelling is left to the dialog.
    prompts->files(atFiles ? QStringList() : QStringList{batch});
    bool acted = false;
    whenDialogShows<ImportDialog>(
        [](ImportDialog *dialog) { buttonNamed(dialog, QStringLiteral("Cancel"))->click(); },
        &acted);

    window->slotImportBatch();

    // Without a file the dialog must not come up at all, so acted has to remain false in that row.
    QCOMPARE(acted, !atFiles);
    QVERIFY(stored.isEmpty());
    QVERIFY(prompts->messages().isEmpty());
}

void TestFileCommands::exportGoesToTheTarget_data()
{
    QTest::addColumn<int>("layout");        // WindowLayout
    QTest::addColumn<bool>("treeFocus");
    QTest::addColumn<int>("listSelected");
    QTest::addColumn<bool>("listFocus");
    QTest::addColumn<bool>("paneMessage");
    QTest::addColumn<bool>("paneFocus");
    QTest::addColumn<QString>("call");      // empty: nothing happens
    const int main = int(WindowLayout::Main);
    // The focused tree wins, although two messages are selected in the list and the pane holds
    // one.
    QTest::newRow("focused tree") << main << true << 2 << false << true << false << "tree export";
    QTest::newRow("focused tree, nothing in the list")
        << main << true << 0 << false << false << false << "tree export";
    QTest::newRow("list selection, empty pane")
        << main << false << 2 << false << false << false << "list export";
    QTest::newRow("focused list over a pane message")
        << main << false << 1 << true << true << false << "list export";
    // A message in the pane does not matter as long as the pane lacks the focus, so the list's
    // selection is exported.
    QTest::newRow("list selection, unfocused pane message")
        << main << false << 2 << false << true << false << "list export";
    // Focus in a pane that holds a message blocks the export, even with two messages selected in
    // the list.
    QTest::newRow("focused pane, list selection")
        << main << false << 2 << false << true << true << "";
    QTest::newRow("focused pane, nothing selected")
        << main << false << 0 << false << true << true << "";
    // Being the window's main pane is not enough: the tree has to hold the focus to be exported.
    QTest::newRow("tree window, tree not focused")
        << int(WindowLayout::GroupList) << false << 0 << false << false << false << "";
    QTest::newRow("group window") << int(WindowLayout::GroupView) << false << 3 << false << false
                                  << false << "list export";
    QTest::newRow("message window")
        << int(WindowLayout::MessageView) << false << 0 << false << true << true << "";
}

void TestFileCommands::exportGoesToTheTarget()
{
    QFETCH(int, layout);
    QFETCH(bool, treeFocus);
    QFETCH(int, listSelected);
    QFETCH(bool, listFocus);
    QFETCH(bool, paneMessage);
    QFETCH(bool, paneFocus);
    QFETCH(QString, call);
    MainWindow *window = newWindow(WindowLayout(layout));
    // Not each layout has a tree, a list or a pane, so each is looked up and set only where
    // present. The casts rely on the factories installed in init().
    if (auto *tree = static_cast<RecordingTree *>(window->folderTree()))
        tree->focused = treeFocus;
    if (window->tabWidget()) {
        // The list belongs to a tab, so a group has to be opened before there is a list whose
        // selection and focus can be set.
        window->openGroupTab(groupStore().inbox(), ListDisplayMode::GroupDefault, false);
        auto *list = static_cast<RecordingList *>(window->currentTab());
        QVERIFY(list);
        list->selected = listSelected;
        list->focused = listFocus;
    }
    if (auto *pane = static_cast<RecordingPane *>(window->messageViewer())) {
        pane->holdsMessage = paneMessage;
        pane->focused = paneFocus;
    }

    window->slotExport();

    // The whole record is compared, so an export that reached both the tree and the list would
    // fail, as would a call in a row that expects none.
    QCOMPARE(paneCalls(), call.isEmpty() ? QStringList() : QStringList{call});
}

QTEST_MAIN(TestFileCommands)
#include "tst_filecommands.moc"
