/*
 * Covers the ways a composed message leaves its window without being sent: saved to a file, stored
 * in a folder, or printed. Each test fills a window with typed(), sets up the dialog answers where
 * a dialog is expected, runs the window's own method, and then inspects the file, folder or PDF
 * that results. Answers have to be in place before the call, because the dialogs come up while it
 * is still running. Prompts, configuration and windows are renewed around each test, whereas the
 * temporary directory lasts for the whole run.
 */
#include "composefixture.h"
#include "scriptedprompts.h"
#include "testfiles.h"

#include "folders/grouppicker.h"
#include "folders/foldertree.h"
#include "viewer/messageedit.h"

#include <QApplication>
#include <QDir>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

using namespace composefixture;

class TestMessageFiles : public QObject
{
    Q_OBJECT

private:
    // Made anew in init(), so request numbers start at 0 in each test.
    std::unique_ptr<ScriptedPrompts> prompts;
    // Shared by all rows, so a file written by one row is still there for the next.
    QTemporaryDir files;

    // The body is inserted as an edit and has no final newline. The tests rely on both: they
    // expect unsaved changes until a save to file succeeds, and output that ends in an added "\n".
    SendWindow *typed(int mode = 1)
    {
        SendWindow *w = window(mode);
        w->recipients().to = QStringLiteral("Bob <bob@example.net>");
        w->recipients().cc = QStringLiteral("carl@example.com");
        w->recipients().newsgroups = QStringLiteral("alt.test");
        w->headers().subject = QStringLiteral("Notes: week 3");
        w->loadHeaderFields();
        w->bodyEditor()->insertPlainText(QStringLiteral("First line\nSecond line"));
        return w;
    }

    // Runs once the next modal dialog is up.
    void whenModal(std::function<void(QWidget *)> act)
    {
        // A modal dialog runs its own event loop, so this timer fires while the code that opened
        // the dialog is still blocked. If no modal is up yet, it arms itself again. The action has
        // to close the dialog, or the blocked call won't return.
        QTimer::singleShot(0, this, [this, act] {
            if (QWidget *modal = QApplication::activeModalWidget())
                act(modal);
            else
                whenModal(act);
        });
    }

private slots:
    void initTestCase()
    {
        startProcess();
        QVERIFY(files.isValid());
    }

    void init()
    {
        resetAll();
        identity(QStringLiteral("Me"), QStringLiteral("me@example.org"), 1, IdentityFlag::Primary);
        Config::setString(ConfigKey::DefaultDirectory, files.path());
        prompts = std::make_unique<ScriptedPrompts>();
    }

    void cleanup()
    {
        // An answer still pending means that an expected dialog never appeared, which the test
        // body itself may not notice.
        QCOMPARE(prompts->pending(), 0);
        prompts.reset();
        // Works on a copy of the list, so that a window going away can't disturb the loop.
        qDeleteAll(QList<SendWindow *>(SendWindow::openWindows()));
    }

