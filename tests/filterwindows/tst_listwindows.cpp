// The mailing-list windows: a list derived from a message's headers, the wizard's three ways,
// the editor's apply, the folder tree's Properties on a list's folder, and the manager.
#include "windowfixture.h"

#include "filterwindows/filtercriterialist_p.h"
#include "filterwindows/listeditor_p.h"
#include "filterwindows/listmanager_p.h"
#include "filterwindows/listwizard_p.h"

#include "folders/groupedit.h"
#include "folders/groupeditor.h"
#include "message/message.h"
#include "store/group.h"
#include "store/grouplist.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QWizard>

using namespace windowfixture;
using namespace maintenancefixture;

// Checks that a mailing list, its folder and its routing filter are made, renamed and removed
// together by the windows that handle them. Those windows are opened as children of a widget made
// in init(), so a test finds an editor with findChild(), and deleting the widget in cleanup()
// takes the remaining ones with it. A list refers to its folder and filter by id, hence the
// lookups with findGroupById() and findFilterById(). Where the making of a list is not under test,
// listWith() builds it directly.
class TestListWindows : public QObject, private WindowTest
{
    Q_OBJECT

private slots:
    void initTestCase() { startWindowProcess(); }
    void init();
    void cleanup();

    void derivedFields_data();
    void derivedFields();
    void derivedListIsMadeOnApply();
    void wizardChoices_data();
    void wizardChoices();
    void wizardPages_data();
    void wizardPages();
    void wizardGroupPageNeedsOneGroup();
    void renameWithoutFilter();
    void renameWithFilter();
    void emptyNameRefused();
    void propertiesOfListFolder();
    void removeWithAllSelected();
    void removalDeletesOnlyListFolders();

private:
    Message fixture(const char *file);
    MailingList *listWith(const QString &name, Group *group, bool withFilter);

    QWidget *parent = nullptr;
};

void TestListWindows::init()
{
    startWindowTest();
    parent = new QWidget;
}

void TestListWindows::cleanup()
{
    // The windows go first, while the fixture they were opened under is still running.
    delete parent;
    endWindowTest();
}

Message TestListWindows::fixture(const char *file)
{
    // The macro has to expand to a string literal, since it is joined to the path after it at
    // compile time.
    QFile source(QStringLiteral(SORVELLE_SOURCE_DIR "/tests/filterwindows/messages/") + QLatin1String(file));
    // A file that cannot be opened gives an empty message instead of stopping the test at this
    // point.
    if (!source.open(QIODevice::ReadOnly))
        return Message();
    return Message(source.readAll());
}

// Builds a list without any window. The list and the optional filter get the same name, which
// renameWithFilter() needs to see both follow a rename. group may be null, as in
// removeWithAllSelected().
MailingList *TestListWindows::listWith(const QString &name, Group *group, bool withFilter)
{
    // The filter comes first because the list is constructed with it; without one the list gets a
    // null pointer and counts as unfiltered.
    Filter *routing = withFilter ? new Filter(name, {FilterClause{1, QStringLiteral("List-ID"), 1, name}}, group)
                                 : nullptr;
    // Constructing the list enters it in the store, so callers may ignore the returned pointer and
    // let the manager find it.
    return new MailingList(0, name, name + QStringLiteral("@lists.example.org"), QString(), QString(), group,
                           routing, 0, QString());
}

void TestListWindows::derivedFields_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("fields"); // name, address, subscribe, unsubscribe
    QTest::addColumn<QString>("clause");
    // The list address loses its "mailto:" both in the field and in the clause, while the
    // subscribe and unsubscribe entries are kept whole, scheme included.
    QTest::newRow("List-Post with mailto") << "listpost.eml"
        << QStringList{"dev", "dev@lists.example.org", "mailto:dev-join@lists.example.org",
                       "https://lists.example.org/leave/dev"}
        << "List-Post contains dev@lists.example.org";
    // The "owner-" prefix is dropped for the name and address, but the clause keeps it, because it
    // has to match the header as it arrives.
    QTest::newRow("Return-Path of the list owner") << "owner.eml"
        << QStringList{"users", "users@lists.example.org", "", ""}
        << "Return-Path contains owner-users@lists.example.org";
    // The clause keeps the whole text of the header. The name is the part of it before the @, and
    // the address is a different one that does not occur in the clause.
    QTest::newRow("Mailing-List names the list") << "mailinglist.eml"
        << QStringList{"contact help", "talk@groups.example.com", "", ""}
        << "Mailing-List contains contact help@groups.example.com; run by a robot";
    // As with Return-Path above, the clause keeps "owner-" while the name and address go without
    // it.
    QTest::newRow("X-BeenThere alone") << "beenthere.eml"
        << QStringList{"chat", "chat@example.net", "", ""} << "Sender contains owner-chat@example.net";
    QTest::newRow("Sender of the list owner") << "sender.eml"
        << QStringList{"misc", "misc@example.net", "", ""} << "Return-Path contains bounces@example.net";
    // The editor opens all the same, with blank fields and no clause.
    QTest::newRow("no list at all") << "minutes.eml" << QStringList{"", "", "", ""} << "";
}

