// The group chooser dialog and the one-line group field, against the real store in a
// temporary HOME; the IMAP account's folder requests go to the store's recording stand-in.
#include "../store/keptconnectionfixture.h"
#include "folderaccounts.h"
#include "folderportfakes.h"
#include "scriptedprompts.h"

#include "folders/folderregistration.h"
#include "folders/foldertree.h"
#include "folders/groupedit.h"
#include "folders/grouppicker.h"

#include "accounts/account.h"

#include "store/grouplist.h"
#include "store/storeports.h"
#include "toolkit/images.h"
#include "toolkit/settings/config.h"
#include "toolkit/util/onlinestate.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace keptfixture;

namespace {

// Makes the tree's selection exactly the given account root and groups, whatever was selected
// before. A failed check returns from this helper only, so the calling test runs on, already
// marked as failed.
void pickRows(FolderTree *tree, const QList<Group *> &groups, Account *account = nullptr)
{
    // setSelected() adds to the selection in a tree that allows several rows, so rows left over
    // from an earlier call would count as chosen too.
    tree->view()->clearSelection();
    if (account) {
        GroupListItem *row = tree->rowOf(account);
        QVERIFY(row);
        row->setSelected(true);
    }
    for (Group *g : groups) {
        GroupListItem *row = tree->rowOf(g);
        QVERIFY2(row, qPrintable(g->name(true, true)));
        row->setSelected(true);
    }
}

// Lists the raw names of one type of group directly below parent, in store order. A null parent
// stands for parentId 0, the top level; deeper descendants are left out.
QStringList folderNamesUnder(const Group *parent, GroupType type)
{
    QStringList names;
    for (Group *g : groupIterator(true))
        if (g->type == type && g->parentId == (parent ? parent->id : 0))
            names << g->rawName;
    return names;
}

// Runs fn once the next modal dialog is up.
void whenModal(std::function<void(QDialog *)> fn)
{
    // The zero timer fires once an event loop runs, which is the dialog's own loop when the caller
    // blocks in it. So this has to be called before the blocking call. The lambda copies fn
    // because whenModal() has returned by then.
    QTimer::singleShot(0, [fn] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        fn(dialog);
    });
}

} // namespace

class TestGroupPicker : public QObject, private KeptConnectionTest
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void createModeChoosesOneGroup();
    void createModeAnswers_data();
    void createModeAnswers();
    void emptyFolderNameKeepsPickerOpen();
    void createButton_data();
    void createButton();
    void getGroupAnswers_data();
    void getGroupAnswers();
    void geometrySurvivesClose();

    void emptyFieldShowsNone();
    void namesChooseExistingGroups_data();
    void namesChooseExistingGroups();
    void changeButtonReplacesChoice();
    void deletedGroupLeavesField();
    void screenshot();

private:
    // The subsystems above the folders, answering as a program without them would.
    FakeFolderPorts ports;
};

void TestGroupPicker::initTestCase()
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    startProcess();
}

// Qt Test runs init() and cleanup() around each data row, not just once per test function, so the
// accounts are added anew for every row.
void TestGroupPicker::init()
{
    startTest([] { return qint64(1797336000); }, accountsForStore(), &connectedAccounts, true);
    folderaccounts::addAccount(imapAccount, QStringLiteral("Work"), AccountType::OnlineIMAP);
    folderaccounts::addAccount(disabledImapAccount, QStringLiteral("Home"), AccountType::OnlineIMAP,
                               true);
    // As in a running program: groups made from now on reach every tree.
    groupStore().setLoaded(true);
    // Also undoes an offline row of createButton() that stopped at a failed check before it could
    // go back online itself.
    setOnline(true);
    registerFolders();
    listRows().install(messageListsForStore());
}

void TestGroupPicker::cleanup()
{
    endTest();
    folderaccounts::removeAccounts();
}

// Contrasts create mode with default options: one selectable row against several, and a name field
// that is null outside create mode. Code using folderNameEdit() has to know the mode first.
void TestGroupPicker::createModeChoosesOneGroup()
{
    GroupPicker picker({}, {.mode = GroupPickerMode::CreateFolder});
    QCOMPARE(picker.tree()->view()->selectionMode(), QAbstractItemView::SingleSelection);
    QCOMPARE(picker.windowTitle(), QStringLiteral("Create Folder"));
    QVERIFY(picker.folderNameEdit());
    GroupPicker several({});
    QCOMPARE(several.tree()->view()->selectionMode(), QAbstractItemView::ExtendedSelection);
    QCOMPARE(several.windowTitle(), QStringLiteral("Select Groups"));
    QVERIFY(!several.folderNameEdit());
}

