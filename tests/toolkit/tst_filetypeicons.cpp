/*
 * Checks that file names lead to icons of the installed theme and that one pixmap can be painted
 * over another. Slots ending in _data fill a table, and Qt Test runs the slot of the same name
 * once per row, with QFETCH reading the columns by their names. Pixmaps need a GUI application, so
 * QTEST_MAIN creates one, and the theme checks need an icon theme on the machine.
 */
#include "toolkit/platform/filetypeicons.h"

#include <QImage>
#include <QMimeDatabase>
#include <QPainter>
#include <QTest>

class FileTypeIconsTest : public QObject
{
    Q_OBJECT

private slots:
    void iconsAreNeverEmpty_data();
    void iconsAreNeverEmpty();
    void typesShowTheirThemeIcon_data();
    void typesShowTheirThemeIcon();
    void overlayPaintsTopLeft();
    void overlayLeavesBaseAlone();
};

void FileTypeIconsTest::iconsAreNeverEmpty_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::newRow("known type") << "letter.pdf";
    QTest::newRow("unknown extension") << "data.zqxjkv";
    QTest::newRow("no extension") << "README";
    QTest::newRow("empty name") << "";
    // The directory is missing on purpose: the icon has to come from the name alone.
    QTest::newRow("file need not exist") << "/nonexistent/dir/picture.png";
}

void FileTypeIconsTest::iconsAreNeverEmpty()
{
    QFETCH(QString, fileName);
    QVERIFY(!fileTypeIcon(fileName).isNull());
    const QPixmap pixmap = fileTypePixmap(fileName);
    QVERIFY(!pixmap.isNull());
    QCOMPARE(pixmap.size(), QSize(32, 32));
}

void FileTypeIconsTest::typesShowTheirThemeIcon_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("mimeType");
    QTest::newRow("pdf") << "report.pdf" << "application/pdf";
    QTest::newRow("png") << "photo.png" << "image/png";
    QTest::newRow("txt") << "notes.txt" << "text/plain";
    QTest::newRow("unknown extension") << "data.zqxjkv" << "application/octet-stream";
}

void FileTypeIconsTest::typesShowTheirThemeIcon()
{
    QFETCH(QString, fileName);
    QFETCH(QString, mimeType);
    const QMimeType type = QMimeDatabase().mimeTypeForName(mimeType);
    const QIcon icon = fileTypeIcon(fileName);
    // The installed theme's picture of the type itself or of its kind, not a stand-in.
    const QStringList expected{type.iconName(), type.genericIconName(), QStringLiteral("text-x-generic")};
    QVERIFY2(expected.contains(icon.name()), qPrintable(icon.name()));
    QVERIFY(QIcon::hasThemeIcon(icon.name()));
    // Unknown data may end up with the plain text icon, so its row is left out. For the others
    // that icon is right for text/plain and wrong otherwise: "report.pdf" showing text-x-generic
    // compares true with false and fails.
    if (mimeType != QLatin1String("application/octet-stream"))
        QCOMPARE(icon.name() == QLatin1String("text-x-generic"), mimeType == QLatin1String("text/plain"));
}

void FileTypeIconsTest::overlayPaintsTopLeft()
{
    QPixmap base(8, 8);
    base.fill(Qt::red);
    // Covers x 0 to 2 and y 0 to 1, so (2, 1) is the last blue pixel and (3, 0) and (0, 2) are the
    // first red ones.
    QPixmap overlay(3, 2);
    overlay.fill(Qt::blue);
    const QImage result = overlayPixmap(base, overlay).toImage();
    QCOMPARE(result.size(), QSize(8, 8));
    QCOMPARE(result.pixelColor(0, 0), QColor(Qt::blue));
    QCOMPARE(result.pixelColor(2, 1), QColor(Qt::blue));
    QCOMPARE(result.pixelColor(3, 0), QColor(Qt::red));
    QCOMPARE(result.pixelColor(0, 2), QColor(Qt::red));
    QCOMPARE(result.pixelColor(7, 7), QColor(Qt::red));
}

void FileTypeIconsTest::overlayLeavesBaseAlone()
{
    QPixmap base(4, 4);
    base.fill(Qt::red);
    QPixmap overlay(4, 4);
    // A new QPixmap has undefined contents, so it is cleared before one pixel is painted.
    overlay.fill(Qt::transparent);
    {
        // The block ends the painter before the overlay is read as a source.
        QPainter painter(&overlay);
        painter.fillRect(0, 0, 1, 1, Qt::green);
    }
    const QPixmap result = overlayPixmap(base, overlay);
    QCOMPARE(base.toImage().pixelColor(0, 0), QColor(Qt::red));
    QCOMPARE(result.toImage().pixelColor(0, 0), QColor(Qt::green));
    // Transparent parts of the overlay show the base.
    QCOMPARE(result.toImage().pixelColor(1, 1), QColor(Qt::red));
    // Without a base there is nothing to paint on, and the result stays null even though the
    // overlay is valid.
    QVERIFY(overlayPixmap(QPixmap(), overlay).isNull());
}

QTEST_MAIN(FileTypeIconsTest)
#include "tst_filetypeicons.moc"
