// A window built around a list opens with the list's columns and a few rows in full view.
#include "toolkit/windowfit.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <QVBoxLayout>

class TestWindowFit : public QObject
{
    Q_OBJECT
private slots:
    void listShownWhole_data();
    void listShownWhole();
    void neverShrinksAShownWindow();
};

namespace {

// A dialog laid out as the address book is: the list, a column of buttons beside it.
struct ListDialog
{
    // Parent of the widgets made below, so they are freed with it and list needs no delete.
    QDialog window;
    QTreeWidget *list = nullptr;

    ListDialog(const QList<int> &widths, int rows)
    {
        auto *outer = new QVBoxLayout(&window);
        auto *row = new QHBoxLayout;
        // The stretch of 1 here and on the list gives spare room to the list. Without it,
        // enlarging the window might not enlarge the list.
        outer->addLayout(row, 1);
        list = new QTreeWidget(&window);
        QStringList headers;
        for (int i = 0; i < widths.size(); ++i)
            headers << QStringLiteral("Column %1").arg(i);
        // The labels create the columns, so they come before the widths are set.
        list->setHeaderLabels(headers);
        for (int i = 0; i < widths.size(); ++i)
            list->setColumnWidth(i, widths.at(i));
        list->setRootIsDecorated(false);
        for (int i = 0; i < rows; ++i)
            new QTreeWidgetItem(list, headers);
        row->addWidget(list, 1);
        auto *buttons = new QVBoxLayout;
        for (const char *text : {"&Add Contact...", "Create &Folder...", "&Remove", "&Properties"})
            buttons->addWidget(new QPushButton(QString::fromLatin1(text), &window));
        buttons->addStretch();
        row->addLayout(buttons);
        outer->addWidget(new QPushButton(QStringLiteral("Close"), &window));
    }
};

} // namespace

void TestWindowFit::listShownWhole_data()
{
    QTest::addColumn<QList<int>>("widths");
    QTest::addColumn<QList<int>>("typical");
    QTest::addColumn<int>("rows");
    QTest::newRow("name and address") << QList<int>{250, 200} << QList<int>{} << 10;
    QTest::newRow("one group column") << QList<int>{250} << QList<int>{} << 12;
    // The columns add up to 400, but the typical contents need 250 + 150 + 130 + 120 = 650, and
    // the larger figure must win.
    QTest::newRow("narrow columns, wider rows") << QList<int>{100, 100, 100, 100}
                                                << QList<int>{250, 150, 130, 120} << 10;
}

void TestWindowFit::listShownWhole()
{
    QFETCH(QList<int>, widths);
    QFETCH(QList<int>, typical);
    QFETCH(int, rows);
    ListDialog dialog(widths, rows);
    // Sizing comes before show, so the window appears at its final size. The viewport is measured
    // after exposure, when the layout has been applied.
    openLargeEnoughFor(&dialog.window, dialog.list, rows, typical);
    dialog.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog.window));
    int needed = 0;
    for (int i = 0; i < widths.size(); ++i)
        needed += std::max(widths.at(i), typical.value(i));
    // Every column and every row in view, nothing scrolled away.
    QVERIFY2(dialog.list->viewport()->width() >= needed,
             qPrintable(QStringLiteral("%1 < %2").arg(dialog.list->viewport()->width()).arg(needed)));
    // The list has not been scrolled, so if the last row lies wholly inside the viewport, those
    // above it do as well. This needs at least one row.
    const QRect last = dialog.list->visualItemRect(dialog.list->topLevelItem(rows - 1));
    QVERIFY(dialog.list->viewport()->rect().contains(last));
}

void TestWindowFit::neverShrinksAShownWindow()
{
    ListDialog dialog({100}, 2);
    openLargeEnoughFor(&dialog.window, dialog.list, 2);
    // Stands for a size the user has chosen, 200 wider and 150 higher than needed. The second
    // call, made on the shown window, must leave it exactly as it is.
    const QSize larger = dialog.window.size() + QSize(200, 150);
    dialog.window.resize(larger);
    dialog.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog.window));
    openLargeEnoughFor(&dialog.window, dialog.list, 2);
    QCOMPARE(dialog.window.size(), larger);
}

QTEST_MAIN(TestWindowFit)
#include "tst_windowfit.moc"
