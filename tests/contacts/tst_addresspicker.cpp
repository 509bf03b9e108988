// "Select Contacts": the starting list, the rows added from the tree, what OK hands back,
// a contact removed while the picker is open, and the compose window's Reply-To field.
#include "contactsfixture.h"
#include "../toolkit/toolkitportfakes.h"
#include "scriptedprompts.h"

#include "contacts/addresspicker.h"
#include "contacts/contacteditor.h"
#include "contacts/contactlistview_p.h"
#include "contacts/contactmanager_p.h"
#include "contacts/contactsregistration.h"
#include "compose/sendwindow.h"
#include "filters/mailinglist.h"
#include "toolkit/hqaction.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>

using namespace contactsfixture;

namespace {

QStringList shownRows(const AddressPicker &picker)
{
    QStringList rows;
    for (int i = 0; i < picker.selectionList->topLevelItemCount(); ++i)
        rows << picker.selectionList->topLevelItem(i)->text(0);
    return rows;
}

// The program's answer for the pickers of address fields.
class RealPicker : public NoAddressChoices
{
public:
    // The leading "::" is needed to reach the global function; without it this method would call
    // itself without end.
    QWidget *createAddressPicker(QWidget *parent, const QString &title, const QString &initial,
                                 bool bareAddresses) override
    {
        return ::createAddressPicker(parent, title, initial, bareAddresses);
    }
};

// Hidden pickers are passed over, so one that has closed but is not yet deleted does not count as
// open. Returns null when none is visible.
AddressPicker *openPicker()
{
    for (QWidget *window : QApplication::topLevelWidgets())
        if (auto *picker = qobject_cast<AddressPicker *>(window); picker && picker->isVisible())
            return picker;
    return nullptr;
}

// Does what a user does: select rows in the tree, then press Add. Each contact must have a row in
// this picker's tree, because the result of rowOf() is used unchecked. The selection is cleared
// first, so contacts chosen by an earlier call are not added again.
void addFromTree(AddressPicker &picker, const QList<Contact *> &contacts)
{
    picker.contactView->clearSelection();
    for (Contact *c : contacts)
        picker.contactView->rowOf(c)->setSelected(true);
    picker.slotAdd();
}

} // namespace

class TestAddressPicker : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // No recorder is installed, because editingFromTheMenu() scripts its prompts itself.
        startTestProcess(false);
        registerContacts();
    }
    void init() { cleanSlate(); }
    // Runs after each case, failed ones included, so a case may stop early and leave its contacts
    // behind. The address book window goes before the contacts do. Mailing lists are deleted here
    // because cleanSlate() does not touch them.
    void cleanup()
    {
        delete ContactManager::instance();
        forgetContacts();
        deleteAllMailingLists();
    }

    void startingList_data();
    void startingList();
    void rowsFromTheTree();
    void okText_data();
    void okText();
    void contactRemovedMeanwhile();
    void editingFromTheMenu();
    void openedByTheAddressFields();
    void replyToField_data();
    void replyToField();
    void windowPlace();
};

void TestAddressPicker::startingList_data()
{
    QTest::addColumn<QString>("addresses");
    QTest::addColumn<QStringList>("rows");
    // Two entries, not three: the comma in "Abe, Bob" is inside quotes. The expected rows are in
    // sorted order, so the quoted entry comes first although it was given second.
    QTest::newRow("quoted comma does not split")
        << "zed@x, \"Abe, Bob\" <bob@x>" << QStringList{"\"Abe, Bob\" <bob@x>", "zed@x"};
    // Splitting at the commas gives four pieces, three of them blank; the remaining one also loses
    // its leading space.
    QTest::newRow("empty entries dropped") << " , zed@x,, " << QStringList{"zed@x"};
    QTest::newRow("nothing") << "" << QStringList();
}

void TestAddressPicker::startingList()
{
    QFETCH(QString, addresses);
    QFETCH(QStringList, rows);
    // The first argument becomes the heading of the list column, while the window title stays the
    // same for any field.
    AddressPicker picker(QStringLiteral("To"), addresses, nullptr);
    QCOMPARE(picker.windowTitle(), QStringLiteral("Select Contacts"));
    QCOMPARE(picker.selectionList->headerItem()->text(0), QStringLiteral("To"));
    QCOMPARE(shownRows(picker), rows);
}