    void saveToFile_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("filter");
        QTest::newRow("mail") << 1 << "notes.eml" << "Mail Files (*.eml);;Text Files (*.txt);;All files (*)";
        QTest::newRow("news") << 6 << "notes.nws" << "News Files (*.nws);;Text Files (*.txt);;All files (*)";
    }

    void saveToFile()
    {
        QFETCH(int, mode);
        QFETCH(QString, name);
        QFETCH(QString, filter);
        SendWindow *w = typed(mode);
        const QString path = files.filePath(name);
        prompts->file(PromptKind::SaveFile, path);
        w->slotSaveToFile();
        // value(0) yields a default request if no dialog was shown, so the comparisons below fail
        // cleanly instead of reading past the end.
        const PromptRequest asked = prompts->requests(PromptKind::SaveFile).value(0);
        QCOMPARE(asked.caption, QStringLiteral("Save As"));
        QCOMPARE(asked.filter, filter);
        // The suggested name comes from the subject: in "Notes: week 3" the colon becomes ";" and
        // each space "_". No extension is added.
        QCOMPARE(asked.startPath, files.path() + QStringLiteral("/Notes;_week_3"));
        const QByteArray saved = fileBytes(path);
        QVERIFY(saved.contains("\r\n"));
        // Equal counts mean that no "\n" stands without its "\r". The check above rules out a file
        // with no line ends at all, where 0 would equal 0.
        QCOMPARE(saved.count('\n'), saved.count("\r\n"));
        QByteArray text = saved;
        text.replace("\r\n", "\n");
        // The send's header order, without the queue header.
        QString body = w->bodyText();
        w->scanBody(body);
        QStringList sentNames = headerNames(w->buildMessage(body, false, QStringLiteral("bob@example.net"), true,
                                                            true, false));
        sentNames.removeAll(QStringLiteral("X-ORVANE-RCPT-TO"));
        QCOMPARE(headerNames(text), sentNames);
        QVERIFY(text.endsWith("\n\nFirst line\nSecond line\n"));
        QVERIFY(!w->hasUnsavedChanges());

        // The next save starts where this one went.
        prompts->file(PromptKind::SaveFile, QString());
        w->slotSaveToFile();
        // Request 1 is the second save. It offers the subject's name again, not the "notes.eml" or
        // "notes.nws" picked the first time.
        QCOMPARE(prompts->requests(PromptKind::SaveFile).value(1).startPath,
                 files.path() + QStringLiteral("/Notes;_week_3"));
    }

    void failedWritesWarn_data()
    {
        QTest::addColumn<QString>("where");
        QTest::newRow("no such directory") << "missing/notes.eml";
        QTest::newRow("a file in the way") << "blocker/notes.eml";
    }

    void failedWritesWarn()
    {
        QFETCH(QString, where);
        // Planted for both rows, though only the second one's path runs through it: a regular file
        // can't serve as a parent directory.
        putFile(files.filePath(QStringLiteral("blocker")), "a file, not a directory");
        SendWindow *w = typed();
        prompts->file(PromptKind::SaveFile, files.filePath(where));
        w->slotSaveToFile();
        QCOMPARE(prompts->messages(), QStringList(QStringLiteral("Unable to open file for saving")));
        // A failed write must leave the message marked as unsaved, unlike the successful save
        // above.
        QVERIFY(w->hasUnsavedChanges());
        QVERIFY(!QFileInfo::exists(files.filePath(where)));
    }

    void saveToFolder_data()
    {
        QTest::addColumn<bool>("broken");
        QTest::addColumn<QStringList>("reports");
        QTest::newRow("stored") << false << QStringList();
        QTest::newRow("the folder refuses") << true << QStringList(QStringLiteral("Unable to save message to folder"));
    }

    void saveToFolder()
    {
        QFETCH(bool, broken);
        QFETCH(QStringList, reports);
        Group *target = folder(QStringLiteral("Keep"));
        // Putting a regular file where the folder's directory was makes the store fail while the
        // folder can still be picked in the dialog.
        if (broken) {
            const QString path = target->directory();
            QDir(path).removeRecursively();
            putFile(path, "not a directory");
        }
        SendWindow *w = typed();
        QString caption;
        whenModal([&](QWidget *modal) {
            auto *picker = qobject_cast<GroupPicker *>(modal);
            QVERIFY(picker);
            caption = picker->windowTitle();
            // Cleared first so that the target is the only folder selected, whatever the picker
            // had chosen on opening.
            picker->tree()->view()->clearSelection();
            if (GroupListItem *row = picker->tree()->rowOf(target))
                row->setSelected(true);
            picker->slotOKClicked();
        });
        // Blocks until the picker closes, so the callback must be registered beforehand. The
        // locals it captures by reference are still alive while it runs.
        w->slotSaveToFolder();
        QCOMPARE(caption, QStringLiteral("Save Message"));
        // The folder's own report of a failed store may come first.
        const QStringList got = prompts->messages();
        // If nothing was reported, value(-1) gives an empty string and the comparison fails rather
        // than reading out of range.
        if (reports.isEmpty())
            QVERIFY(got.isEmpty());
        else
            QCOMPARE(got.value(got.size() - 1), reports.first());
        if (!broken) {
            const QList<QByteArray> stored = messagesOf(target);
            QCOMPARE(stored.size(), qsizetype(1));
            QVERIFY(!stored.first().contains("X-ORVANE-RCPT-TO"));
            QVERIFY(stored.first().endsWith("First line\nSecond line\n"));
        }
        // Storing a copy in a folder doesn't count as saving: the window keeps its unsaved changes
        // in both rows.
        QVERIFY(w->hasUnsavedChanges());
    }

    void printedText()
    {
        SendWindow *w = typed();
        const QString pdf = files.filePath(QStringLiteral("printed.pdf"));
        {
            // The inner scope destroys the printer before the PDF is read, so that the file is
            // complete by then.
            QPrinter printer(QPrinter::HighResolution);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            w->printMessage(&printer);
        }
        QProcess text;
        // "-" makes pdftotext write to standard output. The tool has to be installed, otherwise
        // the wait below fails.
        text.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
        QVERIFY(text.waitForFinished(30000));
        const QString shown = QString::fromUtf8(text.readAllStandardOutput());
        qsizetype at = 0;
        for (const QString &expected : {QStringLiteral("From"), QStringLiteral("Me <me@example.org>"),
                                        QStringLiteral("To"), QStringLiteral("Bob <bob@example.net>"),
                                        QStringLiteral("Subject"), QStringLiteral("Notes: week 3"),
                                        QStringLiteral("First line"), QStringLiteral("Second line")}) {
            // Each search starts behind the previous hit, so the texts must appear in this order
            // and not merely somewhere on the page.
            const qsizetype found = shown.indexOf(expected, at);
            QVERIFY2(found >= 0, qPrintable(expected + QStringLiteral(" in order in:\n") + shown));
            at = found + expected.size();
        }
    }
};

QTEST_MAIN(TestMessageFiles)
#include "tst_messagefiles.moc"
