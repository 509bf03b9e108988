/*
 * Follows toolbar layouts through their two forms: a text with one character per action and a
 * blank per separator, and a list of entries. Parsing, writing and filling a QToolBar are checked
 * directly. The dialog tests then open a dialog on a map of toolbar names to texts, select rows,
 * call its slots and read the text back. Accepting emits the whole map in one signal. Each test
 * works on a fresh set of actions built in init and dropped in cleanup.
 */
#include "toolkit/hqaction.h"
#include "toolkit/toolbardialog.h"
#include "toolkit/toolbarlayout.h"

#include "scriptedprompts.h"
#include "testenvironment.h"

#include <QComboBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolBar>
#include <QTreeWidget>
#include <QtTest>

using Entries = QList<ToolbarLayoutEntry>;
using LayoutMap = QMap<QString, QString>;

namespace {

// The first member tells an action from a separator, and a separator carries the code 0.
ToolbarLayoutEntry act(char code) { return {false, code}; }
ToolbarLayoutEntry sep() { return {true, 0}; }

} // namespace

class TestToolbarLayout : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void parse_data();
    void parse();
    void write_data();
    void write();
    void fillToolBarFromText();
    void dialogLoadsAndWritesBack_data();
    void dialogLoadsAndWritesBack();
    void dialogAddTwice();
    void dialogSeparatorsAtEndsVanish();
    void dialogMoveAtEndsChangesNothing();
    void dialogMoveSwaps();
    void dialogSwitchingToolbarsKeepsEdits();
    void dialogRemoveAll();
    void dialogCancelEmitsNothing();
    void dialogButtonsFollowSelection();

private:
    hQToolBarDialog *openDialog(const LayoutMap &layouts, const QString &current);
    QStringList selectedRows(hQToolBarDialog *dialog) const;
    void selectRow(QTreeWidget *list, int row);

    // Made once in initTestCase and kept for the whole run, whereas prompts is replaced for each
    // test.
    std::unique_ptr<TestEnvironment> env;
    std::unique_ptr<ScriptedPrompts> prompts;
    // Handed to the actions in init and deleted in cleanup, so the pointers in actions are for use
    // between those two calls.
    QObject *owner = nullptr;
    // Pairs each action with its layout character. The order matters, as fillToolBarFromText picks
    // actions by index.
    QList<QPair<hQAction *, char>> actions;
};

void TestToolbarLayout::initTestCase()
{
    env = std::make_unique<TestEnvironment>();
}

void TestToolbarLayout::init()
{
    prompts = std::make_unique<ScriptedPrompts>();
    owner = new QObject;
    // The labels carry mnemonics, and two end in dots. The dialog rows are expected without
    // either, so "&List..." shows as "List". The codes differ from the labels' initials in case
    // for thread, search and delete.
    const QList<QPair<QString, char>> made = {
        {QStringLiteral("&Mail"), 'M'},     {QStringLiteral("&News"), 'N'},
        {QStringLiteral("&List..."), 'L'},  {QStringLiteral("&thread"), 't'},
        {QStringLiteral("&Search..."), 's'}, {QStringLiteral("&Address"), 'A'},
        {QStringLiteral("&delete"), 'd'},
    };
    // The entries still here come from the previous test and point to its actions.
    actions.clear();
    for (const auto &entry : made)
        actions.append({new hQAction(QIcon(), entry.first, QKeySequence(), owner,
                                     QString(QLatin1Char(entry.second)), false),
                        entry.second});
}

void TestToolbarLayout::cleanup()
{
    delete owner;
    owner = nullptr;
    // A count other than zero fails the test that has just run, even if its own checks passed.
    QCOMPARE(prompts->unscripted(), 0);
    prompts.reset();
}

void TestToolbarLayout::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Entries>("expected");
    const QByteArray known = "MNLtsAd";
    Q_UNUSED(known);

    QTest::newRow("empty") << QString() << Entries{};
    QTest::newRow("codes and separators")
        << QStringLiteral("MN L t sAd")
        << Entries{act('M'), act('N'), sep(), act('L'), sep(), act('t'), sep(), act('s'),
                   act('A'), act('d')};
    QTest::newRow("unknown code dropped") << QStringLiteral("MxN") << Entries{act('M'), act('N')};
    // Parsing keeps each blank, so these six characters give six entries. Tidying up is left to
    // toolbarLayoutText.
    QTest::newRow("outer and doubled blanks are kept as read")
        << QStringLiteral(" M  N ") << Entries{sep(), act('M'), sep(), sep(), act('N'), sep()};
    QTest::newRow("same code twice") << QStringLiteral("MM") << Entries{act('M'), act('M')};
    // Neither m nor T is in the accepted codes; their counterparts M and t are.
    QTest::newRow("case matters") << QStringLiteral("mT") << Entries{};
    QTest::newRow("tab is no separator") << QStringLiteral("M\tN") << Entries{act('M'), act('N')};
    QTest::newRow("outside Latin-1 dropped")
        << QString::fromUtf8("M\xe2\x82\xac" "N") << Entries{act('M'), act('N')};
    // Searching a C string for the code 0 finds its terminator, so NUL could pass as a known code
    // if it were not excluded.
    QTest::newRow("NUL dropped") << QString(QChar(0)) + QStringLiteral("d") << Entries{act('d')};
    QTest::newRow("only blanks") << QStringLiteral("   ") << Entries{sep(), sep(), sep()};
}