void TestAddressPicker::rowsFromTheTree()
{
    Contact *folder = new Contact(QStringLiteral("Folder"));
    Contact *ann = person(QStringLiteral("Ann"), QStringLiteral("Smith"), QStringLiteral("ann@x"));
    Contact *empty = person(QStringLiteral("No"), QStringLiteral("Address"), QString());
    Contact *team = person(QStringLiteral("Team"), QString(), QStringLiteral("/team.txt"),
                           ContactFlag::DistributionList);
    team->setAlias(QStringLiteral("team"));
    auto *link = new Contact(ann->id());
    // The cast selects the constructor that takes the id of another contact. cleanSlate() set the
    // last id back to 0, so no contact in this case comes near 999 and the link has no target.
    auto *dangling = new Contact(quint32(999));
    auto *list = new MailingList(0, QStringLiteral("Dev"), QStringLiteral("dev@lists"), {}, {},
                                 nullptr, nullptr, 0, {});
    AddressPicker picker(QStringLiteral("To"), QString(), nullptr);
    // Six contacts are selected but three rows result: the folder, the contact without an address
    // and the dangling link add nothing. The link to Ann gives the same text as Ann herself, and
    // the distribution list is shown by its alias "team".
    addFromTree(picker, {folder, empty, dangling, ann, team, link});
    QTreeWidgetItem *listRow = picker.contactView->rowOf(list);
    QVERIFY(listRow);
    // Takes a single tree row without going through the selection. The mailing list adds its
    // address, not its name "Dev"; the root row in the next call adds nothing.
    picker.slotSelectContact(listRow);
    picker.slotSelectContact(picker.contactView->yourContactsRoot());
    // Sorted by text whatever the order of adding; the same contact twice is two rows.
    QCOMPARE(shownRows(picker),
             (QStringList{"Ann Smith <ann@x>", "Ann Smith <ann@x>", "dev@lists", "team"}));
    // Rows 0 and 2 are one of the two Anns and "dev@lists". Removal works on the selected rows,
    // not on equal text, so the other Ann stays.
    picker.selectionList->topLevelItem(0)->setSelected(true);
    picker.selectionList->topLevelItem(2)->setSelected(true);
    picker.slotRemove();
    QCOMPARE(shownRows(picker), (QStringList{"Ann Smith <ann@x>", "team"}));
}

void TestAddressPicker::okText_data()
{
    QTest::addColumn<bool>("bare");
    // Both rows of data use the same four picker rows: Ann twice, "Pair <chief, z@x>" and
    // "start@x". When joined, Pair becomes "Ann Smith <ann@x>, z@x" because "chief" is Ann's
    // alias, which makes five addresses in all. In bare mode only the first row counts, and its
    // name is dropped.
    QTest::addColumn<QString>("result");
    // A contact whose address field holds several entries hands back their expansion.
    QTest::newRow("rows joined") << false
                                 << "Ann Smith <ann@x>, Ann Smith <ann@x>, Ann Smith <ann@x>, z@x, "
                                    "start@x";
    QTest::newRow("one bare address") << true << "ann@x";
}

