/*
 * Checks that a message imported into the text pane piece by piece still behaves as a whole.
 * Generated mails carry a marker word at their very end: while it is absent from the pane the
 * import is unfinished, and once it is there the last piece has arrived. One data-driven test
 * opens such a mail and at once searches, copies, prints or turns it, without returning to the
 * event loop first. The others let the event loop finish the import, edit the source, open another
 * message or delete the viewer while the import is still pending. The reduced import sizes have to
 * be set before the first viewer opens a message, and the print rows need the pdftotext tool.
 */
#include "../store/groupfixture.h"
#include "messagerecorder.h"
#include "testenvironment.h"
#include "viewertestrun.h"

#include "store/group.h"
#include "store/grouptypes.h"
#include "toolkit/settings/config.h"
#include "viewer/messageviewer.h"

#include <QApplication>
#include <QClipboard>
#include <QPrinter>
#include <QProcess>
#include <QTest>

#include <memory>

namespace {

// An HTML message large enough to go in piece by piece; the word only its last table has.
const QString lastWord = QStringLiteral("Zebrafinch");

// The loop goes by bytes, not rows, and stops once the body has reached 40 * 1024. That is above
// the largest size set in initTestCase(), 24 * 1024; the tests depend on the import still being
// pending straight after opening.
QByteArray largeHtmlMail()
{
    QByteArray body = "<html><body>";
    for (int row = 0; body.size() < 40 * 1024; ++row)
        body += "<table><tr><td>Cell " + QByteArray::number(row)
                + "</td><td><b>bold</b> text <img src=\"cid:img@x\"></td></tr></table>\n";
    // The marker gets a table of its own after the loop, so it cannot come in with an earlier row.
    body += "<table><tr><td>" + lastWord.toLatin1() + "</td></tr></table></body></html>\n";
    return "From: Jane Doe <jane@example.org>\nSubject: Newsletter\nMIME-Version: 1.0\n"
           "Content-Type: text/html\nDate: Tue, 15 Dec 2026 10:00:00 +0000\n\n"
           + body;
}

// A plain text message as large, the word on its last line.
QByteArray largePlainMail()
{
    // Same size rule as the HTML mail. The '>' stands in the middle of the line, where it does not
    // mark a quotation.
    QByteArray body;
    for (int line = 0; body.size() < 40 * 1024; ++line)
        body += "Line " + QByteArray::number(line) + " of a long report, > not a quote\n";
    body += lastWord.toLatin1() + "\n";
    return "From: Jane Doe <jane@example.org>\nSubject: Report\n"
           "Date: Tue, 15 Dec 2026 10:00:00 +0000\n\n"
           + body;
}

// Its body is compared in full after a large message was interrupted, so a single stray piece
// would show.
const QByteArray smallMail = "From: Jane Doe <jane@example.org>\nSubject: Short\n"
                             "Date: Tue, 15 Dec 2026 10:00:00 +0000\n\nJust this line.\n";

// The ways of using the whole text that the data rows choose between.
enum class Reader { Find, CopyAll, Print, Rot13 };

} // namespace

// Has to stand at global scope, outside the unnamed namespace, and ahead of the first addColumn()
// or QFETCH that uses the type.
Q_DECLARE_METATYPE(Reader)

class TestViewerPieces : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestEnvironment> environment;
    std::unique_ptr<MessageRecorder> recorder;
    Group *folder = nullptr;

    // Returns the number under which the folder holds the message, which is what openMessage()
    // takes.
    int store(const QByteArray &raw)
    {
        Message message(raw);
        return folder->storeMessage(message, 0);
    }

