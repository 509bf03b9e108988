// An HTML message that sets no colours of its own, drawn offscreen in the text pane under a
// dark desktop palette and under white-on-black reading colours: its heading, paragraph and
// table cell are drawn in the reading text colour on the reading background, never in the
// same colour as the page. With SORVELLE_SCREENSHOT_DIR set (under Xvfb) each case is saved.
#include "../store/groupfixture.h"
#include "messagerecorder.h"
#include "testenvironment.h"
#include "viewertestrun.h"

#include "store/group.h"
#include "store/grouptypes.h"
#include "toolkit/settings/config.h"
#include "viewer/messageviewer.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QImage>
#include <QPalette>
#include <QScrollBar>
#include <QStyleFactory>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

#include <memory>

namespace {

// The heading, the paragraph and the two cells give the four non-empty text blocks that the test
// counts at its end, so a change to this body has to be matched there.
const QByteArray plainHtml =
    "From: a@example.org\nSubject: Colours\nMIME-Version: 1.0\nContent-Type: text/html\n\n"
    "<html><body><h1>Heading</h1><p>A paragraph of text that sets no colour.</p>"
    "<table border=\"1\"><tr><td>Cell one</td><td>Cell two</td></tr></table></body></html>\n";

// Fusion's colours as dark desktops set them.
QPalette darkPalette()
{
    QPalette p;
    const QColor window(53, 53, 53);
    const QColor base(35, 35, 35);
    const QColor text(230, 230, 230);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, window);
    p.setColor(QPalette::ToolTipBase, base);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, window);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, Qt::red);
    p.setColor(QPalette::Link, QColor(42, 130, 218));
    p.setColor(QPalette::Highlight, QColor(42, 130, 218));
    p.setColor(QPalette::HighlightedText, Qt::black);
    // These two calls touch the Disabled group alone and have to follow the ones above: setColor()
    // without a group sets the role in every group and would overwrite the grey.
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(127, 127, 127));
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(127, 127, 127));
    return p;
}

// Adds up the differences of the three channels and ignores alpha, so the result runs from 0 to
// 765. Black against white gives 765; the dark palette's text (230, 230, 230) against white gives
// 75.
int distance(QRgb a, QRgb b)
{
    return qAbs(qRed(a) - qRed(b)) + qAbs(qGreen(a) - qGreen(b)) + qAbs(qBlue(a) - qBlue(b));
}

} // namespace

class TestViewerPalette : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void htmlFollowsTheReadingColours_data();
    void htmlFollowsTheReadingColours();

private:
    std::unique_ptr<TestEnvironment> environment;
    std::unique_ptr<MessageRecorder> recorder;
    Group *folder = nullptr;
    // Taken once Fusion is in place and put back by cleanup(), so that a dark row does not colour
    // the light row after it.
    QPalette desktopPalette;
};

void TestViewerPalette::initTestCase()
{
    startViewerTestRun(environment, recorder);
    // The style comes before the palette is read, because setStyle() can change the application's
    // palette. Naming one style also keeps the drawing independent of the platform's default.
    // QApplication takes ownership of the style object.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    desktopPalette = QApplication::palette();
}

void TestViewerPalette::init()
{
    groupfixture::resetStore();
    Config::resetToDefaults();
    folder = new Group(QStringLiteral("Folder"), GroupType::Folder);
}

void TestViewerPalette::cleanup()
{
    // Qt Test runs cleanup() after a failed row too, so the palette is restored even when a
    // QVERIFY returned early.
    QApplication::setPalette(desktopPalette);
    groupfixture::resetStore();
}

void TestViewerPalette::htmlFollowsTheReadingColours_data()
{
    QTest::addColumn<bool>("dark");  // the desktop's palette
    QTest::addColumn<int>("background"); // "ReadColourBG"
    QTest::addColumn<int>("foreground"); // "ReadColourFG"
    QTest::addColumn<QString>("screenshot");
    QTest::newRow("dark palette, default reading colours")
        << true << 0xffffff << 0x000000 << "viewer-dark-palette.png";
    // Colours are plain 0xRRGGBB integers, as the configuration stores them: 16777215 is 0xffffff,
    // white, and 0 is black.
    QTest::newRow("light palette, white on black") << false << 0 << 16777215 << "viewer-white-on-black.png";
    QTest::newRow("dark palette, white on black") << true << 0 << 16777215 << "viewer-dark-white-on-black.png";
    QTest::newRow("light palette, default reading colours")
        << false << 0xffffff << 0x000000 << "viewer-light-palette.png";
}