void TestGroupPicker::createModeAnswers_data()
{
    QTest::addColumn<QString>("parentName");  // empty: no group row selected
    QTest::addColumn<int>("accountRoot");     // 0: no account root selected
    QTest::addColumn<QString>("wantParent");
    QTest::addColumn<int>("wantAccount");

    // No account root is selected here, yet the account is expected in the answer: it has to come
    // from the chosen folder.
    QTest::newRow("IMAP folder inside the account") << "Projects" << 0 << "Projects" << imapAccount;
    // An account root is no group, so the answer carries a null group and the account alone.
    QTest::newRow("only the account root") << "" << imapAccount << "" << imapAccount;
    QTest::newRow("local folder") << "Archive" << 0 << "Archive" << 0;
    // Having no selection is a valid answer in create mode, with both group and account null; only
    // the name is required.
    QTest::newRow("nothing selected") << "" << 0 << "" << 0;
}

// Each row selects at most one parent, types "Reports" and presses OK. The signal's arguments are
// folded into one string, so the local folder row gives "Reports under 'Archive' of 0".
void TestGroupPicker::createModeAnswers()
{
    QFETCH(QString, parentName);
    QFETCH(int, accountRoot);
    QFETCH(QString, wantParent);
    QFETCH(int, wantAccount);
    // Both folders exist in every row, so "nothing selected" is tested on a tree that does have
    // rows to choose.
    findOrCreateGroup(QStringLiteral("Projects"), GroupType::IMAPFolder, folderaccounts::account(imapAccount), true);
    new Group(QStringLiteral("Archive"), GroupType::Folder);

    GroupPicker picker({}, {.mode = GroupPickerMode::CreateFolder});
    // The lookup needs a type, and the data row holds only a name: the IMAP type is tried first,
    // then the local one.
    Group *parent = parentName.isEmpty() ? nullptr : findGroup(parentName, GroupType::IMAPFolder);
    if (!parentName.isEmpty() && !parent)
        parent = findGroup(parentName, GroupType::Folder);
    pickRows(picker.tree(), parent ? QList<Group *>{parent} : QList<Group *>(),
             accountRoot ? folderaccounts::account(accountRoot) : nullptr);
    // A list rather than a single string, so that comparing it with one entry also proves the
    // signal came exactly once.
    QStringList answers;
    connect(&picker, &GroupPicker::groupSelected, this, [&](const QString &name, Group *g, Account *a) {
        // Null pointers become an empty name and account 0, the same values the data rows use for
        // "none".
        answers << QStringLiteral("%1 under '%2' of %3")
                       .arg(name, g ? g->rawName : QString())
                       .arg(a ? a->id() : 0);
    });
    picker.folderNameEdit()->setText(QStringLiteral("Reports"));
    picker.slotOKClicked();
    QCOMPARE(answers, QStringList{QStringLiteral("Reports under '%1' of %2").arg(wantParent).arg(wantAccount)});
    QCOMPARE(picker.result(), int(QDialog::Accepted));
}

void TestGroupPicker::emptyFolderNameKeepsPickerOpen()
{
    GroupPicker picker({}, {.mode = GroupPickerMode::CreateFolder});
    // The picker has to be shown first, or the visibility check at the end could not tell an open
    // picker from one never opened.
    picker.show();
    int chosen = 0;
    connect(&picker, &GroupPicker::groupSelected, this, [&chosen] { ++chosen; });
    // Has to exist before OK is pressed, since the message is read back from it.
    ScriptedPrompts prompts;
    picker.slotOKClicked();
    QCOMPARE(prompts.messages(), QStringList{"You must enter a folder name"});
    QCOMPARE(chosen, 0);
    QVERIFY(picker.isVisible());
}

