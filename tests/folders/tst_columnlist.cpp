// The column chooser: the column and sort strings it reads and produces, driven through
// its rows' check boxes and its buttons.
#include "folders/columnlist_p.h"
#include "folders/messagecolumns.h"

#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

namespace {

// Names come back in row order, so comparing them with an expected list checks the order of the
// checked rows as well as which ones are checked.
QStringList checkedNames(const ColumnList &chooser)
{
    QStringList names;
    for (ColumnListItem *row : chooser.rows())
        if (row->isChecked())
            names << row->columnName();
    return names;
}

// Reads the second cell of the row, where the sort position and direction are shown. The row is
// dereferenced unchecked, so the kind must be one the chooser offers; the deadline has no row.
QString sortCell(const ColumnList &chooser, int kind)
{
    return chooser.rowOf(kind)->data(1, Qt::DisplayRole).toString();
}

// Clearing first leaves the given row as the only selected one, so a test can call this repeatedly
// and the buttons act on the latest row.
void selectRow(ColumnList &chooser, int kind)
{
    chooser.view()->clearSelection();
    chooser.rowOf(kind)->setSelected(true);
}

} // namespace

class TestColumnList : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void readsColumnString_data();
    void readsColumnString();
    void checkingAppendsBareLetter();
    void uncheckingDropsSortKey();
    void sortButtons_data();
    void sortButtons();
    void movesStayAmongCheckedRows_data();
    void movesStayAmongCheckedRows();
    void buttonsFollowSelectedRow();
    void screenshot();
};

void TestColumnList::initTestCase()
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
}

void TestColumnList::readsColumnString_data()
{
    QTest::addColumn<QString>("columns");
    QTest::addColumn<QStringList>("checked");
    QTest::addColumn<QString>("built");

    // In a column string each letter names a column and the digits after it give its width: S250
    // is the subject at 250.
    QTest::newRow("widths kept") << "S250F150D150" << QStringList{"Subject", "From", "Sent Date"} << "S250F150D150";
    // Without digits a column gets its own default width: 250 for S, 150 for F and R, and the
    // built string spells them out.
    QTest::newRow("default widths") << "SFR" << QStringList{"Subject", "From", "Received Date"} << "S250F150R150";
    // The dropped column takes its digits with it, so E80 vanishes whole and F90 keeps its own
    // width.
    QTest::newRow("deadline dropped") << "S100E80F90" << QStringList{"Subject", "From"} << "S100F90";
    // Case matters in a column string, unlike a sort string, where a lower-case letter means
    // descending.
    QTest::newRow("lower case dropped") << "S100f90" << QStringList{"Subject"} << "S100";
    QTest::newRow("empty") << "" << QStringList() << "";
}

void TestColumnList::readsColumnString()
{
    QFETCH(QString, columns);
    QFETCH(QStringList, checked);
    QFETCH(QString, built);
    ColumnList chooser(columns, QString());
    QCOMPARE(checkedNames(chooser), checked);
    QCOMPARE(chooser.columnString(), built);
    // Every column but the deadline is offered, once.
    QCOMPARE(chooser.rows().size(), 22);
    QVERIFY(!chooser.rowOf(MessageColumnKind::Deadline));
    // The unchecked rows follow the checked ones.
    const QList<ColumnListItem *> rows = chooser.rows();
    // Together with the name comparison above, this shows that the checked rows fill the first
    // places without a gap.
    for (qsizetype i = 0; i < qsizetype(checked.size()); ++i)
        QVERIFY(rows.at(i)->isChecked());
}

void TestColumnList::checkingAppendsBareLetter()
{
    ColumnList chooser("S250F150D150", "d");
    QCOMPARE(sortCell(chooser, MessageColumnKind::Sent), QStringLiteral("1, descending"));
    chooser.rowOf(MessageColumnKind::Size)->setCheckState(0, Qt::Checked);
    // Size was not in the string read, so it has no width to write and appears as a bare Z,
    // although the widths of the others are written.
    QCOMPARE(chooser.columnString(), QStringLiteral("S250F150D150Z"));
    QCOMPARE(checkedNames(chooser).last(), chooser.rowOf(MessageColumnKind::Size)->columnName());
}

void TestColumnList::uncheckingDropsSortKey()
{
    // The sent date occurs twice among the sort keys, as d and as D; after unchecking neither may
    // remain, which leaves S alone.
    ColumnList chooser("S250F150D150", "dSD");
    chooser.rowOf(MessageColumnKind::Sent)->setCheckState(0, Qt::Unchecked);
    QCOMPARE(chooser.sortString(), QStringLiteral("S"));
    QCOMPARE(sortCell(chooser, MessageColumnKind::Sent), QString());
    QCOMPARE(chooser.columnString(), QStringLiteral("S250F150"));
    // Checked again, it goes after the others with the width it had.
    chooser.rowOf(MessageColumnKind::Sent)->setCheckState(0, Qt::Checked);
    QCOMPARE(chooser.columnString(), QStringLiteral("S250F150D150"));
}