void TestToolbarLayout::parse()
{
    QFETCH(QString, text);
    QFETCH(Entries, expected);
    // The second argument lists the accepted codes. A blank is not among them and still yields a
    // separator.
    QCOMPARE(parseToolbarLayout(text, "MNLtsAd"), expected);
}

void TestToolbarLayout::write_data()
{
    QTest::addColumn<Entries>("entries");
    QTest::addColumn<QString>("text");

    QTest::newRow("empty") << Entries{} << QString();
    QTest::newRow("inner separators")
        << Entries{act('M'), sep(), act('N')} << QStringLiteral("M N");
    // A separator is written only between two actions, so those at the ends disappear.
    QTest::newRow("outer separators vanish")
        << Entries{sep(), act('M'), act('N'), sep()} << QStringLiteral("MN");
    // Three in a row come out as one blank, so writing a parsed text can shorten it.
    QTest::newRow("doubled separators merge")
        << Entries{act('M'), sep(), sep(), sep(), act('N')} << QStringLiteral("M N");
    QTest::newRow("only separators") << Entries{sep(), sep()} << QString();
    // E9 is negative where char is signed. It must still become U+00E9 and not a sign-extended
    // value.
    QTest::newRow("Latin-1 code") << Entries{act(char(0xE9))} << QString(QChar(0xE9));
}

void TestToolbarLayout::write()
{
    QFETCH(Entries, entries);
    QFETCH(QString, text);
    QCOMPARE(toolbarLayoutText(entries), text);
}

void TestToolbarLayout::fillToolBarFromText()
{
    QToolBar bar;
    bar.addAction(QStringLiteral("stale"));
    // The earlier action must be gone and x, which no action has, is dropped. What remains is M,
    // separator, L, separator, d: five entries, with the actions at indexes 0, 2 and 6.
    fillToolBar(&bar, QStringLiteral("M Lx d"), actions);
    const QList<QAction *> shown = bar.actions();
    QCOMPARE(shown.size(), 5);
    QCOMPARE(shown.at(0), actions.at(0).first);
    QVERIFY(shown.at(1)->isSeparator());
    QCOMPARE(shown.at(2), actions.at(2).first);
    QVERIFY(shown.at(3)->isSeparator());
    QCOMPARE(shown.at(4), actions.at(6).first);
}

hQToolBarDialog *TestToolbarLayout::openDialog(const LayoutMap &layouts, const QString &current)
{
    // The dialog has no parent and no test deletes it. It is expected to delete itself once
    // closed, which the tests holding a QPointer wait for.
    auto *dialog = new hQToolBarDialog(layouts, current, actions, nullptr);
    dialog->show();
    return dialog;
}

QStringList TestToolbarLayout::selectedRows(hQToolBarDialog *dialog) const
{
    QStringList rows;
    QTreeWidget *list = dialog->selectedList();
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        // The cast is unchecked, so each row of the selected list must be of this item type,
        // separators included.
        auto *row = static_cast<hQToolBarActionListItem *>(list->topLevelItem(i));
        rows << (row->isSeparator() ? QStringLiteral("|") : row->text(0));
    }
    return rows;
}

void TestToolbarLayout::selectRow(QTreeWidget *list, int row)
{
    // Clearing first leaves one row selected whatever the selection mode. The row must exist, as
    // topLevelItem returns null outside the range.
    list->clearSelection();
    list->topLevelItem(row)->setSelected(true);
}

