/*
 * Drives the spelling dialog over real editors by clicking its buttons, and reads the outcome from
 * the editor's text, the reports and the user word file. runSpellChecker() stops at the first
 * unknown word, and each click moves to the next stop or ends the run. A finished dialog is
 * deleted by a deferred event, so settle() has to run before a test checks that it is gone. Tests
 * on the real word lists share one loaded dictionary; the others call cleanSlate() again and,
 * where they need words, write a small list.
 */
#include "spellfixture.h"

#include "compose/spell.h"
#include "compose/spellchecker_p.h"
#include "compose/sendwindow.h"
#include "compose/templatesregistration.h"
#include "viewer/viewerports.h"
#include "viewer/messageedit.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTextCursor>
#include <QTreeWidget>

using namespace spellfixture;

namespace {

// Null when no run is open. Ask again after each click and settle(), since the dialog returned
// earlier may have been deleted by then.
SpellChecker *openChecker()
{
    return SpellChecker::openCheckers().isEmpty() ? nullptr : SpellChecker::openCheckers().last();
}

// Compares the whole caption, including the & that marks the shortcut key, so "&Replace" and
// "Replace &All" stay apart. Null when no button carries the text.
QPushButton *button(SpellChecker *checker, const QString &text)
{
    for (QPushButton *candidate : checker->findChildren<QPushButton *>())
        if (candidate->text() == text)
            return candidate;
    return nullptr;
}

// Keeps the order shown on screen, so that the caller can test the sorting as well.
QStringList shownSuggestions(SpellChecker *checker)
{
    QStringList texts;
    QTreeWidget *list = checker->suggestionsList();
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        texts << list->topLevelItem(i)->text(0);
    return texts;
}

// Counts entries of every kind. init() uses the size to tell the real word list from the lists of
// a word or two that other tests load.
qsizetype dictionaryWordCount()
{
    return Spell::dictionary().entries().size();
}

// Objects handed to deleteLater() wait for the event loop, and a test slot does not return to it
// between steps. This delivers those deletions at once, for all receivers; pointers to a finished
// dialog are invalid afterwards.
void settle()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

// Runs over a real editor. Each step of a script answers the stop the dialog is at:
// "ignore", "add", "close", "enter", "replace=<text>" (typed into the field), "replaceAll=<text>",
// "pick=<text>" (the suggestion clicked, then Replace).
class TestSpellChecker : public QObject
{
    Q_OBJECT

    std::unique_ptr<MessageEdit> editor;

private slots:
    void initTestCase()
    {
        startProcess();
        // As the program installs it: the editor's spelling commands reach the checker.
        spellChecking().install(spellCheckingForEditor());
    }

    // The condition goes to cleanSlate() as a flag. Both parts are needed: a small test list can
    // be loaded under the name en-gb too, and only the word count shows the difference.
    void init()
    {
        // The real dictionary is read once; the tests of other dictionaries read their own.
        cleanSlate(Spell::dictionary().language() == QLatin1String("en-gb") && dictionaryWordCount() > 1000);
        // A new editor for each row, so no text, cursor or open run carries over.
        editor = std::make_unique<MessageEdit>(nullptr);
    }

    // The editor goes first and deferred deletions follow. Any dialog still open after that would
    // be found by openChecker() in the next test, so the check fails here, where the cause is.
    void cleanup()
    {
        editor.reset();
        settle();
        QVERIFY(SpellChecker::openCheckers().isEmpty());
    }

    // A cursor of -1 checks the whole text, any other value starts the check at that position. The
    // stops column lists the words as they stand in the text, one for each step of the script.
    // completed is false where the user breaks off the run.
    void runs_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("cursor");
        QTest::addColumn<bool>("checkQuoted");
        QTest::addColumn<QStringList>("script");
        QTest::addColumn<QStringList>("stops");
        QTest::addColumn<QString>("result");
        QTest::addColumn<bool>("completed");

