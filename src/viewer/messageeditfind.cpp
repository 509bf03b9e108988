/*
 * Finds and replaces text in the editor's document. A search keeps the dialog's answers in
 * members, so that a repeat can go on without asking, while a replace holds its answers in locals
 * and loops until nothing more matches. Both complete a pending import first, since text still
 * waiting to be appended would be missed, and both start at the cursor or at the end of the
 * document that suits the direction.
 */
#include "viewer/messageedit.h"

#include "toolkit/hqpromptbox.h"
#include "viewer/findreplacedialog_p.h"

#include <QCheckBox>
#include <QTextCursor>
#include <QTextDocument>

namespace {

QTextDocument::FindFlags findFlagsFor(bool caseSensitive, bool backwards, bool wholeWords)
{
    QTextDocument::FindFlags flags;
    if (caseSensitive)
        flags |= QTextDocument::FindCaseSensitively;
    if (backwards)
        flags |= QTextDocument::FindBackward;
    if (wholeWords)
        flags |= QTextDocument::FindWholeWords;
    return flags;
}

void moveToSearchStart(MessageEdit *editor, bool backwards)
{
    QTextCursor cursor = editor->textCursor();
    cursor.clearSelection();
    cursor.movePosition(backwards ? QTextCursor::End : QTextCursor::Start);
    editor->setTextCursor(cursor);
}

} // namespace

void MessageEdit::find(bool again)
{
    finishImport();
    if (!again) {
        // Cleared before the dialog runs: after a cancelled dialog a repeat finds an empty text
        // and returns silently, instead of repeating an older search.
        searchText.clear();
        FindReplaceDialog dialog(false, this);
        if (FindReplaceDialog::run(dialog) != QDialog::Accepted)
            return;
        searchText = dialog.searchText();
        searchCaseSensitive = dialog.caseCheck->isChecked();
        searchBackwards = dialog.backwardsCheck->isChecked();
        searchWholeWords = dialog.wholeWordsCheck->isChecked();
        if (!dialog.fromCursorCheck->isChecked())
            moveToSearchStart(this, searchBackwards);
    }
    if (searchText.isEmpty())
        return;
    // The search starts beyond the cursor's selection in the given direction. The last match is
    // that selection, so a repeat moves on to the next one.
    const QTextCursor match = document()->find(
        searchText, textCursor(),
        findFlagsFor(searchCaseSensitive, searchBackwards, searchWholeWords));
    if (!match.isNull()) {
        setTextCursor(match);
        return;
    }
    showInformation(again ? tr("No more occurrences of the search text can be found")
                          : tr("No occurrences of the search text can be found"),
                    this);
}

void MessageEdit::replace()
{
    finishImport();
    FindReplaceDialog dialog(true, this);
    if (FindReplaceDialog::run(dialog) != QDialog::Accepted)
        return;
    const QString text = dialog.searchText();
    const QString replacement = dialog.replacementText();
    const bool backwards = dialog.backwardsCheck->isChecked();
    const QTextDocument::FindFlags flags = findFlagsFor(
        dialog.caseCheck->isChecked(), backwards, dialog.wholeWordsCheck->isChecked());
    bool prompting = dialog.promptCheck->isChecked();
    if (!dialog.fromCursorCheck->isChecked())
        moveToSearchStart(this, backwards);
    if (text.isEmpty())
        return;

    int count = 0;
    QTextCursor cursor = textCursor();
    for (;;) {
        const QTextCursor match = document()->find(text, cursor, flags);
        if (match.isNull())
            break;
        setTextCursor(match);
        cursor = match;
        if (prompting) {
            // Answer 2 stops the prompting and falls through, so this occurrence is replaced too.
            // An answer other than 1 to 3 ends the run without the closing count; replacements
            // already made stay.
            const int answer = hQPromptBox::choose(this, tr("Replace this occurrence?"),
                                                   tr("&Replace"), tr("Replace &All"),
                                                   tr("&Skip"), QString(), nullptr, 1);
            if (answer == 2)
                prompting = false;
            else if (answer == 3) {
                // Searching on from the match's far end, so it is not found again.
                if (backwards)
                    cursor.setPosition(match.selectionStart());
                else
                    cursor.setPosition(match.selectionEnd());
                continue;
            } else if (answer != 1)
                return;
        }
        // Overwrites the selected match and leaves the cursor behind the new text, so replacing
        // "a" with "aa" going forwards does not find its own output.
        cursor.insertText(replacement);
        // Backwards the search must go on from before the new text: 3 characters inserted at 10
        // leave the cursor at 13, and 13 - 3 puts it back to 10.
        if (backwards)
            cursor.setPosition(cursor.position() - int(replacement.size()));
        setTextCursor(cursor);
        ++count;
    }
    showInformation(count == 1 ? tr("Replace complete - 1 occurrence replaced")
                               : tr("Replace complete - %1 occurrences replaced").arg(count),
                    this);
}