void TestViewerPalette::htmlFollowsTheReadingColours()
{
    QFETCH(bool, dark);
    QFETCH(int, background);
    QFETCH(int, foreground);
    QFETCH(QString, screenshot);
    // Palette and reading colours are both set before the viewer is built, so it starts out with
    // them and no later change of palette is involved.
    if (dark)
        QApplication::setPalette(darkPalette());
    Config::setInt(ConfigKey::ReadColourBG, background);
    Config::setInt(ConfigKey::ReadColourFG, foreground);
    Message message(plainHtml);
    const int number = folder->storeMessage(message, 0);
    folder->open(nullptr, ListDisplayMode::EveryMessage);

    MessageViewer viewer(nullptr, true, nullptr);
    viewer.resize(520, 360);
    viewer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&viewer));
    QVERIFY(viewer.openMessage(folder, number, false, nullptr, false, true, false));
    // Runs the event loop a little longer, so that layout and repainting caused by opening the
    // message can settle before the picture is taken.
    QTest::qWait(50);
    QVERIFY(viewer.browser->isHtml);

    // Grabbing the viewport leaves out the frame and the scroll bars, so that the picture's origin
    // is the top left corner of the visible document.
    QWidget *page = viewer.browser->viewport();
    const QImage drawn = page->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QString directory = qEnvironmentVariable("SORVELLE_SCREENSHOT_DIR");
    if (!directory.isEmpty())
        QVERIFY(viewer.grab().save(directory + QLatin1Char('/') + screenshot));
    // The configured value has no alpha, so an opaque one is added: 0xffffff becomes 0xffffffff,
    // the form that QImage::pixel() returns for an RGB32 image.
    const QRgb bg = QRgb(0xff000000u | quint32(background));
    const QRgb fg = QRgb(0xff000000u | quint32(foreground));
    // The page is the reading background.
    QCOMPARE(drawn.pixel(drawn.width() - 30, drawn.height() - 5) & 0xffffff, bg & 0xffffff);

    // Every block of text (the heading, the paragraph, each cell) is drawn in the reading
    // text colour: it has pixels close to it, and none of it is lost in the page.
    QTextDocument *document = viewer.browser->document();
    // The layout counts in logical pixels and the picture in device pixels; this ratio converts
    // between them.
    const qreal dpr = drawn.devicePixelRatio();
    const int scrolled = viewer.browser->verticalScrollBar()->value();
    int blocks = 0;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        // Blocks without text, such as those Qt keeps around a table, have no ink to measure and
        // are left out of the count.
        if (block.text().trimmed().isEmpty())
            continue;
        ++blocks;
        // toAlignedRect() rounds outwards, so glyph edges at fractional positions stay inside the
        // area.
        QRect area = document->documentLayout()->blockBoundingRect(block).toAlignedRect();
        area.translate(0, -scrolled);
        // With a ratio of 2, a block at (10, 20) of 100 by 15 becomes (20, 40) of 200 by 30. The
        // intersection keeps the loops below within the picture; a block scrolled out of view ends
        // up empty and fails the next check, so the whole message has to fit in the window.
        area = QRect(area.topLeft() * dpr, area.size() * dpr).intersected(drawn.rect());
        QVERIFY2(!area.isEmpty(), qPrintable(block.text()));
        int inkPixels = 0;
        int nearText = 0;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                const QRgb pixel = drawn.pixel(x, y);
                // Ink is whatever stands out from the page. The dark palette's light text on a
                // white page would be 75 away, below the limit, and so count as lost.
                if (distance(pixel, bg) > 200)
                    ++inkPixels;
                // Stricter than ink, because smoothed glyph edges lie between the two colours:
                // with black text a grey of 15 is 45 away and counts, while a grey of 25 is 75
                // away and does not.
                if (distance(pixel, fg) < 60)
                    ++nearText;
            }
        }
        QVERIFY2(inkPixels > 10, qPrintable(QStringLiteral("'%1' is lost in the page").arg(block.text())));
        QVERIFY2(nearText > 5, qPrintable(QStringLiteral("'%1' is not in the reading colour").arg(block.text())));
    }
    // Keeps the loop from passing on an empty or half-imported document, where it would have
    // checked too few blocks or none.
    QCOMPARE(blocks, 4);
}

// The Q_OBJECT class is defined in this source file, so moc's output has to be included below it.
QTEST_MAIN(TestViewerPalette)
#include "tst_viewerpalette.moc"