        QTest::newRow("lower case takes the replacement as it is")
            << "teh" << -1 << true << QStringList{"replace=the"} << QStringList{"teh"} << "the" << true;
        QTest::newRow("a capital first stays")
            << "Teh" << -1 << true << QStringList{"replace=the"} << QStringList{"Teh"} << "The" << true;
        // The replacement takes on the case pattern of the word it replaces: "the" typed for "TEH"
        // goes in as "THE", and for "Teh" as "The".
        QTest::newRow("all capitals stay")
            << "TEH" << -1 << true << QStringList{"replace=the"} << QStringList{"TEH"} << "THE" << true;
        QTest::newRow("a suggestion picked, lower case")
            << "teh" << -1 << true << QStringList{"pick=ten"} << QStringList{"teh"} << "ten" << true;
        QTest::newRow("a suggestion picked, all capitals")
            << "TEH" << -1 << true << QStringList{"pick=tea"} << QStringList{"TEH"} << "TEA" << true;
        QTest::newRow("a suggestion picked, a capital first")
            << "Teh" << -1 << true << QStringList{"pick=tee"} << QStringList{"Teh"} << "Tee" << true;
        QTest::newRow("a typed replacement, in the text around it")
            << "Send it to teh office." << -1 << true << QStringList{"replace=the"} << QStringList{"teh"}
            << "Send it to the office." << true;
        // The choice is stored without regard to case and applied to the later words without a
        // stop, each in its own case pattern.
        QTest::newRow("Replace All: one stop, every case")
            << "teh Teh TEH" << -1 << true << QStringList{"replaceAll=the"} << QStringList{"teh"}
            << "the The THE" << true;
        QTest::newRow("Ignore lasts for the rest of the run")
            << "teh and teh again" << -1 << true << QStringList{"ignore"} << QStringList{"teh"}
            << "teh and teh again" << true;
        QTest::newRow("Add: later occurrences are known")
            << "Sorvelle reads Sorvelle" << -1 << true << QStringList{"add"} << QStringList{"Sorvelle"}
            << "Sorvelle reads Sorvelle" << true;
        // Only the word is removed. The blanks on both sides stay, which leaves two in a row.
        QTest::newRow("an empty replacement deletes the word")
            << "the teh end" << -1 << true << QStringList{"replace="} << QStringList{"teh"} << "the  end"
            << true;
        // With the setting off, the line that starts with "> " is passed over, while the one that
        // starts with ">>" is still checked; so tehy is a stop and tehx is not.
        QTest::newRow("quoted paragraphs passed over with the setting off")
            << "> tehx here\n>>tehy there\n" << -1 << false << QStringList{"ignore"} << QStringList{"tehy"}
            << "> tehx here\n>>tehy there\n" << true;
        QTest::newRow("quoted paragraphs checked with the setting on")
            << "> tehx here\n>>tehy there\n" << -1 << true << QStringList{"ignore", "ignore"}
            << QStringList{"tehx", "tehy"} << "> tehx here\n>>tehy there\n" << true;
        QTest::newRow("a URL's scheme word is passed over")
            << "see https://example.com today" << -1 << true << QStringList() << QStringList()
            << "see https://example.com today" << true;
        // Shows that https is not in the dictionary: in the row before, it is the address after it
        // that keeps the run from stopping.
        QTest::newRow("the same word where no URL begins")
            << "see https today" << -1 << true << QStringList{"ignore"} << QStringList{"https"}
            << "see https today" << true;
        QTest::newRow("a word right after punctuation")
            << "(teh) \"tehx\" --tehy" << -1 << true << QStringList{"ignore", "ignore", "ignore"}
            << QStringList{"teh", "tehx", "tehy"} << "(teh) \"tehx\" --tehy" << true;
        // The apostrophe belongs to the word, so "isn't" is looked up whole and not as "isn" and
        // "t".
        QTest::newRow("a contraction is one word")
            << "It isn't teh end" << -1 << true << QStringList{"ignore"} << QStringList{"teh"}
            << "It isn't teh end" << true;
        // A word with a digit or an accented letter is skipped entirely; no part of it is looked
        // up.
        QTest::newRow("words with digits or other letters are not checked")
            << "abc123 na\xc3\xafve teh" << -1 << true << QStringList{"ignore"} << QStringList{"teh"}
            << "abc123 na\xc3\xafve teh" << true;
        // Position 6 lies after the t of tehy. The check backs up to the start of that word, so
        // tehy is a stop as a whole, while tehx before it is not visited.
        QTest::newRow("from the cursor in the middle of a word")
            << "tehx tehy tehz" << 6 << true << QStringList{"ignore", "ignore"} << QStringList{"tehy", "tehz"}
            << "tehx tehy tehz" << true;
        // Position 8 is inside "fine". The run goes to the end and does not wrap round to tehx,
        // yet counts as complete.
        QTest::newRow("from the cursor after the last unknown word")
            << "tehx fine words" << 8 << true << QStringList() << QStringList() << "tehx fine words" << true;
        QTest::newRow("from the cursor at the end")
            << "tehx" << 4 << true << QStringList() << QStringList() << "tehx" << true;
        QTest::newRow("empty document") << "" << -1 << true << QStringList() << QStringList() << "" << true;
        // Breaking off leaves the text alone and gives no completion report.
        QTest::newRow("Close ends the run") << "tehx tehy" << -1 << true << QStringList{"close"}
                                            << QStringList{"tehx"} << "tehx tehy" << false;
        QTest::newRow("Enter in the field is Close") << "tehx tehy" << -1 << true << QStringList{"enter"}
                                                     << QStringList{"tehx"} << "tehx tehy" << false;
    }

