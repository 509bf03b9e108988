/*
 * Checks the image code with nothing but the pictures compiled into the program, so names that
 * depend on a theme or a file must come back empty. It also covers the reuse of pixmaps by name
 * and size, and the arithmetic that turns colours grey. The setup must run before any lookup,
 * since it hides the desktop's themes and starts the image code; the grey tests work on images
 * they build themselves.
 */
#include "toolkit/images.h"

#include "scriptedprompts.h"
#include "testenvironment.h"

#include <QFile>
#include <QtTest>

// Runs without an icons directory and without an icon theme: only the compiled-in
// pictures exist.
class TestImages : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void builtinPictures_data();
    void builtinPictures();
    void namesWithoutFiles();
    void samePointerTwice();
    void greyPixels_data();
    void greyPixels();

private:
    std::unique_ptr<TestEnvironment> env;
    std::unique_ptr<ScriptedPrompts> prompts;
};

void TestImages::initTestCase()
{
    // Must exist before the next step, which builds a path from its root.
    env = std::make_unique<TestEnvironment>();
    // No desktop data directories, so no icon theme: only files and compiled-in pictures.
    qputenv("XDG_DATA_DIRS", QFile::encodeName(env->root() + QStringLiteral("/no-data-dirs")));
    prompts = std::make_unique<ScriptedPrompts>();
    QVERIFY(initImages());
}

void TestImages::builtinPictures_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("size");
    QTest::newRow("bigorvane") << "bigorvane" << QSize(34, 34);
    QTest::newRow("biglogo") << "biglogo" << QSize(65, 65);
    QTest::newRow("orvaneicon") << "orvaneicon" << QSize(18, 18);
    QTest::newRow("iconkey") << "iconkey" << QSize(18, 18);
    QTest::newRow("locked") << "locked" << QSize(18, 18);
    QTest::newRow("lockedc") << "lockedc" << QSize(18, 18);
    QTest::newRow("slash") << "slash" << QSize(16, 18);
}

void TestImages::builtinPictures()
{
    QFETCH(QString, name);
    QFETCH(QSize, size);
    QPixmap *picture = builtinPixmap(name);
    QVERIFY(picture);
    QCOMPARE(picture->size(), size);
    // Something is drawn: not every pixel is transparent.
    const QImage image = picture->toImage();
    // Both loops test this flag, so the scan stops at the first pixel that is not fully
    // transparent.
    bool drawn = false;
    for (int y = 0; y < image.height() && !drawn; ++y)
        for (int x = 0; x < image.width() && !drawn; ++x)
            drawn = qAlpha(image.pixel(x, y)) > 0;
    QVERIFY(drawn);
    QVERIFY(!getIcon(name).isNull());
}

void TestImages::namesWithoutFiles()
{
    QVERIFY(getIcon(QStringLiteral("reply")).isNull());
    QVERIFY(getIcon(QStringLiteral("never-registered")).isNull());
    // Drawn for the program, so present without any theme; composites need their base.
    QVERIFY(!getIcon(QStringLiteral("pgpgreen")).isNull());
    QVERIFY(!getIcon(QStringLiteral("calendar7")).isNull());
    // A composite, null here because its base picture is absent.
    QVERIFY(getIcon(QStringLiteral("messagem")).isNull());
    QPixmap *reply = getPixmap(QStringLiteral("reply"), QSize(16, 16));
    // getPixmap gives a valid pointer to a null pixmap when there is no picture, whereas
    // builtinPixmap gives a null pointer; callers have to test the two differently.
    QVERIFY(reply);
    QVERIFY(reply->isNull());
    // A greyed copy needs its source picture.
    QCOMPARE(builtinPixmap(QStringLiteral("fadefolder")), nullptr);
    QVERIFY(getIcon(QStringLiteral("fadefolder")).isNull());
    QCOMPARE(getPixmap(QStringLiteral("orvaneicon"), QSize(18, 18))->size(), QSize(18, 18));
}

void TestImages::samePointerTwice()
{
    QPixmap *first = getPixmap(QStringLiteral("orvaneicon"), QSize(16, 16));
    // 16 by 32 and 32 by 16 have the same area and share a side with the square one, so a cache
    // keyed on less than both width and height would mix them up.
    QPixmap *other = getPixmap(QStringLiteral("orvaneicon"), QSize(16, 32));
    QPixmap *wider = getPixmap(QStringLiteral("orvaneicon"), QSize(32, 16));
    QCOMPARE(getPixmap(QStringLiteral("orvaneicon"), QSize(16, 16)), first);
    QVERIFY(other != first && wider != first && wider != other);
    QCOMPARE(getPixmap(QStringLiteral("orvaneicon"), QSize(32, 16)), wider);
}

void TestImages::greyPixels_data()
{
    QTest::addColumn<QRgb>("pixel");
    QTest::addColumn<QRgb>("grey");
    // Alpha is kept and the colour becomes 11 * 255 / 32 = 87, the result of Qt's qGray.
    QTest::newRow("red, half transparent") << qRgba(255, 0, 0, 128) << qRgba(87, 87, 87, 128);
    QTest::newRow("green") << qRgba(0, 255, 0, 255) << qRgba(127, 127, 127, 255);
    QTest::newRow("blue") << qRgba(0, 0, 255, 255) << qRgba(39, 39, 39, 255);
    QTest::newRow("white") << qRgba(255, 255, 255, 255) << qRgba(255, 255, 255, 255);
    QTest::newRow("black") << qRgba(0, 0, 0, 255) << qRgba(0, 0, 0, 255);
    QTest::newRow("transparent") << qRgba(0, 0, 0, 0) << qRgba(0, 0, 0, 0);
    // (110 + 320 + 150) / 32 is 18.125, cut to 18.
    QTest::newRow("rounding down") << qRgba(10, 20, 30, 255) << qRgba(18, 18, 18, 255);
}

void TestImages::greyPixels()
{
    QFETCH(QRgb, pixel);
    QFETCH(QRgb, grey);
    QImage image(2, 1, QImage::Format_ARGB32);
    image.setPixel(0, 0, pixel);
    image.setPixel(1, 0, pixel);
    // Works in place, and the format must not change.
    greyImage(image);
    QCOMPARE(image.format(), QImage::Format_ARGB32);
    QCOMPARE(image.pixel(0, 0), grey);

    // Limited to opaque pixels: a pixmap may store colours premultiplied by alpha, and the
    // rounding would spoil an exact comparison.
    if (qAlpha(pixel) == 255) {
        // A new image is needed because the first one is already grey, and would pass even if
        // greyPixmap did nothing.
        QImage fresh(1, 1, QImage::Format_ARGB32);
        fresh.setPixel(0, 0, pixel);
        QPixmap pixmap = QPixmap::fromImage(fresh);
        greyPixmap(pixmap);
        QCOMPARE(pixmap.toImage().convertToFormat(QImage::Format_ARGB32).pixel(0, 0), grey);
    }
}

QTEST_MAIN(TestImages)
#include "tst_images.moc"