void TestAddressPicker::okText()
{
    QFETCH(bool, bare);
    QFETCH(QString, result);
    Contact *ann = person(QStringLiteral("Ann"), QStringLiteral("Smith"), QStringLiteral("ann@x"));
    ann->setAlias(QStringLiteral("chief"));
    Contact *pair = person(QStringLiteral("Pair"), QString(), QStringLiteral("chief, z@x"));
    // Made with new and never deleted here, because the picker deletes itself after OK; on the
    // stack it would be destroyed twice. The guard turns null when that happens.
    auto *picker = new AddressPicker(QStringLiteral("To"), QStringLiteral("start@x"), nullptr);
    picker->bareAddress = bare;
    QPointer<AddressPicker> guard(picker);
    addFromTree(*picker, {ann});
    addFromTree(*picker, {ann, pair});
    QCOMPARE(shownRows(*picker), (QStringList{"Ann Smith <ann@x>", "Ann Smith <ann@x>",
                                              "Pair <chief, z@x>", "start@x"}));
    QSignalSpy chosen(picker, &AddressPicker::selectionChanged);
    picker->show();
    picker->slotOKClicked();
    QCOMPARE(chosen.size(), 1);
    QCOMPARE(chosen.first().first().toString(), result);
    // The deletion may need the event loop, so the test waits for it while events are processed.
    QVERIFY(QTest::qWaitFor([&guard] { return guard.isNull(); }));

    // Cancel and the close button hand back nothing; an empty list hands back nothing but
    // an empty text.
    auto *cancelled = new AddressPicker(QStringLiteral("To"), QStringLiteral("a@x"), nullptr);
    QSignalSpy none(cancelled, &AddressPicker::selectionChanged);
    cancelled->show();
    cancelled->close();
    QCOMPARE(none.size(), 0);
    AddressPicker empty(QStringLiteral("To"), QString(), nullptr);
    QCOMPARE(empty.result(), QString());
}

void TestAddressPicker::contactRemovedMeanwhile()
{
    Contact *pair = person(QStringLiteral("Pair"), QString(), QStringLiteral("a@x, b@x"));
    AddressPicker picker(QStringLiteral("To"), QString(), nullptr);
    addFromTree(picker, {pair});
    // While the contact exists its address entries are expanded, as okText() shows. Once it is
    // deleted, result() falls back on the text the row was given when it was added.
    deleteContact(pair);
    // The row stands in for its contact: its own text, and nothing read from the gone one.
    QCOMPARE(picker.result(), QStringLiteral("Pair <a@x, b@x>"));
    Contact *ann = person(QStringLiteral("Ann"), QString(), QStringLiteral("ann@x"));
    auto *link = new Contact(ann->id());
    // Built while Ann still exists, so the tree has to cope with her going away. The link keeps
    // its row in the tree, but adding it gives no row in the list because there is no address left
    // to find.
    AddressPicker second(QStringLiteral("To"), QString(), nullptr);
    // Gone without handing its details on: the link now points at nothing.
    delete ann;
    QVERIFY(second.contactView->rowOf(link));
    addFromTree(second, {link});
    QCOMPARE(shownRows(second), QStringList());
}

void TestAddressPicker::editingFromTheMenu()
{
    Contact *ann = person(QStringLiteral("Ann"), QString(), QStringLiteral("ann@x"));
    Contact *folder = new Contact(QStringLiteral("Folder"));
    AddressPicker picker(QStringLiteral("To"), QString(), nullptr);
    ScriptedPrompts prompts;
    // An empty answer means the menu is shown and nothing is chosen from it; this first round only
    // looks at which entries are offered.
    prompts.menu(QString());
    picker.slotShowMenu(picker.contactView->rowOf(folder));
    QCOMPARE(prompts.last().menuTexts, QStringList{"&Edit Contact..."});
    prompts.menu(QStringLiteral("&Edit Contact..."));
    picker.slotShowMenu(picker.contactView->rowOf(ann));
    // The editor is found among the picker's children, so it is destroyed along with the picker.
    // It must not be modal, so that the picker stays usable beside it.
    ContactEditor *editor = picker.findChild<ContactEditor *>();
    QVERIFY(editor);
    QCOMPARE(editor->contact(), ann);
    QVERIFY(!editor->isModal());
    prompts.menu(QString());
    // Stands for a click beside the rows. The queued answer must be used up, which shows that a
    // menu opens even without an item.
    picker.slotShowMenu(nullptr);
    QCOMPARE(prompts.pending(), 0);
    picker.slotOpenAddressBook();
    QVERIFY(ContactManager::instance());
    QCOMPARE(ContactManager::instance()->parentWidget(), &picker);
    // Deleted before the picker, which is its parent. cleanup() deletes instance() once more, so
    // instance() has to return null as soon as the window is gone.
    delete ContactManager::instance();
}