    void runs()
    {
        QFETCH(QString, text);
        QFETCH(int, cursor);
        QFETCH(bool, checkQuoted);
        QFETCH(QStringList, script);
        QFETCH(QStringList, stops);
        QFETCH(QString, result);
        QFETCH(bool, completed);
        // The expected stops and suggestions hold for the real word lists only, so without them
        // the row is skipped instead of failing.
        const QString dictionaries = realDictionaries();
        if (dictionaries.isEmpty())
            QSKIP("the word lists of wbritish and wamerican were not found when the build was configured");
        setInstallDirectory(dictionaries);
        Config::setBool(ConfigKey::SpellCheckQuotedText, checkQuoted);
        editor->setPlainText(text);
        if (cursor >= 0) {
            QTextCursor place(editor->document());
            place.setPosition(cursor);
            editor->setTextCursor(place);
        }
        // True means the check could run, not that it found something: rows with an empty script
        // pass here too. False is what noDictionaryNoDialog() gets.
        QVERIFY(runSpellChecker(editor.get(), cursor >= 0));
        QStringList seen;
        for (const QString &step : script) {
            SpellChecker *checker = openChecker();
            QVERIFY2(checker, qPrintable(QStringLiteral("no stop for ") + step));
            QVERIFY(checker->isVisible());
            // The editor counts as being checked as long as the dialog is at a stop; the same call
            // must give false once the run is over.
            QVERIFY(isSpellChecking(editor.get()));
            seen << checker->currentWord();
            // The editor shows the word selected, the field holds it.
            QCOMPARE(editor->textCursor().selectedText(), checker->currentWord());
            QCOMPARE(checker->replacementField()->text(), checker->currentWord());
            // Splits at the first equals sign. "replace=" therefore gives an empty argument, the
            // case that deletes a word, and a step like "ignore" has none.
            const QString action = step.section(QLatin1Char('='), 0, 0);
            const QString argument = step.section(QLatin1Char('='), 1);
            if (action == QLatin1String("pick")) {
                const QList<QTreeWidgetItem *> found =
                    checker->suggestionsList()->findItems(argument, Qt::MatchExactly);
                // Exactly one match also proves that the list shows no suggestion twice.
                QCOMPARE(found.size(), qsizetype(1));
                checker->suggestionsList()->setCurrentItem(found.first());
                // Clicking fills the field with the suggestion as listed, in lower case. The case
                // pattern is applied later, by Replace: "tea" in the field becomes "TEA" in the
                // text.
                QCOMPARE(checker->replacementField()->text(), argument);
                button(checker, QStringLiteral("&Replace"))->click();
            } else if (action == QLatin1String("replace")) {
                checker->replacementField()->setText(argument);
                button(checker, QStringLiteral("&Replace"))->click();
            } else if (action == QLatin1String("replaceAll")) {
                checker->replacementField()->setText(argument);
                button(checker, QStringLiteral("Replace &All"))->click();
            } else if (action == QLatin1String("ignore")) {
                button(checker, QStringLiteral("&Ignore"))->click();
            } else if (action == QLatin1String("add")) {
                button(checker, QStringLiteral("A&dd"))->click();
            } else if (action == QLatin1String("close")) {
                button(checker, QStringLiteral("Close"))->click();
            } else if (action == QLatin1String("enter")) {
                checker->replacementField()->setFocus();
                QTest::keyClick(checker->replacementField(), Qt::Key_Return);
            }
            // If the step ended the run, the dialog is deleted here, and a further step would then
            // fail on a null checker.
            settle();
        }
        // Too few stops already fail inside the loop and too many fail on the next line; this
        // compares which words they were.
        QCOMPARE(seen, stops);
        QVERIFY2(SpellChecker::openCheckers().isEmpty(), "the run stopped once more than the script answers");
        QVERIFY(!isSpellChecking(editor.get()));
        QCOMPARE(editor->toPlainText(), result);
        QCOMPARE(reports(), completed ? QStringList{"Spell check complete"} : QStringList());
        // Ignored words and Replace All choices are gone with the run.
        QVERIFY(Spell::dictionary().replacements().isEmpty());
        // The dictionary stays loaded for the next row, so a leftover ignored "teh" would be known
        // there and the expected stop would not come. Words added by the user may remain until
        // init().
        for (auto entry = Spell::dictionary().entries().cbegin(); entry != Spell::dictionary().entries().cend(); ++entry)
            QVERIFY(entry.value() != SpellWordKind::Ignored);
    }