void TestListWindows::derivedFields()
{
    QFETCH(QString, file);
    QFETCH(QStringList, fields);
    QFETCH(QString, clause);
    // This opens an editor filled in from the headers and makes nothing yet, so list() is null and
    // the store stays empty.
    filterCommands()->deriveMailingList(fixture(file.toLatin1().constData()), parent);
    auto *editor = parent->findChild<ListEditor *>();
    QVERIFY(editor && editor->isVisible());
    QVERIFY(!editor->list());
    QCOMPARE((QStringList{editor->nameEdit()->text(), editor->addressEdit()->text(),
                          editor->subscribeEdit()->text(), editor->unsubscribeEdit()->text()}),
             fields);
    const FilterClauseList clauses = editor->criteriaList()->criteria();
    QCOMPARE(clauses.size(), qsizetype(clause.isEmpty() ? 0 : 1));
    if (!clause.isEmpty()) {
        // The word "contains" is fixed text in this comparison, so the operator is checked
        // separately below.
        QCOMPARE(clauses.first().field + QStringLiteral(" contains ") + clauses.first().value, clause);
        QCOMPARE(clauses.first().op, 1);
        QCOMPARE(clauses.first().conjunction, int(FilterConj::And));
    }
    QVERIFY(mailingListStore().lists().isEmpty());
}

// Applying the derived list makes its folder, its routing filter and the list, once.
void TestListWindows::derivedListIsMadeOnApply()
{
    filterCommands()->deriveMailingList(fixture("listpost.eml"), parent);
    auto *editor = parent->findChild<ListEditor *>();
    // The first click makes the list and ties the editor to it; the second has to update that
    // list. Otherwise there would be two lists or two filters below.
    editor->applyButton()->click();
    editor->applyButton()->click();
    QCOMPARE(mailingListStore().lists().size(), qsizetype(1));
    MailingList *list = mailingListStore().lists().first();
    QCOMPARE(editor->list(), list);
    Group *folder = findGroupById(list->groupId());
    QVERIFY(folder);
    // The editor made this folder, so it is handed to keep() in the same way as the folders a test
    // makes itself.
    keep(folder);
    QCOMPARE(folder->name(false), QStringLiteral("dev"));
    QCOMPARE(folder->type, GroupType::MailingListFolder);
    Filter *routing = findFilterById(list->filterId());
    QVERIFY(routing);
    QCOMPARE(filterStore().filters().size(), qsizetype(1));
    QCOMPARE(routing->name(), QStringLiteral("dev"));
    QCOMPARE(routing->criteria().first().field, QStringLiteral("List-Post"));
    // The filter names its target by the folder's id written as text, so the action does not
    // depend on the folder's name.
    QCOMPARE(routing->actions().first(),
             (FilterAction{FilterActionType::MoveTo, {QString::number(folder->id)}}));
    QCOMPARE(list->subscribeAddress(), QStringLiteral("mailto:dev-join@lists.example.org"));
    // Once the list has its own folder and filter, the editor no longer lets another folder be
    // chosen.
    QVERIFY(!editor->groupEdit()->isEnabled());
}

void TestListWindows::wizardChoices_data()
{
    QTest::addColumn<int>("choice");
    QTest::addColumn<bool>("folderExists");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("newFolder");
    QTest::addColumn<bool>("filter");
    QTest::newRow("filter into a new group") << int(ListWizard::FilterIntoNewGroup) << false << "dev" << true << true;
    // A list folder called "dev" is there already, so it is used again: a filter is made, but the
    // number of groups must not grow.
    QTest::newRow("filter into the list's group of that name") << int(ListWizard::FilterIntoNewGroup) << true
                                                               << "dev" << false << true;
    // With a chosen folder the list is named after it, so "Developers" is expected although the
    // address begins with dev.
    QTest::newRow("filter into an existing group") << int(ListWizard::FilterIntoExistingGroup) << false
                                                   << "Developers" << false << true;
    QTest::newRow("no filtering") << int(ListWizard::NoFiltering) << false << "Developers" << false << false;
}