// "calls" is what the connection was asked to do, "made" the folders present once it has answered.
// Local folders need no request; offline or with the disabled account neither a request nor a
// folder may appear.
void TestGroupPicker::createButton_data()
{
    QTest::addColumn<int>("account");  // 0: a local parent
    QTest::addColumn<bool>("online");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<QStringList>("made");

    // Both presses have the same parent: the first takes "New Folder", so the second has to move
    // on to "New Folder 1".
    QTest::newRow("local, twice") << 0 << true << QStringList()
                                  << QStringList{"New Folder", "New Folder 1"};
    QTest::newRow("IMAP") << imapAccount << true << QStringList{"create folder New Folder"}
                          << QStringList{"New Folder"};
    QTest::newRow("IMAP while offline") << imapAccount << false << QStringList() << QStringList();
    QTest::newRow("disabled IMAP account") << disabledImapAccount << true << QStringList()
                                           << QStringList();
}

void TestGroupPicker::createButton()
{
    QFETCH(int, account);
    QFETCH(bool, online);
    QFETCH(QStringList, calls);
    QFETCH(QStringList, made);
    setOnline(online);
    connection.createAccountId = account;
    auto *parent = new Group(QStringLiteral("Parent"), GroupType::Folder);

    GroupPicker picker({}, {.mode = GroupPickerMode::PickGroup});
    picker.show();
    // For IMAP the account root itself is selected, so the new folder belongs at the top level;
    // that is why the names are later gathered with a null parent.
    if (account)
        pickRows(picker.tree(), {}, folderaccounts::account(account));
    else
        pickRows(picker.tree(), {parent});
    ScriptedPrompts prompts;
    picker.slotCreateClicked();
    if (!account) {
        // The row of the first one is being renamed; a second press picks the next name.
        QTreeWidgetItem *current = picker.tree()->view()->currentItem();
        QVERIFY(current);
        QCOMPARE(static_cast<GroupListItem *>(current)->group()->rawName, QStringLiteral("New Folder"));
        // Item views place their in-place editor inside the viewport, so a line edit found there
        // shows that renaming has begun.
        QVERIFY(picker.tree()->view()->viewport()->findChild<QLineEdit *>());
        // Goes back to the parent so that the second folder is made beside the first, with the
        // same selection as before.
        pickRows(picker.tree(), {parent});
        picker.slotCreateClicked();
    }
    // Requests are compared before answerAll(), and the folder names after it, because an IMAP
    // folder shows up only with the server's answer.
    QCOMPARE(connection.calls, calls);
    connection.answerAll();
    const QStringList names = account ? folderNamesUnder(nullptr, GroupType::IMAPFolder)
                                      : folderNamesUnder(parent, GroupType::Folder);
    QCOMPARE(names, made);
    if (account && !made.isEmpty()) {
        // The server's folder arrives through the listing and its row becomes current.
        QTreeWidgetItem *current = picker.tree()->view()->currentItem();
        QVERIFY(current);
        QCOMPARE(static_cast<GroupListItem *>(current)->group()->rawName, made.first());
    }
    // Holds for the refused rows as well: creating while offline or in the disabled account does
    // nothing and shows no message.
    QVERIFY(prompts.messages().isEmpty());
    setOnline(true);
}

void TestGroupPicker::getGroupAnswers_data()
{
    QTest::addColumn<bool>("selectOne");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<bool>("wantGroup");

    QTest::newRow("nothing selected, OK") << false << true << false;
    QTest::newRow("selected, OK") << true << true << true;
    QTest::newRow("selected, Cancel") << true << false << false;
}

// getGroup() blocks until its dialog closes, so the script that works the dialog is queued first.
// Its captures by reference stay valid because this function is still waiting inside the call.
void TestGroupPicker::getGroupAnswers()
{
    QFETCH(bool, selectOne);
    QFETCH(bool, ok);
    QFETCH(bool, wantGroup);
    auto *target = new Group(QStringLiteral("Target"), GroupType::Folder);
    QString caption;
    whenModal([&](QDialog *dialog) {
        auto *picker = qobject_cast<GroupPicker *>(dialog);
        QVERIFY(picker);
        caption = picker->windowTitle();
        if (selectOne)
            pickRows(picker->tree(), {target});
        if (ok)
            picker->slotOKClicked();
        else
            picker->reject();
    });
    Group *got = GroupPicker::getGroup({GroupType::Folder}, QStringLiteral("Move to"));
    // caption starts out empty, so this also proves that the queued script ran and found a picker.
    QCOMPARE(caption, QStringLiteral("Move to"));
    QCOMPARE(got, wantGroup ? target : nullptr);
}