    void suggestionsOfTheRealDictionary()
    {
        const QString dictionaries = realDictionaries();
        if (dictionaries.isEmpty())
            QSKIP("the word lists of wbritish and wamerican were not found when the build was configured");
        setInstallDirectory(dictionaries);
        // "Colour" is in the British list, so the first stop is teh.
        editor->setPlainText(QStringLiteral("Colour of teh sea"));
        QVERIFY(runSpellChecker(editor.get(), false));
        SpellChecker *checker = openChecker();
        QVERIFY(checker);
        QCOMPARE(checker->currentWord(), QStringLiteral("teh"));
        const QStringList shown = shownSuggestions(checker);
        // Each is one edit away: eh drops the t, tech adds a c, and the others change the h.
        for (const char *expected : {"eh", "tea", "tee", "ten", "tech"})
            QVERIFY2(shown.contains(QLatin1String(expected)), expected);
        // Two letters swapped are two edits, beyond the limit of a three-letter word.
        QVERIFY(!shown.contains(QLatin1String("the")));
        QStringList sorted = shown;
        sorted.sort();
        QCOMPARE(shown, sorted);
        // The limit for three letters is one edit, and nothing in the list may exceed it.
        for (const QString &suggestion : shown)
            QVERIFY(levenshteinDistance(QStringLiteral("teh"), suggestion) <= 1);
        button(checker, QStringLiteral("Close"))->click();
        settle();
    }

