// The category manager and editor: names refused and accepted, the removal prompt and its
// silencing bit, rows that follow the categories, the context menu, and an editor whose
// category is removed while it is open.
#include "calendarfixture.h"
#include "scriptedprompts.h"

#include "toolkit/colouredit.h"
#include "toolkit/orvanelistview.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

using namespace calendarfixture;

namespace {

// Both sides of the silencing rule use this bit of the DisabledConfirmations setting:
// removeAnswers reads it after a ticked prompt, and silencedRemovalNeverAsks sets it beforehand.
constexpr int removeCategoryBit = 0x100000;

// The show call's result is not used, so the window is fetched through instance(), the same way
// oneManager finds it.
EventCategoryManager *openManager()
{
    showEventCategoryManager(nullptr);
    return EventCategoryManager::instance();
}

// Reads column 1, because column 0 holds the colour and has no text. The names come in displayed
// order, which is sorted, unlike the store order that categoryNames gives.
QStringList rowNames(const EventCategoryManager *manager)
{
    QStringList names;
    for (int i = 0; i < manager->list->topLevelItemCount(); ++i)
        names << manager->list->topLevelItem(i)->text(1);
    return names;
}

// Names come in store order, here the order of creation: Birthday, Work, Meeting, Alpha. An
// expected list for this helper must be written in that order and not sorted. The as_const keeps
// the range-for from detaching a shared list.
QStringList categoryNames()
{
    QStringList names;
    for (const EventCategory *category : std::as_const(eventCategoryStore().categories()))
        names << category->name();
    return names;
}

// Drops the old selection first, so that exactly the matching rows end up selected. The order of
// names has no effect, since the rows decide it, and a name without a row is skipped silently.
void select(EventCategoryManager *manager, const QStringList &names)
{
    manager->list->clearSelection();
    for (int i = 0; i < manager->list->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = manager->list->topLevelItem(i);
        if (names.contains(item->text(1)))
            item->setSelected(true);
    }
}

} // namespace

// Each test starts with four categories created in an order that is not alphabetical, so that a
// mix-up of list order and store order shows up in the results.
class TestCategoryWindows : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { startTestProcess(false); }
    void init()
    {
        cleanSlate();
        // Constructing a category is enough to put it into the store, which is why the pointers
        // are not kept.
        new EventCategory(1, QStringLiteral("Birthday"), QColor(Qt::white));
        new EventCategory(2, QStringLiteral("Work"), QColor(Qt::blue));
        new EventCategory(3, QStringLiteral("Meeting"), QColor(Qt::green));
        new EventCategory(4, QStringLiteral("Alpha"), QColor(Qt::red));
        // Start from an unmodified store, so that a later isDirty() tells only what the test
        // itself changed.
        eventCategoryStore().setDirty(false);
    }
    void cleanup() { cleanSlate(); }

    void managerRows();
    void buttonsFollowSelection();
    void editorNames_data();
    void editorNames();
    void editingExisting();
    void newCategoryReachesManagerAndChoosers();
    void removeAnswers_data();
    void removeAnswers();
    void silencedRemovalNeverAsks();
    void contextMenuActsOnItsRow();
    void editorOnRemovedCategory();
    void oneManager();
};

void TestCategoryWindows::managerRows()
{
    EventCategoryManager *manager = openManager();
    QCOMPARE(manager->windowTitle(), QStringLiteral("Categories"));
    // Sorted by name; the colour column shows the colour and no text.
    QCOMPARE(rowNames(manager), (QStringList{"Alpha", "Birthday", "Meeting", "Work"}));
    // Sorted, the rows are Alpha 0, Birthday 1, Meeting 2 and Work 3.
    QTreeWidgetItem *work = manager->list->topLevelItem(3);
    QCOMPARE(work->text(0), QString());
    QCOMPARE(work->background(0).color(), QColor(Qt::blue));
    // The row reads its category: a rename shows without touching the row.
    eventCategory(2)->setName(QStringLiteral("Job"));
    QCOMPARE(work->text(1), QStringLiteral("Job"));
}