// What the address fields open: a window of its own over the field, not yet shown.
void TestAddressPicker::openedByTheAddressFields()
{
    QWidget field;
    // The last argument asks for bare addresses and must reach the picker's bareAddress. Although
    // it has a parent, the result has to be a window, not a widget inside the field.
    QWidget *opened = createAddressPicker(&field, QStringLiteral("Cc"), QStringLiteral("x@y"), true);
    auto *picker = qobject_cast<AddressPicker *>(opened);
    QVERIFY(picker);
    QVERIFY(picker->bareAddress);
    QVERIFY(picker->isWindow());
    QVERIFY(!picker->isVisible());
    QCOMPARE(shownRows(*picker), QStringList{"x@y"});
    delete picker;
}

void TestAddressPicker::replyToField_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<bool>("confirmed");
    QTest::addColumn<QString>("after");
    QTest::newRow("empty field, contact added") << "" << true << "Ann Smith <ann@x>";
    // The rows are sorted before they are joined, so the added contact lands in front of the
    // address that was already there.
    QTest::newRow("the field's address stays beside it")
        << "replies@x" << true << "Ann Smith <ann@x>, replies@x";
    // A contact is added in the picker here too; closing without OK must leave the field as it
    // was.
    QTest::newRow("cancelled") << "replies@x" << false << "replies@x";
}

// The compose window's Reply-To button: the picker starts from the field and fills it on OK.
void TestAddressPicker::replyToField()
{
    QFETCH(QString, before);
    QFETCH(bool, confirmed);
    QFETCH(QString, after);
    // Declared before the port that refers to it, so it outlives the installation.
    RealPicker realPicker;
    InstalledPort<AddressChoices> installed(addressChoices(), realPicker);
    Contact *ann = person(QStringLiteral("Ann"), QStringLiteral("Smith"), QStringLiteral("ann@x"));
    auto *window = new SendWindow(ComposeMode::NewMail, nullptr, nullptr, 0, QString(), false, nullptr, QString(), QString());
    window->show();
    // The Reply-To widgets are looked up only after the advanced fields are switched on, and
    // checked for null before use.
    window->action(QStringLiteral("ShowAdvanced"))->setChecked(true);
    QVERIFY(window->headerFields().replyToCombo && window->headerFields().replyToButton);
    // Has to be set before the click, because the picker takes its starting rows from the field at
    // that moment.
    window->headerFields().replyToCombo->setEditText(before);
    window->headerFields().replyToButton->click();
    AddressPicker *picker = openPicker();
    QVERIFY(picker);
    QCOMPARE(picker->selectionList->headerItem()->text(0), QStringLiteral("Reply To"));
    // An empty field must give no rows at all, not one blank row.
    QCOMPARE(shownRows(*picker), before.isEmpty() ? QStringList() : QStringList{before});
    addFromTree(*picker, {ann});
    if (confirmed)
        picker->slotOKClicked();
    else
        picker->close();
    QCOMPARE(window->headerFields().replyToCombo->currentText(), after);
    // Waits until no picker is visible, so the compose window is not deleted underneath an open
    // one.
    QTRY_VERIFY(!openPicker());
    delete window;
}

void TestAddressPicker::windowPlace()
{
    // A position far off to the left, with correction switched off, must be used exactly as
    // stored. Both settings come before the picker is made, because its place is checked before it
    // is shown. init() resets the settings for the next case.
    Config::setRect(ConfigKey::WindowSizeAddressPicker, QRect(-9000, 10, 700, 300));
    Config::setBool(ConfigKey::DontCorrectWindowPositions, true);
    auto *picker = new AddressPicker(QStringLiteral("To"), QString(), nullptr);
    QCOMPARE(picker->pos(), QPoint(-9000, 10));
    QCOMPARE(picker->size(), QSize(700, 300));
    picker->show();
    // The new place differs from the stored one in all four numbers, so the final comparison can
    // pass only if OK saved it. The saved rectangle combines the window's position (30, 40) with
    // its size (720 by 330).
    picker->move(30, 40);
    picker->resize(720, 330);
    picker->slotOKClicked();
    QCOMPARE(Config::getRect(ConfigKey::WindowSizeAddressPicker), QRect(30, 40, 720, 330));
}

QTEST_MAIN(TestAddressPicker)
#include "tst_addresspicker.moc"