// The inner block closes and destroys the first picker before the stored size is read. The second
// one is never shown, so it has to take its size while being constructed.
void TestGroupPicker::geometrySurvivesClose()
{
    {
        GroupPicker picker({}, {.mode = GroupPickerMode::PickGroup});
        picker.show();
        picker.resize(333, 222);
        picker.close();
    }
    QCOMPARE(Config::getRect(ConfigKey::WindowSizeGroupPicker).size(), QSize(333, 222));
    GroupPicker again({}, {.mode = GroupPickerMode::PickGroup});
    QCOMPARE(again.size(), QSize(333, 222));
}

void TestGroupPicker::emptyFieldShowsNone()
{
    GroupEdit field(GroupPickerMode::PickGroup);
    QCOMPARE(field.lineEdit()->text(), QStringLiteral("None"));
    QVERIFY(field.lineEdit()->isReadOnly());
    QVERIFY(field.iconLabel());
    const QPixmap *blank = getPixmap(QStringLiteral("blankgroup"), QSize(18, 18));
    // Equal cache keys mean shared pixmap data, not merely similar pixels: the label has to hold a
    // copy of the very pixmap getPixmap() returns for this name and size.
    QCOMPARE(field.iconLabel()->pixmap().cacheKey(), blank->cacheKey());
    QCOMPARE(field.changeButton()->text(), QStringLiteral("Change..."));
}

void TestGroupPicker::namesChooseExistingGroups_data()
{
    QTest::addColumn<bool>("editable");
    QTest::addColumn<QList<GroupType>>("types");
    QTest::addColumn<QString>("names");
    QTest::addColumn<QStringList>("chosen");
    QTest::addColumn<QString>("shown");

    const QList<GroupType> news{GroupType::Newsgroup};
    // The text is cut at commas and the empty piece dropped. The rest, "comp.lang.c", " alt.test "
    // and "unknown.group", is joined with ", " and keeps its blanks, which gives the two spaces
    // before alt.test. Matching ignores those blanks, and the unknown name stays in the text
    // without becoming a group.
    QTest::newRow("editable keeps the pieces") << true << news << "comp.lang.c,, alt.test ,unknown.group"
                                               << QStringList{"comp.lang.c", "alt.test"}
                                               << "comp.lang.c,  alt.test , unknown.group";
    // The order follows the typed names, not the order in which the groups were made. The text is
    // rebuilt from the groups, so the leading blank is gone.
    QTest::newRow("display field shows the groups") << false << news << " alt.test,comp.lang.c"
                                                    << QStringList{"alt.test", "comp.lang.c"}
                                                    << "alt.test, comp.lang.c";
    QTest::newRow("folder types do not match newsgroups")
        << false << QList<GroupType>{GroupType::Folder} << "alt.test" << QStringList() << "None";
    // An empty type list is a filter that lets nothing through, not a missing filter.
    QTest::newRow("no types match nothing") << false << QList<GroupType>() << "alt.test" << QStringList() << "None";
}

void TestGroupPicker::namesChooseExistingGroups()
{
    QFETCH(bool, editable);
    QFETCH(QList<GroupType>, types);
    QFETCH(QString, names);
    QFETCH(QStringList, chosen);
    QFETCH(QString, shown);
    new Group(QStringLiteral("comp.lang.c"), GroupType::Newsgroup);
    new Group(QStringLiteral("alt.test"), GroupType::Newsgroup);
    // Counted before and after, to prove that looking up a name such as unknown.group never adds a
    // group to the store.
    const int before = int(groupIterator(false).size());

    GroupEdit field(GroupPickerMode::PickGroups, editable, types, nullptr, true);
    field.setGroupNames(names);
    QStringList got;
    for (Group *g : field.groups())
        got << g->rawName;
    QCOMPARE(got, chosen);
    QCOMPARE(field.lineEdit()->text(), shown);
    QCOMPARE(int(groupIterator(false).size()), before);
}