void TestColumnList::sortButtons_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QList<int>>("kinds");
    // One letter for each entry of kinds, read at the same index, so both must have the same
    // length.
    QTest::addColumn<QString>("buttons");  // a ascending, d descending, o omit
    QTest::addColumn<QString>("sort");

    // Three keys are kept at most: S goes in front of RfD, giving SRfD, and the last key D falls
    // off.
    QTest::newRow("ascending pushes the others back") << "RfD" << QList<int>{MessageColumnKind::Subject} << "a" << "SRf";
    // After the first step the keys are SRf. Received already sorts as R, so it is taken out,
    // turned to r and put in front: rSf.
    QTest::newRow("then descending") << "RfD" << QList<int>{MessageColumnKind::Subject, MessageColumnKind::Received}
                                     << "ad" << "rSf";
    QTest::newRow("omit") << "RfD" << QList<int>{MessageColumnKind::From} << "o" << "RD";
    // Pressing the other direction on a key already present replaces it; S becomes s and not sS.
    QTest::newRow("again the same key") << "S" << QList<int>{MessageColumnKind::Subject} << "d" << "s";
}

void TestColumnList::sortButtons()
{
    QFETCH(QString, start);
    QFETCH(QList<int>, kinds);
    QFETCH(QString, buttons);
    QFETCH(QString, sort);
    // All four columns used in the data are checked here, because an unchecked row leaves the sort
    // buttons disabled.
    ColumnList chooser("S250F150D150R150", start);
    for (qsizetype i = 0; i < kinds.size(); ++i) {
        selectRow(chooser, kinds.at(i));
        // Letters other than a and d fall through to the button that omits the key.
        QPushButton *button = buttons.at(i) == QLatin1Char('a')   ? chooser.ascendingButton()
                              : buttons.at(i) == QLatin1Char('d') ? chooser.descendingButton()
                                                                  : chooser.noSortButton();
        QVERIFY(button->isEnabled());
        button->click();
    }
    QCOMPARE(chooser.sortString(), sort);
    // Only the "then descending" case starts with r; there the row's cell must agree with the
    // string.
    if (sort.startsWith(QLatin1Char('r')))
        QCOMPARE(sortCell(chooser, MessageColumnKind::Received), QStringLiteral("1, descending"));
}

void TestColumnList::movesStayAmongCheckedRows_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("up");
    QTest::addColumn<QString>("columns");

    QTest::newRow("up") << int(MessageColumnKind::From) << true << "F150S250D150";
    QTest::newRow("down") << int(MessageColumnKind::From) << false << "S250D150F150";
    QTest::newRow("first row up") << int(MessageColumnKind::Subject) << true << "S250F150D150";
    // The sent date is the third and last checked row, with unchecked rows below it. Moving it
    // past one of them would break the rule that checked rows come first.
    QTest::newRow("last checked down stays above unchecked") << int(MessageColumnKind::Sent) << false
                                                             << "S250F150D150";
}

void TestColumnList::movesStayAmongCheckedRows()
{
    QFETCH(int, kind);
    QFETCH(bool, up);
    QFETCH(QString, columns);
    ColumnList chooser("S250F150D150", QString());
    selectRow(chooser, kind);
    (up ? chooser.moveUpButton() : chooser.moveDownButton())->click();
    QCOMPARE(chooser.columnString(), columns);
}

void TestColumnList::buttonsFollowSelectedRow()
{
    ColumnList chooser("S250", QString());
    for (QPushButton *button : {chooser.moveUpButton(), chooser.moveDownButton(), chooser.ascendingButton(),
                                chooser.descendingButton(), chooser.noSortButton()})
        QVERIFY(!button->isEnabled());
    selectRow(chooser, MessageColumnKind::Subject);
    QVERIFY(chooser.ascendingButton()->isEnabled());
    // Size is unchecked in this chooser, so selecting it must switch all five buttons off again.
    selectRow(chooser, MessageColumnKind::Size);
    for (QPushButton *button : {chooser.moveUpButton(), chooser.moveDownButton(), chooser.ascendingButton(),
                                chooser.descendingButton(), chooser.noSortButton()})
        QVERIFY(!button->isEnabled());
    // Move Down on the very last row changes nothing.
    ColumnListItem *last = chooser.rows().last();
    chooser.view()->clearSelection();
    last->setSelected(true);
    // The slot is called directly, since the last row is unchecked and its Move Down button is
    // disabled; a click would do nothing and the slot's own bound would go untested.
    chooser.slotMoveDown();
    QCOMPARE(chooser.rows().last(), last);
    QCOMPARE(chooser.columnString(), QStringLiteral("S250"));
}

// With SORVELLE_SCREENSHOT_DIR set (scripts/screenshots.sh, under Xvfb) the chooser is saved
// there as columnchooser.png.
void TestColumnList::screenshot()
{
    const QString directory = qEnvironmentVariable("SORVELLE_SCREENSHOT_DIR");
    if (directory.isEmpty())
        QSKIP("screenshots are taken by scripts/screenshots.sh");
    ColumnList chooser("S250F150D150Z", "dS");
    chooser.resize(480, 480);
    chooser.rowOf(MessageColumnKind::From)->setSelected(true);
    chooser.show();
    QVERIFY(QTest::qWaitForWindowExposed(&chooser));
    // Exposure only says that the window is on screen; the short wait lets pending painting finish
    // before the grab.
    QTest::qWait(200);
    QVERIFY(chooser.grab().save(directory + QStringLiteral("/columnchooser.png")));
}

// Supplies main() with a QApplication, which the widgets need. The moc file is included after it
// because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestColumnList)
#include "tst_columnlist.moc"
