/*
 * Prints a mail from the viewer to a PDF file and judges the result with poppler's command line
 * tools. printToPdf() stores and opens the mail and returns the path of the file; runTool() then
 * turns that file into text or into a picture of its first page. The text is searched for the
 * expected phrases, while the picture is searched for coloured pixels with colour printing on and
 * off. Settings that affect the printing have to be made before printToPdf() is called.
 */
#include "../store/groupfixture.h"
#include "messagerecorder.h"
#include "testenvironment.h"
#include "viewertestrun.h"

#include "store/group.h"
#include "store/grouptypes.h"
#include "toolkit/settings/config.h"
#include "toolkit/util/clock.h"
#include "viewer/messageviewer.h"

#include <QImage>
#include <QPrinter>
#include <QProcess>
#include <QTest>

#include <ctime>
#include <memory>

namespace {

// Ampersands and '>' signs are special in HTML, so escaping that went missing or was done twice
// would show in the printed text. The two quoted lines and the link give the colour test something
// to colour.
const QByteArray printedMail = "From: Jane Doe <jane@example.org>\n"
                               "To: me@example.net\n"
                               "Subject: Tea & cake\n"
                               "Date: Tue, 15 Dec 2026 10:00:00 +0000\n"
                               "\n"
                               "Dear all,\n"
                               "> the quoted line is coloured when colours are on\n"
                               ">> and so is this one, a level deeper\n"
                               "See http://a.example/?x=1&y=2 for the menu.\n";

// Runs a poppler tool; its standard output, or a failure with what it said.
QByteArray runTool(const QString &program, const QStringList &arguments, bool *ok)
{
    QProcess process;
    // A program that cannot be started, runs longer than 30 seconds, crashes or returns a non-zero
    // code is reported through ok in the same way.
    process.start(program, arguments);
    *ok = process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit
        && process.exitCode() == 0;
    if (!*ok)
        qWarning("%s: %s", qPrintable(program), process.readAllStandardError().constData());
    // Whatever was written comes back even after a failure, so callers look at ok before they use
    // it.
    return process.readAllStandardOutput();
}

// Pixels whose colour channels differ clearly: grey text and white paper have none.
int colouredPixels(const QImage &image)
{
    int coloured = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Spread between the strongest and the weakest channel: a grey of (90, 90, 90) gives
            // 0, pure blue 255. The limit of 60 passes over a faint tinge such as (200, 200, 230),
            // which gives 30.
            const int spread = qMax(c.red(), qMax(c.green(), c.blue()))
                - qMin(c.red(), qMin(c.green(), c.blue()));
            coloured += spread > 60 ? 1 : 0;
        }
    }
    return coloured;
}

} // namespace

class TestViewerPrint : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestEnvironment> environment;
    std::unique_ptr<MessageRecorder> recorder;
    Group *folder = nullptr;

    // The viewer is not shown, so printing has to work without a visible window. A failed print is
    // not reported here; callers notice it when the tool cannot read the file.
    QString printToPdf(const QString &name)
    {
        Message message(printedMail);
        const int number = folder->storeMessage(message, 0);
        MessageViewer viewer(nullptr, true, nullptr);
        viewer.openMessage(folder, number, false, nullptr, false, true, false);
        const QString path = environment->root() + u'/' + name;
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        viewer.printMessage(&printer);
        return path;
    }

private slots:
    void initTestCase()
    {
        startViewerTestRun(environment, recorder);
    }

    void init()
    {
        groupfixture::resetStore();
        Config::resetToDefaults();
        folder = new Group(QStringLiteral("Folder"), GroupType::Folder);
    }

    void cleanup() { groupfixture::resetStore(); }

    // The text a reader of the paper sees: the header table, the body and the link whole.
    void printedText()
    {
        // simplified() turns line breaks and runs of spaces into single spaces, so a phrase
        // wrapped on paper is still found. A link broken in its middle would not be, which is how
        // the test knows that it stayed whole.
        const QString path = printToPdf(QStringLiteral("text.pdf"));
        bool ok = false;
        const QString text =
            QString::fromUtf8(runTool(QStringLiteral("pdftotext"), {path, QStringLiteral("-")}, &ok))
                .simplified();
        // Comes before the search, so that a missing tool is not mistaken for missing text.
        QVERIFY(ok);
        for (const char *expected : {"From:", "Jane Doe", "Subject:", "Tea & cake", "Dear all,",
                                     "> the quoted line is coloured", "http://a.example/?x=1&y=2"}) {
            QVERIFY2(text.contains(QLatin1String(expected)),
                     qPrintable(QLatin1String(expected) + QLatin1String(" not in: ") + text));
        }
    }

    void colours_data()
    {
        QTest::addColumn<bool>("colouring");
        QTest::newRow("colours on") << true;
        QTest::newRow("colours off") << false;
    }

    void colours()
    {
        QFETCH(bool, colouring);
        // Set after init() has restored the defaults and before the mail is printed.
        Config::setBool(ConfigKey::PrintUseColouring, colouring);
        const QString path = printToPdf(QStringLiteral("colours.pdf"));
        const QString prefix = environment->root() + QStringLiteral("/page");
        bool ok = false;
        // Renders page 1 alone at 40 dots per inch, about 330 by 468 pixels for A4, which keeps
        // the pixel count quick. With -singlefile the output is the prefix plus ".png", without a
        // page number.
        runTool(QStringLiteral("pdftoppm"),
                {QStringLiteral("-r"), QStringLiteral("40"), QStringLiteral("-f"), QStringLiteral("1"),
                 QStringLiteral("-l"), QStringLiteral("1"), QStringLiteral("-singlefile"),
                 QStringLiteral("-png"), path, prefix},
                &ok);
        // Both rows write to the same picture, so a failed run has to stop here; otherwise the
        // page of the previous row would be read.
        QVERIFY(ok);
        const QImage page(prefix + QStringLiteral(".png"));
        // An unreadable picture has no pixels and would pass the row without colours, whose
        // expected count is 0.
        QVERIFY(!page.isNull());
        if (colouring)
            QVERIFY(colouredPixels(page) > 0);
        else
            QCOMPARE(colouredPixels(page), 0);
    }
};

QTEST_MAIN(TestViewerPrint)
#include "tst_viewerprint.moc"