void TestToolbarLayout::dialogLoadsAndWritesBack_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("written");

    QTest::newRow("ten rows, three separators")
        << QStringLiteral("MN L t sAd")
        << QStringList{"Mail", "News", "|", "List", "|", "thread", "|", "Search", "Address", "delete"}
        << QStringLiteral("MN L t sAd");
    // No action has the code q, so it gets no row, and accepting without an edit already removes
    // it from the text.
    QTest::newRow("code the window lost")
        << QStringLiteral("MqN") << QStringList{"Mail", "News"} << QStringLiteral("MN");
    // The extra separators are shown as rows and vanish when the text is written.
    QTest::newRow("outer and doubled blanks")
        << QStringLiteral(" M  N ") << QStringList{"|", "Mail", "|", "|", "News", "|"}
        << QStringLiteral("M N");
    QTest::newRow("empty") << QString() << QStringList{} << QString();
}

void TestToolbarLayout::dialogLoadsAndWritesBack()
{
    QFETCH(QString, text);
    QFETCH(QStringList, rows);
    QFETCH(QString, written);
    QPointer<hQToolBarDialog> dialog = openDialog({{"Main", text}}, QStringLiteral("Main"));
    // The available list offers all actions, including those already on the toolbar.
    QCOMPARE(dialog->availableList()->topLevelItemCount(), actions.size());
    QCOMPARE(dialog->availableList()->topLevelItem(0)->text(0), QStringLiteral("Address"));
    // A strict comparison of neighbours demands locale order and different labels.
    for (int i = 1; i < actions.size(); ++i)
        QVERIFY(dialog->availableList()->topLevelItem(i - 1)->text(0).localeAwareCompare(
                    dialog->availableList()->topLevelItem(i)->text(0)) < 0);
    QCOMPARE(selectedRows(dialog), rows);
    // The spy must be connected before accept, or the signal would be missed.
    QSignalSpy changed(dialog.data(), &hQToolBarDialog::toolBarsChanged);
    dialog->accept();
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.at(0).at(0).value<LayoutMap>(), (LayoutMap{{"Main", written}}));
    // Deletion may wait for the event loop, which QTRY_VERIFY keeps running until the pointer is
    // null.
    QTRY_VERIFY(dialog.isNull());
}

void TestToolbarLayout::dialogAddTwice()
{
    hQToolBarDialog *dialog = openDialog({{"Main", "M"}}, QStringLiteral("Main"));
    selectRow(dialog->availableList(), 6); // thread sorts last
    QCOMPARE(dialog->availableList()->topLevelItem(6)->text(0), QStringLiteral("thread"));
    // Adding leaves the source row in place and selected, so a second call adds the same action
    // again.
    dialog->slotAdd();
    dialog->slotAdd();
    QCOMPARE(selectedRows(dialog), (QStringList{"Mail", "thread", "thread"}));
    QCOMPARE(dialog->selectedLayoutText(), QStringLiteral("Mtt"));
    QCOMPARE(dialog->availableList()->topLevelItemCount(), actions.size());
    dialog->close();
}

void TestToolbarLayout::dialogSeparatorsAtEndsVanish()
{
    hQToolBarDialog *dialog = openDialog({{"Main", "MN"}}, QStringLiteral("Main"));
    dialog->slotAddSeparator();
    selectRow(dialog->selectedList(), 2);
    // The separator starts at row 2 and two moves bring it to row 0. No new selection is made in
    // between, so the selection must travel with the row.
    dialog->slotMoveUp();
    dialog->slotMoveUp();
    QCOMPARE(selectedRows(dialog), (QStringList{"|", "Mail", "News"}));
    QCOMPARE(dialog->selectedLayoutText(), QStringLiteral("MN"));
    // The new separator goes to the end, row 3, and not beside the one just moved. One step up
    // then puts it between M and N, where it counts.
    dialog->slotAddSeparator();
    QCOMPARE(dialog->selectedLayoutText(), QStringLiteral("MN"));
    selectRow(dialog->selectedList(), 3);
    dialog->slotMoveUp();
    QCOMPARE(dialog->selectedLayoutText(), QStringLiteral("M N"));
    dialog->close();
}

void TestToolbarLayout::dialogMoveAtEndsChangesNothing()
{
    hQToolBarDialog *dialog = openDialog({{"Main", "MNL"}}, QStringLiteral("Main"));
    selectRow(dialog->selectedList(), 0);
    // The first row has nowhere to go up and the last nowhere to go down. Both calls must leave
    // the order alone.
    dialog->slotMoveUp();
    QCOMPARE(dialog->selectedLayoutText(), QStringLiteral("MNL"));
    selectRow(dialog->selectedList(), 2);
    dialog->slotMoveDown();
    QCOMPARE(dialog->selectedLayoutText(), QStringLiteral("MNL"));
    dialog->close();
}

