/*
 * Drives the templates window and the compose window in its template modes: files are put into the
 * templates directory, rows are selected and buttons pressed, then the list, the files and the
 * open SendWindows are compared. The list helpers reach the dialog through
 * TemplateManager::openWindow() and use the result unchecked, so showTemplateManager() has to run
 * before them. Dialogs are answered by ScriptedPrompts: a test queues its answers ahead of the
 * action that asks, and cleanup() fails the test if an answer is left over or a prompt came
 * without one.
 */
#include "composefixture.h"
#include "scriptedprompts.h"
#include "testfiles.h"

#include "compose/templatemanager_p.h"
#include "compose/templates.h"
#include "toolkit/orvanelistview.h"

#include <QDir>
#include <QPointer>
#include <QPushButton>
#include <QTest>

using namespace composefixture;

namespace {

// The bit in DisabledConfirmations that silences the question before a template is removed;
// ticking the box in that question sets it.
constexpr int removePromptBit = 0x40000;

// The name may hold slashes; two tests use that to reach paths below the directory.
QString templateFile(const QString &name)
{
    return templatesDirectory() + QLatin1Char('/') + name;
}

// The last body line repeats the template's name, so a test can tell from the editor's text which
// file was opened.
void makeTemplates(const QStringList &names)
{
    for (const QString &name : names)
        putFile(templateFile(name), "Subject: Re: %subject\n\n%body[quoted]\n" + name.toUtf8() + "\n");
}

// Reads the rows in the order shown, so comparisons with it check the sorting as well as the
// content.
QStringList rowNames()
{
    QStringList names;
    OrvaneListView *list = TemplateManager::openWindow()->listView();
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        names << list->topLevelItem(i)->text(0);
    return names;
}

// Clears the old selection first, so afterwards exactly the given rows are selected. The numbers
// must be valid: topLevelItem() returns null for a row that does not exist.
void selectRows(const QList<int> &rows)
{
    OrvaneListView *list = TemplateManager::openWindow()->listView();
    list->clearSelection();
    for (int row : rows)
        list->topLevelItem(row)->setSelected(true);
}

// The text must include the ampersand of the shortcut, as in "&Add". Callers click the result
// without a check, so a wrong text means a null pointer.
QPushButton *dialogButton(const QString &text)
{
    for (QPushButton *button : TemplateManager::openWindow()->findChildren<QPushButton *>())
        if (button->text() == text)
            return button;
    return nullptr;
}

// Destroys objects waiting after deleteLater() at once; events of other types stay in the queue.
void settle()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

// The prompts object lives from init() to cleanup(), so each test and each table row begins with
// no queued answers and an empty list of requests.
class TestTemplateManager : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScriptedPrompts> prompts;

private slots:
    void initTestCase() { startProcess(); }

    void init()
    {
        resetAll();
        identity(QStringLiteral("Me"), QStringLiteral("me@example.org"), 1, IdentityFlag::Primary);
        QDir(templatesDirectory()).removeRecursively();
        templatesDirectory();
        prompts = std::make_unique<ScriptedPrompts>();
    }

    void cleanup()
    {
        // Deleting null does nothing, so tests that closed the window or did not open it pass
        // through here too.
        delete TemplateManager::openWindow();
        // The destructor has to clear the pointer behind openWindow(); a stale one would make the
        // next test work on a dead window.
        QCOMPARE(TemplateManager::openWindow(), nullptr);
        qDeleteAll(QList<SendWindow *>(SendWindow::openWindows()));
        settle();
        // Checked once the windows are gone, so prompts raised while they close are counted too. A
        // pending answer means an expected question did not come.
        QCOMPARE(prompts->pending(), 0);
        QCOMPARE(prompts->unscripted(), 0);
        prompts.reset();
    }

    // Remove needs at least one selected row, Edit exactly one.
    void buttonsFollowTheSelection_data()
    {
        QTest::addColumn<QStringList>("templates");
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<bool>("remove");
        QTest::addColumn<bool>("edit");
        QTest::newRow("no templates") << QStringList() << QList<int>() << false << false;
        QTest::newRow("nothing selected") << QStringList{"A", "B"} << QList<int>() << false << false;
        QTest::newRow("one") << QStringList{"A", "B"} << QList<int>{1} << true << true;
        QTest::newRow("two") << QStringList{"A", "B"} << QList<int>{0, 1} << true << false;
    }

