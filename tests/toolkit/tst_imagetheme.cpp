/*
 * Checks the image code against the icon theme installed on the desktop, so the outcome depends on
 * the machine: the setup fails without a full theme, and the symbolic icon test skips itself if
 * the theme does not suit it. The slots compare what a name gives with the theme's own icon, with
 * a file that should win over it, and with a greyed copy. Two of them change the application's
 * palette, which all slots share, and put it back before they check results. One slot draws sheets
 * for people to look at and runs on request.
 */
#include "toolkit/images.h"
#include "toolkit/platform/registry.h"

#include "testenvironment.h"

#include <QDir>
#include <QPainter>
#include <QtTest>

namespace {

// Returns at the first pixel with some opacity. A null pixmap has no rows, so it counts as blank.
bool hasDrawnPixels(const QPixmap &pixmap)
{
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0)
                return true;
    return false;
}

} // namespace

// Runs with the desktop's installed icon theme and no icons directory: what a user of a
// fresh installation sees.
class TestImageTheme : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void everyImageNameHasAPicture_data();
    void everyImageNameHasAPicture();
    void themeIconIsUsed_data();
    void themeIconIsUsed();
    void fileWinsOverTheme();
    void greyedCopyOfThemeIcon();
    void unknownNameStaysNull();
    void symbolicIconsTakeTheTextColour_data();
    void symbolicIconsTakeTheTextColour();
    void contactSheet();

private:
    std::unique_ptr<TestEnvironment> env;
};

void TestImageTheme::initTestCase()
{
    env = std::make_unique<TestEnvironment>();
    const QString install = env->root() + QStringLiteral("/install");
    QVERIFY(QDir().mkpath(install + QStringLiteral("/icons")));
    // Has to be stored before initImages, so that lookups find this icons directory.
    QVERIFY(setRegistryString(RegistryRoot::LocalMachine, QString::fromLatin1(programRegistryKey),
                              QStringLiteral("InstallDir"), install));
    // The contact sheet shows what a user sees, without the test's own file.
    if (qEnvironmentVariableIsEmpty("SORVELLE_SCREENSHOT_DIR")) {
        // Plain red, so that a lookup which took this file can be told from the theme's icon by
        // one pixel.
        QImage red(18, 18, QImage::Format_ARGB32);
        red.fill(QColor(255, 0, 0));
        QVERIFY(red.save(install + QStringLiteral("/icons/replymail.png")));
    }
    QVERIFY(initImages());
    // "hicolor" is the fallback theme, which need not hold the usual icons. A failure here in the
    // setup stops the other slots from running.
    QVERIFY2(!QIcon::themeName().isEmpty() && QIcon::themeName() != QLatin1String("hicolor"),
             "no full icon theme is installed");
}

void TestImageTheme::everyImageNameHasAPicture_data()
{
    QTest::addColumn<QString>("name");
    const QStringList names = imageNames();
    // An empty list would create no rows and leave the test with nothing to check.
    QVERIFY(!names.isEmpty());
    for (const QString &name : names)
        QTest::newRow(qPrintable(name)) << name;
}

void TestImageTheme::everyImageNameHasAPicture()
{
    QFETCH(QString, name);
    QVERIFY(!getIcon(name).isNull());
    for (const QSize size : {QSize(16, 16), QSize(18, 18), QSize(32, 32)}) {
        const QPixmap *pixmap = getPixmap(name, size);
        QVERIFY(pixmap && !pixmap->isNull());
        // Compares the size after dividing by the device pixel ratio: on a screen with ratio 2, a
        // pixmap of 32 by 32 real pixels counts as 16 by 16.
        QCOMPARE(pixmap->deviceIndependentSize().toSize(), size);
        QVERIFY2(hasDrawnPixels(*pixmap), qPrintable(QStringLiteral("blank at %1").arg(size.width())));
    }
}