    void laterRunsAskAgainUnlessAdded()
    {
        const QString dictionaries = realDictionaries();
        if (dictionaries.isEmpty())
            QSKIP("the word lists of wbritish and wamerican were not found when the build was configured");
        setInstallDirectory(dictionaries);
        editor->setPlainText(QStringLiteral("tehx and Sorvelle"));
        QVERIFY(runSpellChecker(editor.get(), false));
        // The field still holds the word itself, so tehx is replaced by tehx. That settles it for
        // this run, and the dialog moves on to the next unknown word.
        button(openChecker(), QStringLiteral("Replace &All"))->click();
        QCOMPARE(openChecker()->currentWord(), QStringLiteral("Sorvelle"));
        button(openChecker(), QStringLiteral("A&dd"))->click();
        settle();
        // The test never calls a save: the run writes the added word itself, in lower case, to the
        // file of the loaded language.
        QCOMPARE(sortedLines(configFile(QStringLiteral("UserWords.en-gb"))), QStringList{"sorvelle"});
        // Replace All with the word itself changed nothing; the next run asks about it again,
        // but not about the added word.
        QCOMPARE(editor->toPlainText(), QStringLiteral("tehx and Sorvelle"));
        QVERIFY(runSpellChecker(editor.get(), false));
        QCOMPARE(openChecker()->currentWord(), QStringLiteral("tehx"));
        // tehx is the only stop this time, since Sorvelle is now a user word; one Ignore therefore
        // ends the run.
        button(openChecker(), QStringLiteral("&Ignore"))->click();
        settle();
        QVERIFY(SpellChecker::openCheckers().isEmpty());
    }

    // The window's spelling commands reach the dialog through the editor; the selection the
    // check makes is not the user's, so the edit actions do not follow it.
    void composeWindowCommands_data()
    {
        // Both rows put the cursor inside the second word. Check Message must disregard it and
        // start at tehx, while the other command starts at tehy.
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("cursor");
        QTest::addColumn<QString>("stop");
        QTest::newRow("Check Message") << "SpellCheck" << 6 << "tehx";
        QTest::newRow("Check From Cursor") << "SpellCheckFromCursor" << 6 << "tehy";
    }

    void composeWindowCommands()
    {
        QFETCH(QString, command);
        QFETCH(int, cursor);
        QFETCH(QString, stop);
        // Called without the flag, so that a real dictionary kept by init() is dropped and the
        // one-word list below gets loaded.
        cleanSlate();
        putFile(installed(QStringLiteral("en-gb.dict")), "fine\n");
        registerTemplatesAndSpelling();
        auto *window = new SendWindow(ComposeMode::NewMail, nullptr, nullptr, 0, QString(), false, nullptr, QString(), QString());
        window->bodyEditor()->setPlainText(QStringLiteral("tehx tehy"));
        QTextCursor place(window->bodyEditor()->document());
        place.setPosition(cursor);
        window->bodyEditor()->setTextCursor(place);
        // Brings the edit actions in line with the plain cursor, which gives a known state with
        // Copy disabled before the check starts.
        window->slotSelectionChanged();
        QVERIFY(!window->menuActions().copy->isEnabled());
        window->action(command)->trigger();
        SpellChecker *checker = openChecker();
        QVERIFY(checker);
        // The cast gives both sides the same pointer type, as QCOMPARE requires.
        QCOMPARE(checker->editor(), static_cast<QTextEdit *>(window->bodyEditor()));
        QCOMPARE(checker->currentWord(), stop);
        QVERIFY(window->bodyEditor()->textCursor().hasSelection());
        // The unknown word is selected at this point, as the line before shows, and Copy has to
        // stay disabled all the same.
        QVERIFY(!window->menuActions().copy->isEnabled());
        button(checker, QStringLiteral("Close"))->click();
        settle();
        // Once the dialog is closed, a selection must drive the actions again. This would fail if
        // the end of a run left them cut off.
        window->bodyEditor()->selectAll();
        QVERIFY(window->menuActions().copy->isEnabled());
        delete window;
    }

