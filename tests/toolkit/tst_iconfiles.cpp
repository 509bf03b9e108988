/*
 * Checks which picture a name ends up with when the installation has an icons directory: a file
 * there, a greyed copy of one, or a compiled-in picture. The setup fills that directory with
 * one-colour files and then starts the image code, so the centre pixel of a result tells which
 * file it came from. The slots share the directory and run in the order declared; the last one
 * adds a file to it.
 */
#include "toolkit/images.h"
#include "toolkit/platform/registry.h"

#include "scriptedprompts.h"
#include "testenvironment.h"

#include <QDir>
#include <QFile>
#include <QtTest>

// Runs with an icons directory in the installation directory and no icon theme; the directory is worked out
// once per run, so it is set up before the first lookup.
class TestIconFiles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void fileWinsOverAlias_data();
    void fileWinsOverAlias();
    void svgOnlyIcon_data();
    void svgOnlyIcon();
    void greyedFromFile();
    void greyedNameWithOwnFile();
    void builtinReplacedByFile();
    void brokenFilesAreSkipped();
    void fileAddedDuringRun();

private:
    void writePng(const QString &base, QColor colour, QSize size = QSize(18, 18));
    void writeSvg(const QString &base, const QByteArray &fill);
    // Reads the middle pixel, (9, 9) for an 18 by 18 picture, which keeps clear of edges blended
    // by scaling. The pixmap must not be null.
    static QRgb centre(const QPixmap &pixmap)
    {
        const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
        return image.pixel(image.width() / 2, image.height() / 2);
    }

    // Declared before the prompts, so it is destroyed after them.
    std::unique_ptr<TestEnvironment> env;
    std::unique_ptr<ScriptedPrompts> prompts;
    // Has no trailing slash, so the writers add one; it must be set before either of them is
    // called.
    QString icons;
};

// A failed QVERIFY in here marks the test as failed but returns from this helper alone; the caller
// carries on.
void TestIconFiles::writePng(const QString &base, QColor colour, QSize size)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    QVERIFY(image.save(icons + QLatin1Char('/') + base + QStringLiteral(".png")));
}

void TestIconFiles::writeSvg(const QString &base, const QByteArray &fill)
{
    // The file is closed when this object goes out of scope, so the picture is complete on disk
    // once the helper returns.
    QFile file(icons + QLatin1Char('/') + base + QStringLiteral(".svg"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"16\" height=\"16\" viewBox=\"0 0 16 16\">"
               "<rect x=\"0\" y=\"0\" width=\"16\" height=\"16\" fill=\"" + fill + "\"/></svg>");
}

void TestIconFiles::initTestCase()
{
    env = std::make_unique<TestEnvironment>();
    // No desktop data directories, so no icon theme: only files and compiled-in pictures.
    qputenv("XDG_DATA_DIRS", QFile::encodeName(env->root() + QStringLiteral("/no-data-dirs")));
    prompts = std::make_unique<ScriptedPrompts>();
    const QString install = env->root() + QStringLiteral("/install");
    icons = install + QStringLiteral("/icons");
    QVERIFY(QDir().mkpath(icons));
    QVERIFY(setRegistryString(RegistryRoot::LocalMachine, QString::fromLatin1(programRegistryKey),
                              QStringLiteral("InstallDir"), install));

    writePng(QStringLiteral("replymail"), QColor(255, 0, 0));
    // The same base name gets a green PNG and a blue SVG, so the colour shows which format was
    // preferred.
    writePng(QStringLiteral("inbox"), QColor(0, 255, 0));
    writeSvg(QStringLiteral("inbox"), "#0000ff");
    writeSvg(QStringLiteral("thread"), "#0000ff");
    writePng(QStringLiteral("folder"), QColor(0, 0, 255));
    writePng(QStringLiteral("newspaper"), QColor(255, 255, 255));
    writePng(QStringLiteral("fadenewsgroup"), QColor(255, 0, 0));
    writePng(QStringLiteral("orvaneicon"), QColor(0, 255, 255));
    // An unreadable PNG beside a good SVG tests the step to the next format; "online" below has a
    // broken SVG and nothing to fall back on.
    QFile broken(icons + QStringLiteral("/offline.png"));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write("not a picture");
    broken.close();
    writeSvg(QStringLiteral("offline"), "#00ff00");
    QFile brokenSvg(icons + QStringLiteral("/online.svg"));
    QVERIFY(brokenSvg.open(QIODevice::WriteOnly));
    brokenSvg.write("<svg");
    brokenSvg.close();

    // Comes last, because the install directory and its files must be in place before the first
    // lookup.
    QVERIFY(initImages());
}

void TestIconFiles::fileWinsOverAlias_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRgb>("colour");
    QTest::newRow("reply shows replymail") << "reply" << qRgb(255, 0, 0);
    QTest::newRow("dosend shows replymail") << "dosend" << qRgb(255, 0, 0);
    QTest::newRow("file under its own base name") << "replymail" << qRgb(255, 0, 0);
    QTest::newRow("mbox: PNG before SVG") << "mbox" << qRgb(0, 255, 0);
}

