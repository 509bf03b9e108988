/*
 * Runs the find and replace commands of MessageEdit and their dialog without a user. A script
 * installed as the dialog's runner fills in the widgets and ends the dialog, ScriptedPrompts
 * answers and records the boxes that follow, and the tests compare the editor's text and cursor
 * with the expected outcome. The runner, both histories and the configuration are static and
 * outlive a test, so init resets them and cleanup takes the runner out. A script has to be
 * installed before the command that opens the dialog.
 */
#include "scriptedprompts.h"
#include "toolkit/settings/config.h"
#include "viewer/findreplacedialog_p.h"
#include "viewer/messageedit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QTest>

namespace {

// The order of the fields matters, since the tests fill them by position: {true, "a", "bb"} sets
// accept, find and replacement and leaves the rest at their defaults.
struct DialogScript
{
    bool accept = true;
    QString find;
    QString replacement;
    bool caseSensitive = false;
    bool backwards = false;
    bool fromCursor = false;
    bool prompt = true;
};

void scriptDialog(const DialogScript &script)
{
    // The script is captured by value because the runner is called later, from edit.find() or
    // edit.replace(), when a temporary passed to scriptDialog is long gone.
    FindReplaceDialog::setRunner([script](FindReplaceDialog &dialog) {
        dialog.findCombo->setEditText(script.find);
        // The replace field and the prompt box are null in a dialog opened for finding, hence the
        // two checks for null.
        if (dialog.replaceCombo)
            dialog.replaceCombo->setEditText(script.replacement);
        dialog.caseCheck->setChecked(script.caseSensitive);
        dialog.backwardsCheck->setChecked(script.backwards);
        dialog.fromCursorCheck->setChecked(script.fromCursor);
        if (dialog.promptCheck)
            dialog.promptCheck->setChecked(script.prompt);
        // The fields are already filled in at this point, so a cancelled dialog holds a text that
        // the command has to ignore.
        if (!script.accept)
            return int(QDialog::Rejected);
        dialog.slotOK();
        return dialog.result();
    });
}

} // namespace