void TestImageTheme::themeIconIsUsed_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("iconName");
    QTest::newRow("forward") << "forward" << "mail-forward";
    QTest::newRow("replyall") << "replyall" << "mail-reply-all";
    QTest::newRow("folder") << "folder" << "folder";
    QTest::newRow("offline indicator") << "offline" << "network-offline";
    QTest::newRow("unread tray icon") << "unread" << "mail-unread";
}

void TestImageTheme::themeIconIsUsed()
{
    QFETCH(QString, name);
    QFETCH(QString, iconName);
    // Fetched straight from the theme and checked first, because two null icons would compare
    // equal below and prove nothing.
    const QIcon theme = QIcon::fromTheme(iconName);
    QVERIFY(!theme.isNull());
    QCOMPARE(getIcon(name).pixmap(QSize(24, 24)).toImage(), theme.pixmap(QSize(24, 24)).toImage());
}

void TestImageTheme::fileWinsOverTheme()
{
    // The theme has mail-reply-sender; the installation's own file still comes first.
    QVERIFY(QIcon::hasThemeIcon(QStringLiteral("mail-reply-sender")));
    // Two names that share the one replymail file.
    for (const char *name : {"reply", "dosend"}) {
        const QImage shown = getPixmap(QLatin1String(name), QSize(18, 18))->toImage();
        QCOMPARE(shown.pixelColor(9, 9), QColor(255, 0, 0));
    }
}

void TestImageTheme::greyedCopyOfThemeIcon()
{
    QPixmap *greyed = builtinPixmap(QStringLiteral("fadefolder"));
    QVERIFY(greyed);
    // copy() makes a separate pixmap, so greying it leaves alone the one behind the returned
    // pointer, which later lookups may get again.
    QPixmap expected = getPixmap(QStringLiteral("folder"), QSize(18, 18))->copy();
    greyPixmap(expected);
    QCOMPARE(greyed->toImage(), expected.toImage());
    QVERIFY(!getIcon(QStringLiteral("fadefolder")).isNull());
}

void TestImageTheme::unknownNameStaysNull()
{
    QVERIFY(getIcon(QStringLiteral("never-registered")).isNull());
    QVERIFY(getPixmap(QStringLiteral("never-registered"), QSize(18, 18))->isNull());
}

void TestImageTheme::symbolicIconsTakeTheTextColour_data()
{
    QTest::addColumn<QColor>("windowText");
    QTest::addColumn<QColor>("disabledText");
    QTest::addColumn<int>("mode");
    QTest::newRow("dark palette") << QColor(240, 240, 240) << QColor(127, 127, 127) << int(QIcon::Normal);
    QTest::newRow("light palette") << QColor(20, 20, 20) << QColor(190, 190, 190) << int(QIcon::Normal);
    // The disabled colour differs from the normal one, so an icon that ignores the mode fails this
    // row.
    QTest::newRow("dark palette, disabled") << QColor(240, 240, 240) << QColor(127, 127, 127)
                                            << int(QIcon::Disabled);
}

// The theme has only a symbolic "view-list", one dark shape meant to be painted in the text
// colour: it takes the palette's, so it shows on a dark palette as on a light one.
void TestImageTheme::symbolicIconsTakeTheTextColour()
{
    QFETCH(QColor, windowText);
    QFETCH(QColor, disabledText);
    QFETCH(int, mode);
    if (QIcon::hasThemeIcon(QStringLiteral("view-list"))
        || !QIcon::hasThemeIcon(QStringLiteral("view-list-symbolic")))
        QSKIP("the icon theme has a full-colour view-list");
    // Kept so that the application's palette can be restored.
    const QPalette before = QGuiApplication::palette();
    QPalette palette = before;
    // Without a group this sets the colour for all groups, the disabled one too, so the disabled
    // colour has to be set after it.
    palette.setColor(QPalette::WindowText, windowText);
    palette.setColor(QPalette::Disabled, QPalette::WindowText, disabledText);
    QGuiApplication::setPalette(palette);
    // The icon must be drawn while the test palette is in force, as its colour is taken from
    // there.
    const QImage drawn =
        getIcon(QStringLiteral("unreadallgroups")).pixmap(QSize(24, 24), QIcon::Mode(mode)).toImage();
    // Restored before the comparisons, since a failing QCOMPARE returns at once and would leave
    // the test palette to later slots.
    QGuiApplication::setPalette(before);
    const QColor expected = mode == QIcon::Disabled ? disabledText : windowText;
    int shape = 0;
    for (int y = 0; y < drawn.height(); ++y) {
        for (int x = 0; x < drawn.width(); ++x) {
            const QColor pixel = drawn.pixelColor(x, y);
            // Skips the background and the blended edges, whose stored colour may be off by
            // rounding.
            if (pixel.alpha() < 255)
                continue;
            ++shape;
            QCOMPARE(pixel.rgb(), expected.rgb());
        }
    }
    // Guards against a blank icon, for which the loop above would compare nothing and still pass.
    QVERIFY(shape > 20);
}