void TestIconFiles::fileWinsOverAlias()
{
    QFETCH(QString, name);
    QFETCH(QRgb, colour);
    QVERIFY(!getIcon(name).isNull());
    QCOMPARE(centre(*getPixmap(name, QSize(16, 16))), colour);
}

void TestIconFiles::svgOnlyIcon_data()
{
    QTest::addColumn<int>("side");
    // The SVG declares 16 by 16, so the 32 row shows that it is drawn up to the size asked for.
    QTest::newRow("16") << 16;
    QTest::newRow("32") << 32;
}

void TestIconFiles::svgOnlyIcon()
{
    QFETCH(int, side);
    QVERIFY(!getIcon(QStringLiteral("threadmenu")).isNull());
    QPixmap *drawn = getPixmap(QStringLiteral("threadmenu"), QSize(side, side));
    QVERIFY(!drawn->isNull());
    QCOMPARE(drawn->size(), QSize(side, side));
    QCOMPARE(centre(*drawn), qRgb(0, 0, 255));
    // Compares pointers, not pixels: a second request for the same name and size must give the
    // same pixmap object.
    QCOMPARE(getPixmap(QStringLiteral("threadmenu"), QSize(side, side)), drawn);
}

void TestIconFiles::greyedFromFile()
{
    QPixmap *fade = builtinPixmap(QStringLiteral("fadefolder"));
    QVERIFY(fade);
    QCOMPARE(fade->size(), QSize(18, 18));
    // The source is blue, and the expected value agrees with Qt's qGray, (11r + 16g + 5b) / 32: 5
    // * 255 / 32 is 39 after rounding down.
    QCOMPARE(centre(*fade), qRgb(39, 39, 39));
    QCOMPARE(centre(*getPixmap(QStringLiteral("fadefolder"), QSize(18, 18))), qRgb(39, 39, 39));
    // Green gives 16 * 255 / 32 = 127, so the source was the green PNG, not the blue SVG, which
    // would give 39.
    QCOMPARE(centre(*builtinPixmap(QStringLiteral("fadembox"))), qRgb(127, 127, 127));
    QCOMPARE(builtinPixmap(QStringLiteral("noqueue")), nullptr);
}

void TestIconFiles::greyedNameWithOwnFile()
{
    QVERIFY(builtinPixmap(QStringLiteral("fadenewsgroup")));
    // White stays white when greyed, so this is the copy made from the white file. The red file of
    // its own would show red, or 87 if greyed; getPixmap below does prefer that file.
    QCOMPARE(centre(*builtinPixmap(QStringLiteral("fadenewsgroup"))), qRgb(255, 255, 255));
    QCOMPARE(centre(*getPixmap(QStringLiteral("fadenewsgroup"), QSize(18, 18))), qRgb(255, 0, 0));
}

void TestIconFiles::builtinReplacedByFile()
{
    QCOMPARE(centre(*getPixmap(QStringLiteral("orvaneicon"), QSize(18, 18))), qRgb(0, 255, 255));
    QVERIFY(builtinPixmap(QStringLiteral("orvaneicon")));
}

void TestIconFiles::brokenFilesAreSkipped()
{
    QCOMPARE(centre(*getPixmap(QStringLiteral("offline"), QSize(16, 16))), qRgb(0, 255, 0));
    QVERIFY(getIcon(QStringLiteral("online")).isNull());
}

void TestIconFiles::fileAddedDuringRun()
{
    // This first lookup matters: it shows that a miss is not remembered, since the same name
    // succeeds once the file exists.
    QVERIFY(getIcon(QStringLiteral("lowimportance")).isNull());
    writePng(QStringLiteral("lowimportance"), QColor(255, 0, 255));
    QVERIFY(!getIcon(QStringLiteral("lowimportance")).isNull());
}

QTEST_MAIN(TestIconFiles)
#include "tst_iconfiles.moc"