    void buttonsFollowTheSelection()
    {
        QFETCH(QStringList, templates);
        QFETCH(QList<int>, selected);
        QFETCH(bool, remove);
        QFETCH(bool, edit);
        makeTemplates(templates);
        showTemplateManager(nullptr);
        QVERIFY(TemplateManager::openWindow());
        QCOMPARE(TemplateManager::openWindow()->windowTitle(), QStringLiteral("Templates"));
        QCOMPARE(rowNames(), templates);
        selectRows(selected);
        QCOMPARE(TemplateManager::openWindow()->removeButton()->isEnabled(), remove);
        QCOMPARE(TemplateManager::openWindow()->editButton()->isEnabled(), edit);
        // A new template changes neither.
        dialogButton(QStringLiteral("&Add"))->click();
        QCOMPARE(TemplateManager::openWindow()->removeButton()->isEnabled(), remove);
        QCOMPARE(TemplateManager::openWindow()->editButton()->isEnabled(), edit);
    }

    void addOpensANewTemplate()
    {
        showTemplateManager(nullptr);
        dialogButton(QStringLiteral("&Add"))->click();
        QCOMPARE(SendWindow::openWindows().size(), qsizetype(1));
        SendWindow *w = SendWindow::openWindows().first();
        QVERIFY(w->isVisible());
        QVERIFY(w->editsTemplate());
        // Compares the number itself, so renumbering ComposeMode fails here. Opening an existing
        // template gives 13 instead.
        QCOMPARE(int(w->mode()), 1);
        QVERIFY(w->windowTitle().startsWith(QLatin1String("Edit template")));
        // No file belongs to the window until its first save.
        QVERIFY(w->templatePath().isEmpty());
    }

    void editOpensTheFirstSelected_data()
    {
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<bool>("byDoubleClick");
        QTest::addColumn<QString>("opened");
        QTest::newRow("Edit") << QList<int>{1} << false << "Second";
        // The double click lands on the second row, yet "First" opens: the choice follows the
        // selection in list order, not the row that was clicked.
        QTest::newRow("double click, two selected") << QList<int>{0, 1} << true << "First";
        // An empty name stands for no window at all.
        QTest::newRow("Edit, none selected") << QList<int>() << false << "";
    }

    void editOpensTheFirstSelected()
    {
        QFETCH(QList<int>, selected);
        QFETCH(bool, byDoubleClick);
        QFETCH(QString, opened);
        makeTemplates({QStringLiteral("First"), QStringLiteral("Second")});
        showTemplateManager(nullptr);
        selectRows(selected);
        // The signal is emitted by hand, so no mouse press changes the selection beforehand. The
        // slot is called directly because click() does nothing on a disabled button, and with no
        // row selected Edit is disabled.
        if (byDoubleClick)
            emit TemplateManager::openWindow()->listView()->itemDoubleClicked(TemplateManager::openWindow()->listView()->topLevelItem(1), 0);
        else
            TemplateManager::openWindow()->slotEditTemplate();
        if (opened.isEmpty()) {
            QVERIFY(SendWindow::openWindows().isEmpty());
            return;
        }
        QCOMPARE(SendWindow::openWindows().size(), qsizetype(1));
        SendWindow *w = SendWindow::openWindows().first();
        QVERIFY(w->editsTemplate());
        QCOMPARE(int(w->mode()), 13);
        QCOMPARE(w->templatePath(), opened);
        // The placeholders are what is being edited.
        QCOMPARE(w->headers().subject, QStringLiteral("Re: %subject"));
        QVERIFY(w->bodyEditor()->toPlainText().contains(QStringLiteral("%body[quoted]\n") + opened));
    }

