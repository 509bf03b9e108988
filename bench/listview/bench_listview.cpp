// Run by hand (QT_QPA_PLATFORM=offscreen): the selection helpers read the selection model, so
// their time must stay flat from 10,000 to 100,000 rows; painting a screen of rows with the
// grey-selection delegate must cost no more than 1.1 times a plain QTreeWidget.
//
//   c++ -std=c++20 -O2 -fPIC bench_listview.cpp -I../../src $(pkg-config --cflags Qt6Widgets Qt6Test) \
//       ../../build/src/toolkit/libsorvelle_toolkit.a $(pkg-config --libs Qt6Widgets Qt6Svg Qt6Test) -o bench_listview
#include "toolkit/orvanelistview.h"
#include "toolkit/orvanelistviewitem.h"

#include <QImage>
#include <QtTest>

class BenchListView : public QObject
{
    Q_OBJECT

private slots:
    void selectionHelpers_data();
    void selectionHelpers();
    void paintScreen_data();
    void paintScreen();
};

void BenchListView::selectionHelpers_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("selected");
    for (int rows : {10000, 100000})
        for (int selected : {1, 1000})
            QTest::addRow("%d rows, %d selected", rows, selected) << rows << selected;
}

void BenchListView::selectionHelpers()
{
    QFETCH(int, rows);
    QFETCH(int, selected);
    OrvaneListView view;
    view.setSelectionMode(QAbstractItemView::ExtendedSelection);
    QList<QTreeWidgetItem *> items;
    items.reserve(rows);
    for (int i = 0; i < rows; ++i)
        items.append(new OrvaneListViewItem(static_cast<QTreeWidget *>(nullptr), QString::number(i)));
    view.addTopLevelItems(items);
    // Every other row, so that each selected row is a range of its own.
    for (int i = 0; i < selected; ++i)
        items.at(rows / 2 + 2 * i)->setSelected(true);
    int count = 0;
    QTreeWidgetItem *single = nullptr;
    QBENCHMARK {
        count = view.selectedCount();
        single = view.selectedItem(true);
    }
    QCOMPARE(count, selected);
    QCOMPARE(single != nullptr, selected == 1);
}

void BenchListView::paintScreen_data()
{
    QTest::addColumn<bool>("greyDelegate");
    QTest::newRow("plain QTreeWidget") << false;
    QTest::newRow("OrvaneListView, unfocused") << true;
}

void BenchListView::paintScreen()
{
    QFETCH(bool, greyDelegate);
    std::unique_ptr<QTreeWidget> view(greyDelegate ? new OrvaneListView : new QTreeWidget);
    view->setColumnCount(4);
    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    for (int i = 0; i < 200; ++i) {
        const QStringList texts{QStringLiteral("Subject %1").arg(i), QStringLiteral("Sender"),
                                QStringLiteral("2026-12-15"), QString::number(i * 37)};
        QTreeWidgetItem *row = greyDelegate ? new OrvaneListViewItem(view.get(), texts)
                                            : new QTreeWidgetItem(view.get(), texts);
        row->setSelected(i % 3 == 0);
    }
    view->resize(800, 600);
    view->show();
    QImage target(view->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    QBENCHMARK {
        view->viewport()->render(&target);
    }
}

QTEST_MAIN(BenchListView)
#include "bench_listview.moc"