    // With SORVELLE_SCREENSHOT_DIR set (scripts/screenshots.sh, under Xvfb): the dialog
    // stopped at an unknown word of a compose window, on the real dictionary.
    void screenshots()
    {
        const QString directory = qEnvironmentVariable("SORVELLE_SCREENSHOT_DIR");
        if (directory.isEmpty())
            QSKIP("screenshots are taken by scripts/screenshots.sh");
        const QString dictionaries = realDictionaries();
        if (dictionaries.isEmpty())
            QSKIP("the word lists of wbritish and wamerican were not found when the build was configured");
        setInstallDirectory(dictionaries);
        registerTemplatesAndSpelling();
        auto *window = new SendWindow(ComposeMode::NewMail, nullptr, nullptr, 0, QString(), false, nullptr, QString(), QString());
        window->headerFields().subjectEdit->setText(QStringLiteral("Minutes"));
        window->bodyEditor()->setPlainText(QStringLiteral("Hello Bob,\n\nthe minutes of the meeting are "
                                                      "atached; see https://www.example.org/plan.\n\nAnn\n"));
        window->show();
        // A window has to be exposed before it is grabbed, and the dialog below is waited for in
        // the same way.
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // The run stops at "atached", the misspelling placed in the text.
        window->slotSpellCheck();
        SpellChecker *checker = openChecker();
        QVERIFY(checker);
        QVERIFY(QTest::qWaitForWindowExposed(checker));
        // Events are still handled during the wait, so painting that is pending can finish before
        // the pictures are taken.
        QTest::qWait(200);
        QVERIFY(checker->grab().save(directory + QStringLiteral("/spellcheck-dialog.png")));
        QVERIFY(window->grab().save(directory + QStringLiteral("/spellcheck-window.png")));
        button(checker, QStringLiteral("Close"))->click();
        settle();
        delete window;
    }

    void noDictionaryNoDialog()
    {
        // Leaves no dictionary file at all. The load itself is silent about that, so the one
        // report expected comes from the check.
        cleanSlate();
        editor->setPlainText(QStringLiteral("teh"));
        QVERIFY(!runSpellChecker(editor.get(), false));
        QVERIFY(SpellChecker::openCheckers().isEmpty());
        QCOMPARE(reports(), QStringList{"There are no spelling dictionaries loaded"});
    }

    void endOfTextDeletesTheDialog()
    {
        cleanSlate();
        putFile(installed(QStringLiteral("en-gb.dict")), "fine\nwords\n");
        editor->setPlainText(QStringLiteral("fine wordz"));
        QVERIFY(runSpellChecker(editor.get(), false));
        // A QPointer turns null when its object is deleted, which makes the deletion visible
        // without touching a dead pointer.
        QPointer<SpellChecker> checker = openChecker();
        QVERIFY(checker);
        button(checker, QStringLiteral("&Ignore"))->click();
        // Asked before settle(): the run is over as soon as Ignore passes the last unknown word,
        // even though the dialog object may not be deleted yet.
        QVERIFY(!isSpellChecking(editor.get()));
        settle();
        QVERIFY(checker.isNull());
        editor->setPlainText(QStringLiteral("fine words"));
        // With no unknown word the call still succeeds, and the dialog made for the run has to be
        // removed without any click.
        QVERIFY(runSpellChecker(editor.get(), false));
        settle();
        // Never shown, and gone all the same.
        QVERIFY(SpellChecker::openCheckers().isEmpty());
        QVERIFY(editor->findChildren<SpellChecker *>().isEmpty());
    }

    void unwritableUserFileKeepsTheWordForTheNextRun()
    {
        cleanSlate();
        putFile(installed(QStringLiteral("en-gb.dict")), "fine\n");
        // A directory under the name the save needs makes the write fail, whatever rights the test
        // runs with.
        const QString blocker = configFile(QStringLiteral("UserWords.en-gb~"));
        QVERIFY(QDir().mkpath(blocker));
        editor->setPlainText(QStringLiteral("fine zorp"));
        QVERIFY(runSpellChecker(editor.get(), false));
        button(openChecker(), QStringLiteral("A&dd"))->click();
        settle();
        // The order matters: the failed save is reported first, and the run is still announced as
        // complete.
        QCOMPARE(reports(), (QStringList{"Unable to write user dictionary", "Spell check complete"}));
        QVERIFY(Spell::dictionary().userWordsChanged());
        QVERIFY(QDir(blocker).removeRecursively());
        // zorp is known by now, so this run has no stop. Its end alone must write the word left
        // over from the first run.
        QVERIFY(runSpellChecker(editor.get(), false));
        settle();
        QCOMPARE(sortedLines(configFile(QStringLiteral("UserWords.en-gb"))), QStringList{"zorp"});
    }
};

QTEST_MAIN(TestSpellChecker)
#include "tst_spellchecker.moc"