void TestListWindows::wizardChoices()
{
    QFETCH(int, choice);
    QFETCH(bool, folderExists);
    QFETCH(QString, name);
    QFETCH(bool, newFolder);
    QFETCH(bool, filter);
    Group *developers = keep(new Group(QStringLiteral("Developers"), GroupType::Folder));
    Group *existingList = folderExists ? keep(new Group(QStringLiteral("dev"), GroupType::MailingListFolder)) : nullptr;
    // Counted after the test's own folders are made, so that a later difference is the wizard's
    // doing.
    const qsizetype groupsBefore = groupStore().groups().size();
    // Held by a QPointer because the wizard deletes itself some time after accept(), which the
    // last line waits for.
    QPointer<ListWizard> wizard = new ListWizard(parent);
    wizard->show();
    // The controls below are filled whatever the choice, so a row also shows what is ignored:
    // Developers when a new group is wanted, and the criteria when there is no filtering.
    wizard->choiceButton(choice)->setChecked(true);
    wizard->criteriaList()->setCriteria({FilterClause{1, QStringLiteral("List-ID"), 1, QStringLiteral("dev")}});
    wizard->groupEdit()->setGroup(developers);
    wizard->addressEdit()->setText(QStringLiteral("dev@lists.example.org"));
    // Accepting at once skips the walk through the pages, which wizardPages() covers.
    wizard->accept();

    QCOMPARE(mailingListStore().lists().size(), qsizetype(1));
    MailingList *list = mailingListStore().lists().first();
    QCOMPARE(list->name(), name);
    QCOMPARE(list->address(), QStringLiteral("dev@lists.example.org"));
    Group *folder = findGroupById(list->groupId());
    QVERIFY(folder);
    if (newFolder)
        keep(folder);
    QCOMPARE(groupStore().groups().size(), groupsBefore + (newFolder ? 1 : 0));
    // The expected folder is known beforehand only where the test made it; for a new one the group
    // count above is the evidence.
    if (choice == ListWizard::FilterIntoNewGroup)
        QCOMPARE(folder, existingList ? existingList : folder);
    else
        QCOMPARE(folder, developers);
    Filter *routing = findFilterById(list->filterId());
    QCOMPARE(routing != nullptr, filter);
    if (routing) {
        QCOMPARE(routing->name(), name);
        QVERIFY(routing->hasFlag(FilterFlag::MailingList));
        QCOMPARE(routing->criteria().size(), qsizetype(1));
    }
    // The folder keeps its own type and reports itself a list's while the list uses it.
    QCOMPARE(developers->type, GroupType::Folder);
    // type stays as it was made, while effectiveType() depends on a list using the folder. It
    // therefore changes for the two choices that take Developers.
    QCOMPARE(developers->effectiveType() == GroupType::MailingListFolder,
             choice != ListWizard::FilterIntoNewGroup);
    // A finished wizard hands over to an editor that is already tied to the new list.
    auto *editor = parent->findChild<ListEditor *>();
    QVERIFY(editor && editor->isVisible());
    QCOMPARE(editor->list(), list);
    QTRY_VERIFY(!wizard);
}

void TestListWindows::wizardPages_data()
{
    QTest::addColumn<int>("choice");
    QTest::addColumn<QList<int>>("pages");
    using W = ListWizard;
    // GroupPage is left out, since the folder is to be made and not chosen.
    QTest::newRow("new group") << int(W::FilterIntoNewGroup)
                               << QList<int>{W::IntroductionPage, W::FilteringPage, W::MessagesPage, W::AddressPage,
                                             W::FinishPage};
    QTest::newRow("existing group") << int(W::FilterIntoExistingGroup)
                                    << QList<int>{W::IntroductionPage, W::FilteringPage, W::MessagesPage,
                                                  W::GroupPage, W::AddressPage, W::FinishPage};
    // MessagesPage drops out here, but a folder still has to be chosen.
    QTest::newRow("no filtering") << int(W::NoFiltering)
                                  << QList<int>{W::IntroductionPage, W::FilteringPage, W::GroupPage, W::AddressPage,
                                                W::FinishPage};
}