// Follows a change from button to field: the picker opens with the present choice selected, and
// its OK replaces that choice as a whole.
void TestGroupPicker::changeButtonReplacesChoice()
{
    auto *first = new Group(QStringLiteral("First"), GroupType::Folder);
    auto *second = new Group(QStringLiteral("Second"), GroupType::Folder);
    GroupEdit field(GroupPickerMode::PickGroups, QList<GroupType>{GroupType::Folder});
    field.setGroup(first);
    // Set up after setGroup(), so only the signal caused by the picker is counted.
    QSignalSpy changed(&field, &GroupEdit::groupsChanged);
    // Returns with the picker open instead of blocking, so the test can go on to work it directly.
    // The picker is a child of the field, yet a window of its own.
    field.slotButtonPressed();
    GroupPicker *picker = field.findChild<GroupPicker *>();
    QVERIFY(picker);
    QVERIFY(picker->isVisible());
    QVERIFY(picker->isWindow());
    QCOMPARE(picker->windowTitle(), QStringLiteral("Select Groups"));
    QList<Group *> preselected;
    picker->selectedGroups(preselected);
    QCOMPARE(preselected, QList<Group *>{first});
    pickRows(picker->tree(), {first, second});
    QPointer<GroupPicker> guard(picker);
    picker->slotOKClicked();
    // Two groups chosen at once make one signal, not one for each group.
    QCOMPARE(changed.size(), 1);
    // The parentheses are needed: braces do not shield a comma from the preprocessor, which would
    // count a third macro argument.
    QCOMPARE(field.groups(), (QList<Group *>{first, second}));
    QCOMPARE(field.lineEdit()->text(), QStringLiteral("First, Second"));
    // The guard turns null when the picker is destroyed. Deletion may wait for the event loop, so
    // the check is retried while events are processed.
    QTRY_VERIFY(!guard);
}

// The group is deleted through the store while the field holds it. The field is not touched in
// between, so it has to drop the pointer and redraw its text by itself.
void TestGroupPicker::deletedGroupLeavesField()
{
    auto *kept = new Group(QStringLiteral("Kept"), GroupType::Folder);
    auto *doomed = new Group(QStringLiteral("Doomed"), GroupType::Folder);
    GroupEdit field(GroupPickerMode::PickGroups);
    // The order given is kept: doomed comes first although it was made last, so its removal also
    // has to take the separator away.
    field.slotGroupsChanged({doomed, kept});
    QCOMPARE(field.lineEdit()->text(), QStringLiteral("Doomed, Kept"));
    QVERIFY(doomed->deleteGroup(false, true));
    QCOMPARE(field.groups(), QList<Group *>{kept});
    QCOMPARE(field.lineEdit()->text(), QStringLiteral("Kept"));
}

// With SORVELLE_SCREENSHOT_DIR set (scripts/screenshots.sh, under Xvfb) the picker in create
// mode and a group field are saved there as grouppicker.png and groupedit.png.
void TestGroupPicker::screenshot()
{
    const QString directory = qEnvironmentVariable("SORVELLE_SCREENSHOT_DIR");
    if (directory.isEmpty())
        QSKIP("screenshots are taken by scripts/screenshots.sh");
    auto *archive = new Group(QStringLiteral("Archive"), GroupType::Folder);
    // A folder inside Archive, so that the picture shows a nested level of the tree.
    new Group(QStringLiteral("2025"), GroupType::Folder, archive);
    findOrCreateGroup(QStringLiteral("Projects"), GroupType::IMAPFolder, folderaccounts::account(imapAccount), true);
    GroupPicker picker({archive}, {.mode = GroupPickerMode::CreateFolder});
    picker.folderNameEdit()->setText(QStringLiteral("Reports"));
    picker.resize(360, 460);
    picker.show();
    QVERIFY(QTest::qWaitForWindowExposed(&picker));
    // Exposure only says that the window is on screen; the extra wait lets pending events and
    // painting finish before the grab.
    QTest::qWait(200);
    QVERIFY(picker.grab().save(directory + QStringLiteral("/grouppicker.png")));
    GroupEdit field(GroupPickerMode::PickGroups);
    field.setGroupList({archive, groupStore().inbox()});
    field.updateDisplay();
    // Only the width is chosen here; the height stays the field's own preferred one.
    field.resize(360, field.sizeHint().height());
    field.show();
    QVERIFY(QTest::qWaitForWindowExposed(&field));
    QTest::qWait(100);
    QVERIFY(field.grab().save(directory + QStringLiteral("/groupedit.png")));
}

// Supplies main() with a QApplication, which the widgets need. The moc include follows because a
// Q_OBJECT class defined in a .cpp file needs its generated code compiled along with it.
QTEST_MAIN(TestGroupPicker)
#include "tst_grouppicker.moc"