    // A template opens in the character set of a new message, unless it names one of its own.
    void templateWindowCharacterSet_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("shown");
        // A missing character set and us-ascii are treated alike: both open in the set of a new
        // message. Only the Latin-2 row keeps what its file declares.
        QTest::newRow("no character set") << QByteArray("Subject: Hi\n\nHello\n") << "utf-8";
        QTest::newRow("US-ASCII, as saved by a template window")
            << QByteArray("Subject: Hi\nMIME-Version: 1.0\nContent-Type: text/plain; charset=us-ascii\n\nHello\n")
            << "utf-8";
        // The byte BF is a letter in ISO 8859-2 but not valid UTF-8 on its own, so the declared
        // set matters for the text as well as for the label.
        QTest::newRow("Latin-2")
            << QByteArray("Subject: Hi\nMIME-Version: 1.0\nContent-Type: text/plain; charset=iso-8859-2\n\nZa\xbf\n")
            << "iso-8859-2";
    }

    void templateWindowCharacterSet()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, shown);
        putFile(templateFile(QStringLiteral("Reply")), bytes);
        showTemplateManager(nullptr);
        dialogButton(QStringLiteral("&Add"))->click();
        QCOMPARE(SendWindow::openWindows().size(), qsizetype(1));
        // The window opened by Add shows the set of a new message, which the first two rows expect
        // again for the template.
        QCOMPARE(SendWindow::openWindows().first()->charsetLabel()->text(), QStringLiteral("utf-8"));
        selectRows({0});
        TemplateManager::openWindow()->slotEditTemplate();
        QCOMPARE(SendWindow::openWindows().size(), qsizetype(2));
        // The window opened later stands last in the list; the first is still the one from Add.
        QCOMPARE(SendWindow::openWindows().last()->charsetLabel()->text(), shown);
    }

    // What a template window saves, the next one opens in the same set.
    void savedTemplateReopensInItsCharacterSet()
    {
        showTemplateManager(nullptr);
        dialogButton(QStringLiteral("&Add"))->click();
        SendWindow *w = SendWindow::openWindows().first();
        // Plain ASCII text, for which the saved file may name us-ascii. The reopened window must
        // still show the same set as this one.
        w->bodyEditor()->insertPlainText(QStringLiteral("Thanks, %from"));
        // Queued before the save, because slotSaveTemplate() asks for the file name during the
        // call.
        prompts->file(PromptKind::SaveFile, templateFile(QStringLiteral("Thanks")));
        w->slotSaveTemplate();
        // The open list picks up the new file without being closed and shown again.
        QCOMPARE(rowNames(), QStringList{"Thanks"});
        selectRows({0});
        TemplateManager::openWindow()->slotEditTemplate();
        QCOMPARE(SendWindow::openWindows().size(), qsizetype(2));
        QCOMPARE(SendWindow::openWindows().last()->charsetLabel()->text(), w->charsetLabel()->text());
    }

    // Answers are button numbers: 1 removes the template, 2 removes it and the remaining selected
    // ones, 3 keeps it, and 0 is a box closed without a choice, which keeps it as well.
    void removal_data()
    {
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<bool>("tick");
        QTest::addColumn<bool>("silenced");
        QTest::addColumn<QStringList>("left");
        QTest::addColumn<QStringList>("asked");
        QTest::newRow("Remove") << QList<int>{1} << QList<int>{1} << false << false << QStringList{"A", "C"}
                                << QStringList{"B"};
        QTest::newRow("Don't Remove") << QList<int>{1} << QList<int>{3} << false << false
                                      << QStringList{"A", "B", "C"} << QStringList{"B"};
        QTest::newRow("closed") << QList<int>{1} << QList<int>{0} << false << false
                                << QStringList{"A", "B", "C"} << QStringList{"B"};
        // A is removed by 1, B kept by 3 and C removed by 1, so B is left after three questions.
        QTest::newRow("one by one") << QList<int>{0, 1, 2} << QList<int>{1, 3, 1} << false << false
                                    << QStringList{"B"} << QStringList{"A", "B", "C"};
        QTest::newRow("All Selected at the first") << QList<int>{0, 1, 2} << QList<int>{2} << false << false
                                                   << QStringList() << QStringList{"A"};
        // The tick stops further questions but not the removal: A is kept by its own answer, then
        // B and C go unasked.
        QTest::newRow("ticked and Don't Remove: the rest without asking")
            << QList<int>{0, 1, 2} << QList<int>{3} << true << false << QStringList{"A"} << QStringList{"A"};
        // No answer is queued, so a question would be counted as unscripted in cleanup().
        QTest::newRow("silenced before") << QList<int>{0, 2} << QList<int>() << false << true
                                         << QStringList{"B"} << QStringList();
    }

    void removal()
    {
        QFETCH(QList<int>, selected);
        QFETCH(QList<int>, answers);
        QFETCH(bool, tick);
        QFETCH(bool, silenced);
        QFETCH(QStringList, left);
        QFETCH(QStringList, asked);
        // The extra bit 0x4 is set in every row so that the test can see it survive. For a
        // silenced row the value is 0x40000 | 0x4, that is 0x40004.
        Config::setInt(ConfigKey::DisabledConfirmations, silenced ? removePromptBit | 0x4 : 0x4);
        makeTemplates({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
        showTemplateManager(nullptr);
        selectRows(selected);
        for (int answer : answers)
            prompts->button(answer, tick);
        dialogButton(QStringLiteral("&Remove"))->click();
        // The directory and the list must agree, so that no row is left without its file and no
        // file without its row.
        QCOMPARE(templateNames(), left);
        QCOMPARE(rowNames(), left);
        QStringList names;
        for (const PromptRequest &request : prompts->requests(PromptKind::MsgBox)) {
            const QString prefix = QStringLiteral("Please confirm that you wish to remove the template '");
            QVERIFY(request.text.startsWith(prefix));
            QVERIFY(request.text.endsWith(QLatin1Char('.')));
            names << request.text.mid(prefix.size()).chopped(1);
            QCOMPARE(request.buttons, (QStringList{"&Remove", "&All Selected", "&Don't Remove"}));
            QCOMPARE(request.checkText, QStringLiteral("Don't ask me this again"));
            // The third button is the default, so pressing Enter on an untouched box keeps the
            // template.
            QCOMPARE(request.defaultButton, 3);
        }
        QCOMPARE(names, asked);
        // The tick is stored whichever button was chosen, even Don't Remove.
        const bool bitSet = Config::getInt(ConfigKey::DisabledConfirmations) & removePromptBit;
        QCOMPARE(bitSet, tick || silenced);
        // Other prompts' bits stay as they were.
        QVERIFY(Config::getInt(ConfigKey::DisabledConfirmations) & 0x4);
        // Only A is left by now, so it sits in row 0. The count of one at the end is the question
        // from the first round.
        if (tick) {
            // Later removals do not ask either.
            selectRows({0});
            dialogButton(QStringLiteral("&Remove"))->click();
            QVERIFY(templateNames().isEmpty());
            QCOMPARE(prompts->requests(PromptKind::MsgBox).size(), qsizetype(1));
        }
    }

    void aTemplateThatCannotBeRemoved()
    {
        // Silenced, so that the failure is met without any question; the last check then shows
        // that no message box reports it either.
        Config::setInt(ConfigKey::DisabledConfirmations, removePromptBit);
        makeTemplates({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
        showTemplateManager(nullptr);
        // B turns into a directory behind the window's back: unlinking it fails.
        QVERIFY(QFile::remove(templateFile(QStringLiteral("B"))));
        QVERIFY(QDir().mkpath(templateFile(QStringLiteral("B"))));
        // With a file inside, removing B as an empty directory would fail too.
        putFile(templateFile(QStringLiteral("B/inside")), "x");
        selectRows({1, 2});
        dialogButton(QStringLiteral("&Remove"))->click();
        // The row for B goes although its directory stays, and C after it is still removed: one
        // failure does not end the loop.
        QCOMPARE(rowNames(), QStringList{"A"});
        QVERIFY(QFileInfo(templateFile(QStringLiteral("B"))).isDir());
        QVERIFY(prompts->requests().isEmpty());
    }

    void savedTemplatesJoinTheList()
    {
        makeTemplates({QStringLiteral("Old")});
        showTemplateManager(nullptr);
        SendWindow *w = new SendWindow(ComposeMode::NewTemplate, nullptr, nullptr, 0, QString(), false, nullptr, QString(), QString());
        // The subject goes into the header data first; loadHeaderFields() has to follow so that
        // the window takes it up.
        w->headers().subject = QStringLiteral("Weekly: notes");
        w->loadHeaderFields();
        w->bodyEditor()->insertPlainText(QStringLiteral("Dear %to[name],\n"));
        w->slotSign(true);
        const QString path = templateFile(QStringLiteral("Weekly"));
        prompts->file(PromptKind::SaveFile, path);
        w->menuActions().saveTemplate->trigger();
        // value() gives an empty request if no dialog came up, so the comparisons below fail
        // instead of reading past the end of the list.
        const PromptRequest asked = prompts->requests(PromptKind::SaveFile).value(0);
        QCOMPARE(asked.caption, QStringLiteral("Save Template"));
        QCOMPARE(asked.filter, QStringLiteral("All files (*)"));
        // The proposed name comes from the subject, with the colon turned into a semicolon and the
        // blank into an underscore: "Weekly: notes" becomes "Weekly;_notes".
        QCOMPARE(asked.startPath, templateFile(QStringLiteral("Weekly;_notes")));
        QCOMPARE(rowNames(), (QStringList{"Old", "Weekly"}));
        QVERIFY(!w->hasUnsavedChanges());
        const QByteArray saved = fileBytes(path);
        // Template files keep bare line feeds, which the searches for "\n" below rely on.
        QVERIFY(!saved.contains('\r'));
        QCOMPARE(headerValue(saved, QStringLiteral("Subject")), QStringLiteral("Weekly: notes"));
        // Kept in the draft form: the signing choice goes with the template.
        QVERIFY(saved.contains("X-Orvane-Sign: Yes\n"));
        QVERIFY2(saved.contains("\n\nDear %to[name],\n"), saved.constData());
        QCOMPARE(w->templatePath(), path);
        // The second save proposes the first one's file.
        prompts->file(PromptKind::SaveFile, QString());
        // The empty name queued above ends the dialog without a file, since just the proposed path
        // matters here.
        w->slotSaveTemplate();
        // Requests add up over the test, so index 1 is the second save.
        QCOMPARE(prompts->requests(PromptKind::SaveFile).value(1).startPath, path);
    }

    void editedTemplateSavesOverItsFile()
    {
        makeTemplates({QStringLiteral("Answer")});
        showTemplateManager(nullptr);
        selectRows({0});
        TemplateManager::openWindow()->slotEditTemplate();
        SendWindow *w = SendWindow::openWindows().first();
        w->bodyEditor()->insertPlainText(QStringLiteral("More "));
        Config::setInt(ConfigKey::DisabledConfirmations, 0x4000);
        // Only a file name is queued. A question about replacing the existing file would be
        // counted as unscripted in cleanup().
        prompts->file(PromptKind::SaveFile, templateFile(QStringLiteral("Answer")));
        w->slotSaveTemplate();
        QCOMPARE(prompts->requests(PromptKind::SaveFile).value(0).startPath, templateFile(QStringLiteral("Answer")));
        QVERIFY(fileBytes(templateFile(QStringLiteral("Answer"))).contains("More "));
        // Saving over a listed template must not add a second row for it.
        QCOMPARE(rowNames(), QStringList{"Answer"});
    }

    void unwritableTemplateWarns()
    {
        SendWindow *w = new SendWindow(ComposeMode::NewTemplate, nullptr, nullptr, 0, QString(), false, nullptr, QString(), QString());
        w->bodyEditor()->insertPlainText(QStringLiteral("Text"));
        // The directories in this path do not exist, so opening the file for writing fails.
        prompts->file(PromptKind::SaveFile, templateFile(QStringLiteral("missing/dir/name")));
        w->slotSaveTemplate();
        QCOMPARE(prompts->messages(), QStringList{"Unable to open file for saving"});
        // The window still counts as changed after the failed save, so its text is not taken for
        // stored.
        QVERIFY(w->hasUnsavedChanges());
    }

    // With SORVELLE_SCREENSHOT_DIR set (scripts/screenshots.sh, under Xvfb): the templates
    // window with three templates, one selected, and a template open for editing.
    void screenshots()
    {
        // An unset variable reads as an empty string, so unset and empty both skip the test.
        const QString directory = qEnvironmentVariable("SORVELLE_SCREENSHOT_DIR");
        if (directory.isEmpty())
            QSKIP("screenshots are taken by scripts/screenshots.sh");
        makeTemplates({QStringLiteral("Holiday reply"), QStringLiteral("Meeting notes"),
                       QStringLiteral("Thanks for your order")});
        showTemplateManager(nullptr);
        selectRows({1});
        // The window must be on screen before it is grabbed; the short wait after it leaves time
        // for painting to finish.
        QVERIFY(QTest::qWaitForWindowExposed(TemplateManager::openWindow()));
        QTest::qWait(200);
        QVERIFY(TemplateManager::openWindow()->grab().save(directory + QStringLiteral("/templates-window.png")));
        TemplateManager::openWindow()->slotEditTemplate();
        SendWindow *w = SendWindow::openWindows().first();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QTest::qWait(200);
        QVERIFY(w->grab().save(directory + QStringLiteral("/template-edit.png")));
    }

    void reopeningBuildsAFreshDialog()
    {
        makeTemplates({QStringLiteral("A")});
        showTemplateManager(nullptr);
        // QPointer turns null when the dialog is destroyed, which lets the test see the deletion
        // without touching a dead object.
        QPointer<TemplateManager> first = TemplateManager::openWindow();
        showTemplateManager(nullptr);
        // Showing the manager while it is open reuses the same window.
        QCOMPARE(TemplateManager::openWindow(), first.data());
        dialogButton(QStringLiteral("Close"))->click();
        // Closing leaves the deletion to a posted event, so it has to be delivered before the
        // pointer is checked.
        settle();
        QVERIFY(first.isNull());
        QCOMPARE(TemplateManager::openWindow(), nullptr);
        // B is added to the directory while no dialog is open, and A is still there, so the new
        // dialog must read the directory again to list both.
        makeTemplates({QStringLiteral("B")});
        showTemplateManager(nullptr);
        QVERIFY(TemplateManager::openWindow());
        QCOMPARE(rowNames(), (QStringList{"A", "B"}));
    }
};

QTEST_MAIN(TestTemplateManager)
#include "tst_templatemanager.moc"