void TestListWindows::wizardPages()
{
    QFETCH(int, choice);
    QFETCH(QList<int>, pages);
    Group *folder = keep(new Group(QStringLiteral("Developers"), GroupType::Folder));
    ListWizard wizard(parent);
    wizard.show();
    wizard.choiceButton(choice)->setChecked(true);
    wizard.groupEdit()->setGroup(folder);
    // The test emits the change signal itself and does not count on setGroup() to do so.
    emit wizard.groupEdit()->groupsChanged({folder});
    wizard.addressEdit()->setText(QStringLiteral("dev@lists.example.org"));
    QList<int> seen{wizard.currentId()};
    // The limit ends the loop if the wizard stands still or goes in circles. The longest expected
    // path has 6 pages, so 10 is never reached in a good run.
    while (wizard.currentId() != ListWizard::FinishPage && seen.size() < 10) {
        wizard.next();
        seen << wizard.currentId();
    }
    QCOMPARE(seen, pages);
    QVERIFY(wizard.button(QWizard::FinishButton)->isEnabled());
}

void TestListWindows::wizardGroupPageNeedsOneGroup()
{
    Group *a = keep(new Group(QStringLiteral("A"), GroupType::Folder));
    Group *b = keep(new Group(QStringLiteral("B"), GroupType::Folder));
    ListWizard wizard(parent);
    wizard.show();
    wizard.choiceButton(ListWizard::NoFiltering)->setChecked(true);
    // Two steps lead from the introduction through the filtering page to the group page, because
    // this choice leaves out MessagesPage.
    wizard.next();
    wizard.next();
    QCOMPARE(wizard.currentId(), int(ListWizard::GroupPage));
    QVERIFY(!wizard.currentPage()->isComplete());
    // The page is tried with no group, then with two, then with one. A list holds a single
    // groupId(), so just the last of these completes it.
    wizard.groupEdit()->setGroupList({a, b});
    emit wizard.groupEdit()->groupsChanged({a, b});
    QVERIFY(!wizard.currentPage()->isComplete());
    wizard.groupEdit()->setGroup(a);
    emit wizard.groupEdit()->groupsChanged({a});
    QVERIFY(wizard.currentPage()->isComplete());
    // QWizard enables Next from the page's completeness when the page announces a change, so this
    // shows that the announcement was made too.
    QVERIFY(wizard.button(QWizard::NextButton)->isEnabled());
}

void TestListWindows::renameWithoutFilter()
{
    Group *folder = keep(new Group(QStringLiteral("Developers"), GroupType::Folder));
    MailingList *list = listWith(QStringLiteral("Developers"), folder, false);
    ListEditor editor(list, parent);
    // Without a filter there are no criteria to edit, and the folder may still be exchanged for
    // another.
    QVERIFY(!editor.criteriaPage()->isEnabled());
    QVERIFY(editor.groupEdit()->isEnabled());
    editor.nameEdit()->setText(QStringLiteral("Dev"));
    editor.applyButton()->click();
    QCOMPARE(list->name(), QStringLiteral("Dev"));
    // An ordinary folder that the list merely uses keeps its name.
    QCOMPARE(folder->name(false), QStringLiteral("Developers"));
}

// A list with its own folder and filter renames both with it, and takes the criteria.
void TestListWindows::renameWithFilter()
{
    Group *folder = keep(new Group(QStringLiteral("dev"), GroupType::MailingListFolder));
    MailingList *list = listWith(QStringLiteral("dev"), folder, true);
    ListEditor editor(list, parent);
    QVERIFY(!editor.groupEdit()->isEnabled());
    editor.nameEdit()->setText(QStringLiteral("developers"));
    editor.stripPrefixBox()->setChecked(true);
    editor.prefixEdit()->setText(QStringLiteral("[dev]"));
    editor.criteriaList()->setCriteria({FilterClause{1, QStringLiteral("List-ID"), 1, QStringLiteral("developers")}});
    // Cleared just before OK, so that the flag checked at the end comes from saving the editor.
    mailingListStore().setDirty(false);
    editor.okButton()->click();
    QCOMPARE(folder->name(false), QStringLiteral("developers"));
    Filter *routing = findFilterById(list->filterId());
    QCOMPARE(routing->name(), QStringLiteral("developers"));
    QCOMPARE(routing->criteria().first().value, QStringLiteral("developers"));
    // Compared as a whole and not as a single bit, so no other flag may be set along with it.
    QCOMPARE(list->flags(), int(MailingListFlag::StripPrefix));
    QCOMPARE(list->subjectTag(), QStringLiteral("[dev]"));
    QVERIFY(mailingListStore().isDirty());
}