// Removing works on one row or several, while properties need exactly one. With no row both
// buttons are off, with Work alone both are on, and with Work and Alpha only removal remains.
void TestCategoryWindows::buttonsFollowSelection()
{
    EventCategoryManager *manager = openManager();
    QVERIFY(!manager->removeButton->isEnabled());
    QVERIFY(!manager->propertiesButton->isEnabled());
    select(manager, {"Work"});
    QVERIFY(manager->removeButton->isEnabled());
    QVERIFY(manager->propertiesButton->isEnabled());
    select(manager, {"Work", "Alpha"});
    QVERIFY(manager->removeButton->isEnabled());
    QVERIFY(!manager->propertiesButton->isEnabled());
}

// The check for a taken name compares exactly: "work" and " Work" both pass beside the existing
// "Work", because neither case nor blanks are evened out. An empty message means that no prompt
// may appear.
void TestCategoryWindows::editorNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty") << "" << false << "You haven't entered a name for this category";
    QTest::newRow("taken") << "Work" << false << "A category already exists with that name";
    QTest::newRow("differs in case only") << "work" << true << "";
    QTest::newRow("blank kept as typed") << " Work" << true << "";
    QTest::newRow("new") << "Holiday" << true << "";
}

void TestCategoryWindows::editorNames()
{
    QFETCH(QString, name);
    QFETCH(bool, accepted);
    QFETCH(QString, message);
    ScriptedPrompts prompts;
    EventCategoryManager *manager = openManager();
    // Without a category to edit, an accepted OK makes a new one.
    EventCategoryEditor editor(nullptr, manager);
    editor.show();
    editor.nameField->setText(name);
    editor.colourField->setColour(0x336699);
    QTest::mouseClick(editor.okButton, Qt::LeftButton);
    // A refused name leaves the editor open for correction; an accepted one closes it.
    QCOMPARE(editor.isVisible(), !accepted);
    QCOMPARE(prompts.messages(), message.isEmpty() ? QStringList() : QStringList{message});
    QCOMPARE(eventCategoryStore().categories().size(), accepted ? 5 : 4);
    if (accepted) {
        // The new category goes to the end of the store and gets id 5, following the ids 1 to 4
        // made in init().
        EventCategory *made = eventCategoryStore().categories().last();
        QCOMPARE(made->name(), name);
        QCOMPARE(made->id(), 5u);
        // The field's number packs red, green and blue in that order: 0x336699 gives 0x33, 0x66
        // and 0x99.
        QCOMPARE(made->colour(), QColor(0x33, 0x66, 0x99));
        // After saving, the editor refers to the category it has just made instead of to none.
        QCOMPARE(editor.category(), made);
        QVERIFY(eventCategoryStore().isDirty());
        QVERIFY(rowNames(manager).contains(name));
    }
}

// One editor is shown and confirmed twice. OK only hides it, so it can live on the stack and be
// shown again for the rename.
void TestCategoryWindows::editingExisting()
{
    ScriptedPrompts prompts;
    EventCategoryManager *manager = openManager();
    EventCategory *work = eventCategory(2);
    EventCategoryEditor editor(work, manager);
    QCOMPARE(editor.nameField->text(), QStringLiteral("Work"));
    QCOMPARE(editor.colourField->colour(), 0x0000ff);
    // Its own unchanged name is no clash.
    editor.show();
    editor.colourField->setColour(0xffff00);
    QTest::mouseClick(editor.okButton, Qt::LeftButton);
    QVERIFY(!editor.isVisible());
    QVERIFY(prompts.messages().isEmpty());
    // 0xffff00 is full red and full green without blue, which is yellow.
    QCOMPARE(work->colour(), QColor(Qt::yellow));
    QVERIFY(eventCategoryStore().isDirty());
    // Renamed, the row sorts into its new place.
    editor.show();
    editor.nameField->setText(QStringLiteral("Aardvark"));
    QTest::mouseClick(editor.okButton, Qt::LeftButton);
    QCOMPARE(rowNames(manager).first(), QStringLiteral("Aardvark"));
    // Still four: editing changed the category in place and added none.
    QCOMPARE(eventCategoryStore().categories().size(), 4);
}

