/*
 * Checks three helpers for widgets and screens: naming a colour, searching a widget's parents for
 * a class, and telling whether a rectangle can be seen. Each has a table of rows and a test method
 * that feeds one row to the helper. The methods bear the helpers' names, so the calls need a
 * leading :: to reach the functions.
 */
#include "toolkit/util/displayhelpers.h"

#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTest>
#include <QWidget>

class TestDisplayHelpers : public QObject
{
    Q_OBJECT
private slots:
    void colourName_data();
    void colourName();
    void hasAncestorClass_data();
    void hasAncestorClass();
    void isOnScreen_data();
    void isOnScreen();
};

void TestDisplayHelpers::colourName_data()
{
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<QString>("name");
    QTest::newRow("black") << QColor(Qt::black) << "Black";
    QTest::newRow("dark yellow") << QColor(Qt::darkYellow) << "Dark yellow";
    QTest::newRow("gray") << QColor(Qt::gray) << "Gray";
    QTest::newRow("light gray") << QColor(Qt::lightGray) << "Light gray";
    QTest::newRow("red by value") << QColor(255, 0, 0) << "Red";
    QTest::newRow("dark red by value") << QColor(128, 0, 0) << "Dark red";
    // A name needs an exact match: a red of 254 instead of 255 is already custom.
    QTest::newRow("almost red") << QColor(254, 0, 0) << "Custom";
    // Transparent has the red, green and blue of black but an alpha of 0, so alpha has to take
    // part in the comparison.
    QTest::newRow("transparent") << QColor(Qt::transparent) << "Custom";
}

void TestDisplayHelpers::colourName()
{
    QFETCH(QColor, colour);
    QFETCH(QString, name);
    QCOMPARE(::colourName(colour), name);
}

void TestDisplayHelpers::hasAncestorClass_data()
{
    QTest::addColumn<QByteArray>("className");
    QTest::addColumn<bool>("found");
    QTest::newRow("itself") << QByteArray("QLabel") << true;
    // Class names are compared without regard to case, but as a whole: "QLab" does not find a
    // QLabel.
    QTest::newRow("parent, other case") << QByteArray("qframe") << true;
    QTest::newRow("grandparent") << QByteArray("QWIDGET") << true;
    QTest::newRow("absent") << QByteArray("QTreeView") << false;
    QTest::newRow("prefix only") << QByteArray("QLab") << false;
}

void TestDisplayHelpers::hasAncestorClass()
{
    QFETCH(QByteArray, className);
    QFETCH(bool, found);
    QWidget top;
    auto *frame = new QFrame(&top);
    auto *label = new QLabel(frame);
    QCOMPARE(::hasAncestorClass(label, className.constData()), found);
    // A null widget is allowed and gives false.
    QVERIFY(!::hasAncestorClass(nullptr, "QLabel"));
}

void TestDisplayHelpers::isOnScreen_data()
{
    QTest::addColumn<QRect>("rect");
    QTest::addColumn<bool>("onScreen");
    // The virtual geometry spans all screens of the desktop, so the rows hold with several
    // monitors and with an origin other than 0,0.
    const QRect desktop = QGuiApplication::primaryScreen()->virtualGeometry();
    QTest::newRow("inside") << QRect(desktop.topLeft() + QPoint(10, 10), QSize(100, 100)) << true;
    QTest::newRow("width 0 inside") << QRect(desktop.topLeft() + QPoint(10, 10), QSize(0, 100)) << false;
    QTest::newRow("height 0 inside") << QRect(desktop.topLeft() + QPoint(10, 10), QSize(100, 0)) << false;
    // Starts five columns before the last one, so six of its 100 columns are visible, which is
    // enough.
    QTest::newRow("overlapping the edge") << QRect(desktop.right() - 5, desktop.top(), 100, 100) << true;
    QTest::newRow("far right") << QRect(desktop.right() + 100, desktop.top(), 100, 100) << false;
    // Begins 300 above the top and is 100 high, so it ends well before the desktop begins.
    QTest::newRow("above") << QRect(desktop.left(), desktop.top() - 300, 100, 100) << false;
}

void TestDisplayHelpers::isOnScreen()
{
    QFETCH(QRect, rect);
    QFETCH(bool, onScreen);
    QCOMPARE(::isOnScreen(rect), onScreen);
}

// Widgets and screens need a full QApplication, which this macro creates.
QTEST_MAIN(TestDisplayHelpers)
#include "tst_displayhelpers.moc"