// A list with no name would leave its folder and filter nameless.
void TestListWindows::emptyNameRefused()
{
    auto *editor = new ListEditor(nullptr, parent);
    editor->show();
    // An editor given no list would make one on OK. Here it has to report the problem, stay open
    // and leave the store empty.
    editor->okButton()->click();
    QCOMPARE(reports(), QStringList{"You have not specified a name for this mailing list"});
    QVERIFY(editor->isVisible());
    QVERIFY(mailingListStore().lists().isEmpty());
}

void TestListWindows::propertiesOfListFolder()
{
    Group *listFolder = keep(new Group(QStringLiteral("dev"), GroupType::MailingListFolder));
    Group *plain = keep(new Group(QStringLiteral("Plain"), GroupType::Folder));
    MailingList *list = listWith(QStringLiteral("dev"), listFolder, true);
    // The same command leads to different windows: a folder that belongs to a list opens the
    // editor of that list and no GroupEditor.
    GroupEditor::editProperties({listFolder}, parent);
    QList<ListEditor *> editors = parent->findChildren<ListEditor *>();
    QCOMPARE(editors.size(), qsizetype(1));
    QCOMPARE(editors.first()->list(), list);
    QVERIFY(parent->findChildren<GroupEditor *>().isEmpty());
    GroupEditor::editProperties({plain}, parent);
    // Still 1, because the first editor is open under the same parent; a second would mean that
    // the plain folder was taken for a list's.
    QCOMPARE(parent->findChildren<ListEditor *>().size(), qsizetype(1));
    QCOMPARE(parent->findChildren<GroupEditor *>().size(), qsizetype(1));
}

void TestListWindows::removeWithAllSelected()
{
    // These lists have neither folder nor filter, so their removal concerns the entries alone.
    for (const char *name : {"a", "b", "c"})
        listWith(QString::fromLatin1(name), nullptr, false);
    ListManager::open(parent);
    ListManager *manager = ListManager::instance();
    QCOMPARE(rowTexts(manager->listView()), (QStringList{"a", "b", "c"}));
    QCOMPARE(rowTexts(manager->listView(), 1).first(), QStringLiteral("a@lists.example.org"));
    selectRows(manager->listView(), {0, 1, 2});
    // Button 2 answers for the whole selection, so b and c go without a question of their own.
    prompts->button(2);
    manager->removeButton()->click();
    QVERIFY(mailingListStore().lists().isEmpty());
    QCOMPARE(manager->listView()->topLevelItemCount(), 0);
    const QList<PromptRequest> asked = prompts->requests(PromptKind::MsgBox);
    QCOMPARE(asked.size(), qsizetype(1));
    QCOMPARE(asked.first().text, QStringLiteral("Please confirm that you wish to remove the mailing list 'a'."));
}

// Removing a list takes its own folder and its filter with it, never a folder it only uses.
void TestListWindows::removalDeletesOnlyListFolders()
{
    // This bit turns the removal question off, so no answer is queued and no message box may
    // appear.
    Config::setInt(ConfigKey::DisabledConfirmations, 0x400);
    // Removal may destroy a folder, and a QPointer then becomes null where a plain pointer would
    // be left dangling.
    QPointer<Group> own = keep(new Group(QStringLiteral("dev"), GroupType::MailingListFolder));
    QPointer<Group> used = keep(new Group(QStringLiteral("Users"), GroupType::Folder));
    listWith(QStringLiteral("dev"), own, true);
    listWith(QStringLiteral("Users"), used, true);
    ListManager::open(parent);
    ListManager *manager = ListManager::instance();
    selectRows(manager->listView(), {0, 1});
    manager->removeButton()->click();
    QCOMPARE(prompts->requests(PromptKind::MsgBox).size(), qsizetype(0));
    QVERIFY(mailingListStore().lists().isEmpty());
    // Both filters go, including the one that routed into Users, although that folder stays.
    QVERIFY(filterStore().filters().isEmpty());
    QVERIFY(used);
    // The list's own folder may be deleted outright or moved to the waste basket. The null test
    // comes first, so isInWasteBasket() is asked about a folder that still exists.
    QVERIFY(!own || isInWasteBasket(own));
}

QTEST_MAIN(TestListWindows)
#include "tst_listwindows.moc"