class TestFindReplace : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each test and before each data row, so the counts in history()
    // start from empty lists.
    void init()
    {
        Config::resetToDefaults();
        FindReplaceDialog::findHistory().clear();
        FindReplaceDialog::replaceHistory().clear();
    }
    void cleanup() { FindReplaceDialog::setRunner({}); }

    void dialogModes()
    {
        FindReplaceDialog find(false, nullptr);
        QCOMPARE(find.windowTitle(), QStringLiteral("Find Text"));
        QVERIFY(!find.replaceCombo);
        QVERIFY(!find.promptCheck);
        // Asking for the replacement is allowed in find mode too, where there is no field to read,
        // and gives an empty string.
        QCOMPARE(find.replacementText(), QString());
        FindReplaceDialog replace(true, nullptr);
        QCOMPARE(replace.windowTitle(), QStringLiteral("Replace Text"));
        QVERIFY(replace.promptCheck->isChecked());
        QVERIFY(!replace.caseCheck->isChecked());
    }

    void findAndFindAgain()
    {
        ScriptedPrompts prompts;
        MessageEdit edit;
        edit.setPlainText(QStringLiteral("one two one"));
        scriptDialog({true, QStringLiteral("one")});
        edit.find(false);
        QCOMPARE(edit.textCursor().selectionStart(), 0);
        // Find again goes on from the current match: 0, then 8, and the third search has nothing
        // left. The message says "No more" because there were matches before; notFound expects
        // another wording when the first search fails.
        edit.find(true);
        QCOMPARE(edit.textCursor().selectionStart(), 8);
        edit.find(true);
        QCOMPARE(prompts.messages(),
                 QStringList{QStringLiteral("No more occurrences of the search text can be found")});
    }

    void notFound()
    {
        ScriptedPrompts prompts;
        MessageEdit edit;
        edit.setPlainText(QStringLiteral("abc"));
        scriptDialog({true, QStringLiteral("zzz")});
        edit.find(false);
        QCOMPARE(prompts.messages(),
                 QStringList{QStringLiteral("No occurrences of the search text can be found")});
    }

    void caseAndBackwards()
    {
        ScriptedPrompts prompts;
        MessageEdit edit;
        edit.setPlainText(QStringLiteral("Abc abc ABC"));
        DialogScript script{true, QStringLiteral("abc")};
        // With case respected, "Abc" at 0 is passed over and the match is at 4.
        script.caseSensitive = true;
        scriptDialog(script);
        edit.find(false);
        QCOMPARE(edit.textCursor().selectionStart(), 4);
        script.caseSensitive = false;
        script.backwards = true;
        // The runner holds a copy, so the changed script must be installed again. Searching
        // backwards without fromCursor starts at the end and finds "ABC" at 8, and find again
        // keeps the direction and goes to 4.
        scriptDialog(script);
        edit.find(false);
        QCOMPARE(edit.textCursor().selectionStart(), 8);
        edit.find(true);
        QCOMPARE(edit.textCursor().selectionStart(), 4);
    }

    void cancelForgetsTheSearch()
    {
        ScriptedPrompts prompts;
        MessageEdit edit;
        edit.setPlainText(QStringLiteral("abc abc"));
        scriptDialog({true, QStringLiteral("abc")});
        edit.find(false);
        // The cancelled dialog has the same text typed in. Find again must then neither move to
        // the second "abc" nor show a message, as there is no search left to repeat.
        scriptDialog({false, QStringLiteral("abc")});
        edit.find(false);
        const int before = edit.textCursor().position();
        edit.find(true);
        QCOMPARE(edit.textCursor().position(), before);
        QVERIFY(prompts.requests().isEmpty());
    }

    void replace_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<int>>("answers"); // prompt answers in order; empty: no prompt
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("report");    // empty: no completion message
        // Answers are button numbers in the order checked in replace(): 1 replaces, 2 replaces
        // all, 3 skips, and 0 closes the box.
        QTest::newRow("nothing found") << "xyz" << QList<int>{} << "xyz"
                                       << "Replace complete - 0 occurrences replaced";
        QTest::newRow("replace all at first prompt") << "a a a" << QList<int>{2} << "bb bb bb"
                                                     << "Replace complete - 3 occurrences replaced";
        QTest::newRow("skip then replace") << "a a" << QList<int>{3, 1} << "a bb"
                                           << "Replace complete - 1 occurrence replaced";
        // Closing the second box keeps the replacement already made and gives no report.
        QTest::newRow("closed ends at once") << "a a" << QList<int>{1, 0} << "bb a" << "";
    }

    void replace()
    {
        QFETCH(QString, text);
        QFETCH(QList<int>, answers);
        QFETCH(QString, result);
        QFETCH(QString, report);
        ScriptedPrompts prompts;
        for (int answer : answers)
            prompts.button(answer, false, PromptKind::PromptBox);
        MessageEdit edit;
        edit.setPlainText(text);
        scriptDialog({true, QStringLiteral("a"), QStringLiteral("bb")});
        edit.replace();
        QCOMPARE(edit.toPlainText(), result);
        // An answer left over would mean that fewer boxes came up than the row foresees.
        QCOMPARE(prompts.pending(), 0);
        QCOMPARE(prompts.messages(), report.isEmpty() ? QStringList() : QStringList{report});
        for (const PromptRequest &request : prompts.requests(PromptKind::PromptBox)) {
            QCOMPARE(request.text, QStringLiteral("Replace this occurrence?"));
            QCOMPARE(request.buttons, (QStringList{"&Replace", "Replace &All", "&Skip"}));
        }
    }

    void replaceWithoutPromptTerminates()
    {
        // A replacement that contains the search text must not be found again.
        ScriptedPrompts prompts;
        MessageEdit edit;
        edit.setPlainText(QStringLiteral("a a"));
        DialogScript script{true, QStringLiteral("a"), QStringLiteral("aa")};
        script.prompt = false;
        scriptDialog(script);
        edit.replace();
        QCOMPARE(edit.toPlainText(), QStringLiteral("aa aa"));
        // Backwards, the search leaves the new text on its other side, so this direction needs a
        // check of its own. Each of the four letters is doubled once, which makes eight.
        script.backwards = true;
        scriptDialog(script);
        edit.replace();
        QCOMPARE(edit.toPlainText(), QStringLiteral("aaaa aaaa"));
    }

    void replaceKeepsFindAgain()
    {
        ScriptedPrompts prompts;
        MessageEdit edit;
        edit.setPlainText(QStringLiteral("x y x"));
        scriptDialog({true, QStringLiteral("x")});
        edit.find(false);
        DialogScript script{true, QStringLiteral("y"), QStringLiteral("z")};
        script.prompt = false;
        scriptDialog(script);
        edit.replace();
        // Replacing "y" must not overwrite the text that find again uses.
        QCOMPARE(edit.searchText, QStringLiteral("x"));
    }

    void history()
    {
        // Eleven entries go into a list that keeps ten, newest first, so "1" drops out. The test
        // for "1" compares whole entries and is not misled by "10" or "11".
        for (int i = 1; i <= 11; ++i)
            FindReplaceDialog::remember(FindReplaceDialog::findHistory(), QString::number(i));
        QCOMPARE(FindReplaceDialog::findHistory().size(), qsizetype(10));
        QCOMPARE(FindReplaceDialog::findHistory().first(), QStringLiteral("11"));
        QVERIFY(!FindReplaceDialog::findHistory().contains(QStringLiteral("1")));
        // Remembering a known text moves it to the front instead of adding a second copy, so the
        // list stays at ten.
        FindReplaceDialog::remember(FindReplaceDialog::findHistory(), QStringLiteral("5"));
        QCOMPARE(FindReplaceDialog::findHistory().first(), QStringLiteral("5"));
        QCOMPARE(FindReplaceDialog::findHistory().count(QStringLiteral("5")), qsizetype(1));
        FindReplaceDialog dialog(false, nullptr);
        QCOMPARE(dialog.findCombo->count(), 10);
        // The history is offered in the list, but the field itself starts empty.
        QCOMPARE(dialog.findCombo->currentText(), QString());
    }
};

QTEST_MAIN(TestFindReplace)
#include "tst_findreplace.moc"