private slots:
    // Runs once for the program. The import sizes are shared by all text panes and are not reset
    // by init(), so they hold for every test here.
    void initTestCase()
    {
        startViewerTestRun(environment, recorder);
        // Small sizes keep the message small; the import works the same.
        MessageEdit::piecedImportSizes() = {24 * 1024, 2048, 512, 2048};
    }

    void init()
    {
        groupfixture::resetStore();
        Config::resetToDefaults();
        // Has to follow resetToDefaults(), which would undo it. The rows of the large HTML mail
        // each contain an image reference.
        Config::setBool(ConfigKey::DisableImageFetches, true);
        folder = new Group(QStringLiteral("Folder"), GroupType::Folder);
    }

    void cleanup() { groupfixture::resetStore(); }

    void readersSeeTheWholeMessage_data()
    {
        QTest::addColumn<QByteArray>("raw");
        QTest::addColumn<Reader>("reader");
        QTest::newRow("find a word in the last table") << largeHtmlMail() << Reader::Find;
        QTest::newRow("select all and copy") << largeHtmlMail() << Reader::CopyAll;
        QTest::newRow("print to PDF") << largeHtmlMail() << Reader::Print;
        QTest::newRow("rot13") << largeHtmlMail() << Reader::Rot13;
        QTest::newRow("plain text: find a word on the last line") << largePlainMail() << Reader::Find;
        QTest::newRow("plain text: select all and copy") << largePlainMail() << Reader::CopyAll;
        QTest::newRow("plain text: print to PDF") << largePlainMail() << Reader::Print;
        QTest::newRow("plain text: rot13") << largePlainMail() << Reader::Rot13;
    }

    // Acting at once, before the rest has gone in, acts on all of the message.
    void readersSeeTheWholeMessage()
    {
        QFETCH(QByteArray, raw);
        QFETCH(Reader, reader);
        const int n = store(raw);
        MessageViewer viewer(nullptr, true, nullptr);
        viewer.resize(800, 600);
        viewer.show();
        QVERIFY(viewer.openMessage(folder, n, false, nullptr, false, true, false));
        // Both checks are preconditions: if the message had gone in at once, the reader below
        // would pass without proving anything. Nothing between opening and reading runs the event
        // loop, so the import cannot finish unnoticed.
        QVERIFY(viewer.browser->importPending());
        QVERIFY(!viewer.browser->toPlainText().contains(lastWord));
        switch (reader) {
        case Reader::Find:
            // A hit is left selected, so comparing the selection shows both that the word was
            // reached and that exactly it was matched.
            viewer.browser->searchText = lastWord;
            viewer.find(true);
            QCOMPARE(viewer.browser->textCursor().selectedText(), lastWord);
            break;
        case Reader::CopyAll:
            viewer.selectAll(true);
            viewer.browser->copy();
            QVERIFY(QApplication::clipboard()->text().contains(lastWord));
            break;
        // The printed file is read back by pdftotext, where "-" sends the text to standard output.
        // A tool that is not installed makes waitForFinished() return false and fails the row.
        case Reader::Print: {
            const QString path = environment->root() + QStringLiteral("/large.pdf");
            QPrinter printer(QPrinter::ScreenResolution);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(path);
            viewer.printMessage(&printer);
            QProcess text;
            text.start(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
            QVERIFY(text.waitForFinished(60000));
            QVERIFY(QString::fromUtf8(text.readAllStandardOutput()).contains(lastWord));
            break;
        }
        case Reader::Rot13:
            viewer.rot13();
            // The turned text is large too and goes in the same way.
            QVERIFY(QTest::qWaitFor([&] { return !viewer.browser->importPending(); }, 60000));
            // Rot13 moves each letter 13 places, so Z becomes M, e becomes r and b becomes o:
            // "Zebrafinch" reads "Mroensvapu". Finding it shows that the end of the message was
            // turned too, and the next check that no unturned copy remains.
            QVERIFY(viewer.browser->toPlainText().contains(QStringLiteral("Mroensvapu")));
            QVERIFY(!viewer.browser->toPlainText().contains(lastWord));
            break;
        }
        // Whichever reader ran, it must leave no piece that could arrive later and change the
        // text.
        QVERIFY(!viewer.browser->importPending());
    }

    // Left alone, the rest goes in from the event loop.
    void restArrivesByItself()
    {
        const int n = store(largeHtmlMail());
        MessageViewer viewer(nullptr, true, nullptr);
        viewer.resize(800, 600);
        viewer.show();
        viewer.openMessage(folder, n, false, nullptr, false, true, false);
        QVERIFY(viewer.browser->importPending());
        // qWaitFor() runs the event loop and returns as soon as the condition holds; the minute is
        // just the upper limit for a slow machine.
        QVERIFY(QTest::qWaitFor([&] { return !viewer.browser->importPending(); }, 60000));
        QVERIFY(viewer.browser->toPlainText().contains(lastWord));
    }

    // Editing the source of a large message edits all of it, with nothing left to arrive.
    void sourceEditedWhole()
    {
        const int n = store(largePlainMail());
        MessageViewer viewer(nullptr, true, nullptr);
        viewer.resize(800, 600);
        viewer.show();
        QVERIFY(viewer.openMessage(folder, n, false, nullptr, false, true, false));
        // No wait follows, so editMessage() itself has to bring the import to an end before it
        // hands over the text.
        viewer.editMessage();
        QVERIFY(!viewer.browser->isReadOnly());
        QVERIFY(!viewer.browser->importPending());
        QVERIFY(viewer.browser->toPlainText().contains(lastWord));
    }

    // No piece of the large message lands in the one shown next.
    void anotherMessageCancelsTheRest()
    {
        const int large = store(largeHtmlMail());
        const int small = store(smallMail);
        MessageViewer viewer(nullptr, true, nullptr);
        viewer.resize(800, 600);
        viewer.show();
        viewer.openMessage(folder, large, false, nullptr, false, true, false);
        QVERIFY(viewer.browser->importPending());
        viewer.openMessage(folder, small, false, nullptr, false, true, false);
        QVERIFY(!viewer.browser->importPending());
        // Gives a leftover step of the first import time to run. Without the wait the comparison
        // would be over before a stray piece could land.
        QTest::qWait(200);
        QCOMPARE(viewer.browser->toPlainText().trimmed(), QStringLiteral("Just this line."));
    }

    // A viewer closed halfway leaves nothing behind that would still run.
    void closedHalfway()
    {
        const int n = store(largeHtmlMail());
        // On the heap, so that the test can choose the moment of destruction.
        auto *viewer = new MessageViewer(nullptr, true, nullptr);
        viewer->resize(800, 600);
        viewer->show();
        viewer->openMessage(folder, n, false, nullptr, false, true, false);
        QVERIFY(viewer->browser->importPending());
        // Lets the import take a step from the event loop, so the viewer is deleted in the middle
        // of the work and not merely before it began.
        QCoreApplication::processEvents();
        delete viewer;
        // There is nothing to compare: a callback that outlived the viewer would run during this
        // wait and show itself as a crash.
        QTest::qWait(200);
    }
};

QTEST_MAIN(TestViewerPieces)
#include "tst_viewerpieces.moc"