// With SORVELLE_SCREENSHOT_DIR set (scripts/screenshots.sh) every image name is drawn at 18
// and 32 pixels with its name, into pictures.png there, and again on a dark palette's window
// colour with that palette in force, into pictures-dark.png.
void TestImageTheme::contactSheet()
{
    const QString directory = qEnvironmentVariable("SORVELLE_SCREENSHOT_DIR");
    if (directory.isEmpty())
        QSKIP("screenshots are taken by scripts/screenshots.sh");
    const QStringList names = imageNames();
    const QPalette before = QGuiApplication::palette();
    // The light sheet uses the desktop's palette as it is; just the dark one overrides colours.
    for (const bool dark : {false, true}) {
        QPalette palette = before;
        if (dark) {
            palette.setColor(QPalette::Window, QColor(53, 53, 53));
            palette.setColor(QPalette::WindowText, QColor(230, 230, 230));
        }
        QGuiApplication::setPalette(palette);
        const int columns = 6;
        const QSize cell(210, 40);
        // The row count is rounded up: 13 names in 6 columns give (13 + 5) / 6 = 3 rows. A new
        // QImage holds undefined pixels, hence the fill below.
        QImage sheet(cell.width() * columns, cell.height() * int((names.size() + columns - 1) / columns),
                     QImage::Format_ARGB32);
        sheet.fill(dark ? palette.color(QPalette::Window) : QColor(Qt::white));
        QPainter painter(&sheet);
        painter.setPen(dark ? palette.color(QPalette::WindowText) : QColor(Qt::black));
        for (qsizetype i = 0; i < names.size(); ++i) {
            // Fills the sheet row by row: index 7 lands in column 1 of row 1, at (210, 40).
            const QPoint origin(int(i % columns) * cell.width(), int(i / columns) * cell.height());
            // Looked up inside the loop, after the palette is set, so that symbolic icons take
            // this sheet's text colour.
            const QIcon icon = getIcon(names.at(i));
            // The offsets centre both sizes in the 40-pixel cell: 11 + 18 + 11 and 4 + 32 + 4.
            // Across, 4 pixels separate the small icon, the large one at 26 and the name at 62.
            painter.drawPixmap(origin + QPoint(4, 11), icon.pixmap(QSize(18, 18)));
            painter.drawPixmap(origin + QPoint(26, 4), icon.pixmap(QSize(32, 32)));
            painter.drawText(QRect(origin + QPoint(62, 0), QSize(cell.width() - 62, cell.height())),
                             Qt::AlignVCenter, names.at(i));
        }
        // The painter has to let go of the image before it is saved.
        painter.end();
        // Put back before the QVERIFY, which returns early if the sheet cannot be written.
        QGuiApplication::setPalette(before);
        QVERIFY(sheet.save(directory + (dark ? QStringLiteral("/pictures-dark.png") : QStringLiteral("/pictures.png"))));
    }
}

QTEST_MAIN(TestImageTheme)
#include "tst_imagetheme.moc"