// Creating the category is the only step taken here; the open manager and the open event editor
// have to pick it up without being told to refresh.
void TestCategoryWindows::newCategoryReachesManagerAndChoosers()
{
    EventCategoryManager *manager = openManager();
    Event *event = storedEvent("2010-03-05 14:00", "2010-03-05 15:00");
    event->setCategoryId(3);
    std::unique_ptr<EventEditor> editor(new EventEditor(event, nullptr));
    new EventCategory(0, QStringLiteral("Garden"), QColor(Qt::white));
    QVERIFY(rowNames(manager).contains(QStringLiteral("Garden")));
    // Index 0 is the entry for no category and -1 would mean not found, so a real category lies
    // above 0.
    QVERIFY(editor->categoryChooser->findText(QStringLiteral("Garden")) > 0);
    // Refilling the chooser must not lose what was chosen before.
    QCOMPARE(editor->categoryChooser->currentText(), QStringLiteral("Meeting"));
}

void TestCategoryWindows::removeAnswers_data()
{
    // One answer for each expected prompt, in order: 1 removes, 2 removes all selected, 3 keeps,
    // and 0 stands for a closed prompt. The ticks run parallel to the buttons, and "left" is in
    // store order.
    QTest::addColumn<QList<int>>("buttons");
    QTest::addColumn<QList<bool>>("ticks");
    QTest::addColumn<QStringList>("left");
    QTest::addColumn<bool>("silenced");
    // The selected rows in list order: Alpha, Meeting, Work.
    QTest::newRow("all selected at the first") << QList<int>{2} << QList<bool>{false}
                                               << QStringList{"Birthday"} << false;
    QTest::newRow("remove, keep, remove") << QList<int>{1, 3, 1} << QList<bool>{false, false, false}
                                          << QStringList{"Birthday", "Meeting"} << false;
    // Alpha is kept, Meeting removed and Work kept. Closing the prompt spares only the row it
    // asked about and does not stop the round.
    QTest::newRow("closed keeps and asks on") << QList<int>{0, 1, 0} << QList<bool>{false, false, false}
                                              << QStringList{"Birthday", "Work", "Alpha"} << false;
    // The tick takes effect within the same round: Alpha is kept by the answer, then Meeting and
    // Work go without a further prompt.
    QTest::newRow("don't ask, don't remove") << QList<int>{3} << QList<bool>{true}
                                             << QStringList{"Birthday", "Alpha"} << true;
}

void TestCategoryWindows::removeAnswers()
{
    QFETCH(QList<int>, buttons);
    QFETCH(QList<bool>, ticks);
    QFETCH(QStringList, left);
    QFETCH(bool, silenced);
    ScriptedPrompts prompts;
    // Answers are queued before the removal starts, since the prompts take them while
    // slotRemoveCategory is running.
    for (int i = 0; i < buttons.size(); ++i)
        prompts.button(buttons.at(i), ticks.at(i));
    Event *event = storedEvent("2010-03-05 14:00", "2010-03-05 15:00");
    event->setCategoryId(4);
    EventCategoryManager *manager = openManager();
    select(manager, {"Alpha", "Meeting", "Work"});
    manager->slotRemoveCategory();
    // Nothing left over and nothing unscripted together prove that the number of prompts was
    // exactly the number of answers.
    QCOMPARE(prompts.pending(), 0);
    QCOMPARE(prompts.unscripted(), 0);
    QCOMPARE(categoryNames(), left);
    QCOMPARE(rowNames(manager).size(), left.size());
    QCOMPARE(bool(Config::getInt(ConfigKey::DisabledConfirmations) & removeCategoryBit), silenced);
    const PromptRequest first = prompts.requests(PromptKind::MsgBox).first();
    QCOMPARE(first.text, QStringLiteral("Please confirm that you wish to remove the category 'Alpha'."));
    QCOMPARE(first.buttons, (QStringList{"&Remove", "&All Selected", "&Don't Remove"}));
    QCOMPARE(first.checkText, QStringLiteral("Don't ask me this again"));
    // Buttons count from 1, so the default is "&Don't Remove", the answer that loses nothing.
    QCOMPARE(first.defaultButton, 3);
    // Events keep the id of a removed category.
    QCOMPARE(event->categoryId(), 4);
}