void TestToolbarLayout::dialogMoveSwaps()
{
    hQToolBarDialog *dialog = openDialog({{"Main", "MNL"}}, QStringLiteral("Main"));
    selectRow(dialog->selectedList(), 0);
    // M goes from row 0 to 1 to 2 and stays selected, so slotRemove takes M and leaves NL.
    dialog->slotMoveDown();
    QCOMPARE(dialog->selectedLayoutText(), QStringLiteral("NML"));
    dialog->slotMoveDown();
    QCOMPARE(dialog->selectedLayoutText(), QStringLiteral("NLM"));
    dialog->slotRemove();
    QCOMPARE(dialog->selectedLayoutText(), QStringLiteral("NL"));
    dialog->slotAdd(); // nothing selected in the available list
    QCOMPARE(dialog->selectedLayoutText(), QStringLiteral("NL"));
    dialog->close();
}

void TestToolbarLayout::dialogSwitchingToolbarsKeepsEdits()
{
    QPointer<hQToolBarDialog> dialog =
        openDialog({{"Alpha", "MN"}, {"Beta", "L"}}, QStringLiteral("Alpha"));
    QCOMPARE(dialog->toolbarBox()->count(), 2);
    QCOMPARE(dialog->toolbarBox()->currentText(), QStringLiteral("Alpha"));
    dialog->slotAddSeparator();
    selectRow(dialog->availableList(), 0);
    dialog->slotAdd(); // Address
    QCOMPARE(dialog->selectedLayoutText(), QStringLiteral("MN A"));

    // The edits to Alpha have to be stored before the list is refilled for Beta, or they would be
    // lost on the way back.
    dialog->slotSelectToolbar(QStringLiteral("Beta"));
    QCOMPARE(selectedRows(dialog), (QStringList{"List"}));
    selectRow(dialog->selectedList(), 0);
    dialog->slotRemove();

    dialog->slotSelectToolbar(QStringLiteral("Alpha"));
    QCOMPARE(selectedRows(dialog), (QStringList{"Mail", "News", "|", "Address"}));

    QSignalSpy changed(dialog.data(), &hQToolBarDialog::toolBarsChanged);
    dialog->accept();
    QCOMPARE(changed.size(), 1);
    // One signal carries both toolbars. Beta, now without rows, stays in the map with an empty
    // text.
    QCOMPARE(changed.at(0).at(0).value<LayoutMap>(),
             (LayoutMap{{"Alpha", "MN A"}, {"Beta", ""}}));
    QTRY_VERIFY(dialog.isNull());
}

void TestToolbarLayout::dialogRemoveAll()
{
    hQToolBarDialog *dialog = openDialog({{"Main", "M N"}}, QStringLiteral("Main"));
    // Ends only because slotRemove takes one row each time; "M N" needs three rounds, the
    // separator being a row like the others.
    while (dialog->selectedList()->topLevelItemCount() > 0) {
        selectRow(dialog->selectedList(), 0);
        dialog->slotRemove();
    }
    QSignalSpy changed(dialog, &hQToolBarDialog::toolBarsChanged);
    dialog->accept();
    QCOMPARE(changed.at(0).at(0).value<LayoutMap>(), (LayoutMap{{"Main", ""}}));
}

void TestToolbarLayout::dialogCancelEmitsNothing()
{
    QPointer<hQToolBarDialog> dialog = openDialog({{"Main", "MN"}}, QStringLiteral("Main"));
    QSignalSpy changed(dialog.data(), &hQToolBarDialog::toolBarsChanged);
    dialog->slotAddSeparator();
    dialog->reject();
    // Waiting for the deletion first means that a signal sent late, while closing, would be
    // counted too.
    QTRY_VERIFY(dialog.isNull());
    QCOMPARE(changed.size(), 0);
}

void TestToolbarLayout::dialogButtonsFollowSelection()
{
    hQToolBarDialog *dialog = openDialog({{"Main", "MN"}}, QStringLiteral("Main"));
    QVERIFY(!dialog->addButton()->isEnabled());
    QVERIFY(!dialog->removeButton()->isEnabled());
    QVERIFY(!dialog->moveUpButton()->isEnabled());
    selectRow(dialog->availableList(), 1);
    QVERIFY(dialog->addButton()->isEnabled());
    selectRow(dialog->selectedList(), 1);
    QVERIFY(dialog->removeButton()->isEnabled());
    QVERIFY(dialog->moveUpButton()->isEnabled());
    // Row 1 is the last of two, yet moving down is enabled. The button depends on there being a
    // selection and not on its position, so slotMoveDown itself has to cope with the end of the
    // list.
    QVERIFY(dialog->moveDownButton()->isEnabled());
    dialog->close();
}

QTEST_MAIN(TestToolbarLayout)
#include "tst_toolbarlayout.moc"