void TestCategoryWindows::silencedRemovalNeverAsks()
{
    ScriptedPrompts prompts;
    Config::setInt(ConfigKey::DisabledConfirmations, removeCategoryBit);
    EventCategoryManager *manager = openManager();
    select(manager, {"Work"});
    manager->slotRemoveCategory();
    QVERIFY(prompts.requests().isEmpty());
    // The silenced prompt counts as consent: the category goes although nobody was asked.
    QVERIFY(!eventCategory(QStringLiteral("Work")));
}

void TestCategoryWindows::contextMenuActsOnItsRow()
{
    ScriptedPrompts prompts;
    prompts.menu(QStringLiteral("&Remove"));
    prompts.button(1);
    EventCategoryManager *manager = openManager();
    // The selection leaves out Work on purpose. The menu has to act on the row it was opened for,
    // so Work goes while Alpha and Birthday stay.
    select(manager, {"Alpha", "Birthday"});
    QTreeWidgetItem *work = manager->list->topLevelItem(3);
    manager->slotShowMenu(work, QPoint());
    QCOMPARE(categoryNames(), (QStringList{"Birthday", "Meeting", "Alpha"}));
    const PromptRequest menu = prompts.requests(PromptKind::Menu).first();
    QCOMPARE(menu.menuTexts, (QStringList{"&Remove", "&Properties"}));
    // No row: no menu.
    manager->slotShowMenu(nullptr, QPoint());
    QCOMPARE(prompts.requests(PromptKind::Menu).size(), 1);
}

void TestCategoryWindows::editorOnRemovedCategory()
{
    ScriptedPrompts prompts;
    EventCategoryManager *manager = openManager();
    EventCategory *work = eventCategory(2);
    EventCategoryEditor editor(work, manager);
    editor.show();
    editor.nameField->setText(QStringLiteral("Renamed"));
    // Deleting the category also takes it out of the store, while the editor still holds a changed
    // name for it.
    delete work;
    // Clears the mark the deletion may have left, so that the check after OK shows whether the
    // editor wrote anything.
    eventCategoryStore().setDirty(false);
    QTest::mouseClick(editor.okButton, Qt::LeftButton);
    // Unlike a refused name, this failure closes the editor, because there is nothing left to
    // correct.
    QVERIFY(!editor.isVisible());
    QCOMPARE(prompts.messages(),
             QStringList{"This category has been removed; your changes to it cannot be saved."});
    QVERIFY(!eventCategoryStore().isDirty());
    QVERIFY(!eventCategory(QStringLiteral("Renamed")));
    QCOMPARE(eventCategoryStore().categories().size(), 3);
}

void TestCategoryWindows::oneManager()
{
    std::unique_ptr<EventEditor> editor(new EventEditor(nullptr, nullptr));
    QTest::mouseClick(editor->categoriesButton, Qt::LeftButton);
    // The QPointer turns null when the manager is destroyed, which the end of the test relies on.
    QPointer<EventCategoryManager> manager = EventCategoryManager::instance();
    QVERIFY(manager);
    QCOMPARE(manager->parentWidget(), editor.get());
    // Asking again with another parent gives the same window and does not make a second one.
    showEventCategoryManager(nullptr);
    QCOMPARE(EventCategoryManager::instance(), manager.data());
    // It closes with the editor that first opened it.
    editor.reset();
    QVERIFY(!manager);
    // instance() has to forget the destroyed manager too, or the next caller would get a dangling
    // pointer.
    QVERIFY(!EventCategoryManager::instance());
}

QTEST_MAIN(TestCategoryWindows)
#include "tst_categorywindows.moc"
