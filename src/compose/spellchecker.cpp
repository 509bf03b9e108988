/*
 * Runs a spelling check as a chain of steps driven by the dialog's buttons. runSpellChecker loads
 * the words, builds the dialog and calls start, which places checkCursor and enters checkNext.
 * That loop examines place after place and returns at an unknown word; a button's slot then
 * changes the text or the word table and calls checkNext again. The steps share checkCursor, whose
 * selection is the current word, and the range examinedStart to examinedEnd, from which
 * moveToNextWord goes on. endOfCheck closes the run once, at the end of the text or when the
 * dialog is destroyed.
 */
#include "compose/spellchecker_p.h"

#include "compose/spell.h"
#include "toolkit/hqwindowline.h"
#include "toolkit/settings/config.h"
#include "toolkit/waitcursor.h"
#include "viewer/messageedit.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <memory>

namespace {

// The constructor adds a dialog and endOfCheck, which the destructor also calls, takes it out, so
// the list holds no pointer to a destroyed dialog.
QList<SpellChecker *> &openCheckerList()
{
    static QList<SpellChecker *> checkers;
    return checkers;
}

// Runs of ASCII letters joined by single apostrophes or hyphens, or letters each followed
// by a full stop (abbreviations): words with digits or other letters are never checked.
const QRegularExpression &checkedWordPattern()
{
    // The anchors make the whole selection match: "don't" fits the first form and "e.g." the
    // second, while "dogs'" and "x2" fit neither and are passed over as if known.
    static const QRegularExpression pattern(
        QStringLiteral("\\A(?:(?:[A-Za-z]+(?:['\\-][A-Za-z]+)*)|(?:(?:[A-Za-z]\\.)+))\\z"));
    return pattern;
}

// ASCII only, like the pattern above; QChar::isLetter would also join accented letters, which the
// pattern then refuses.
bool isWordLetter(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}

// The editor's word movement stops at an apostrophe, which would check "isn't" as "isn"
// and "t": a selected word is carried on over an apostrophe between letters.
void extendOverApostrophes(QTextCursor &cursor)
{
    const QTextBlock block = cursor.block();
    const QString text = block.text();
    for (;;) {
        const int at = cursor.position() - block.position();
        // For "isn't" with the cursor after "isn", at is 3: an apostrophe stands there with "n"
        // before and "t" after, so the selection grows to 5, where the bounds test ends the loop.
        // A word with a second apostrophe takes another round.
        if (at + 1 >= text.size() || text.at(at) != QLatin1Char('\'') || !isWordLetter(text.at(at + 1))
            || at == 0 || !isWordLetter(text.at(at - 1)))
            return;
        cursor.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
        cursor.movePosition(QTextCursor::EndOfWord, QTextCursor::KeepAnchor);
    }
}

// The same backwards, for a start in the middle of such a word.
void startOverApostrophes(QTextCursor &cursor)
{
    const QTextBlock block = cursor.block();
    const QString text = block.text();
    for (;;) {
        const int at = cursor.position() - block.position();
        // Two characters are read before the cursor and one at it, hence both bounds. In "isn't"
        // the test passes only with the cursor at 4, between the apostrophe and the "t".
        if (at < 2 || at >= text.size() || text.at(at - 1) != QLatin1Char('\'')
            || !isWordLetter(text.at(at - 2)) || !isWordLetter(text.at(at)))
            return;
        cursor.movePosition(QTextCursor::PreviousCharacter);
        cursor.movePosition(QTextCursor::StartOfWord);
    }
}

} // namespace

SpellChecker::SpellChecker(QTextEdit *editor)
    : QDialog(editor, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint),
      edit(editor)
{
    setModal(true);
    // Closing by any route deletes the dialog, so runSpellChecker keeps no pointer to it.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(tr("Check Spelling"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    auto *top = new QHBoxLayout;
    auto *left = new QVBoxLayout;
    replacement = new QLineEdit(this);
    suggestions = new QTreeWidget(this);
    left->addWidget(replacement);
    left->addWidget(suggestions);
    top->addLayout(left);
    auto *buttons = new QVBoxLayout;
    buttons->setSpacing(6);
    auto *replace = new QPushButton(tr("&Replace"), this);
    auto *replaceAll = new QPushButton(tr("Replace &All"), this);
    auto *ignore = new QPushButton(tr("&Ignore"), this);
    auto *add = new QPushButton(tr("A&dd"), this);
    for (QPushButton *button : {replace, replaceAll, ignore, add})
        buttons->addWidget(button);
    buttons->addStretch();
    top->addLayout(buttons);
    layout->addLayout(top);
    layout->addWidget(new hQWindowLine(this));
    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    auto *close = new QPushButton(tr("Close"), this);
    close->setDefault(true);
    bottom->addWidget(close);
    layout->addLayout(bottom);

    suggestions->setHeaderLabels({tr("Suggestions")});
    suggestions->setColumnWidth(0, 300);
    suggestions->header()->setSortIndicatorShown(false);
    suggestions->setAllColumnsShowFocus(true);
    suggestions->header()->setStretchLastSection(true);
    suggestions->setRootIsDecorated(false);
    suggestions->setSelectionMode(QAbstractItemView::SingleSelection);
    suggestions->setMinimumWidth(300);
    suggestions->setSortingEnabled(false);

    connect(replace, &QPushButton::clicked, this, qOverload<>(&SpellChecker::slotReplace));
    connect(replaceAll, &QPushButton::clicked, this, &SpellChecker::slotReplaceAll);
    connect(ignore, &QPushButton::clicked, this, &SpellChecker::slotIgnore);
    connect(add, &QPushButton::clicked, this, &SpellChecker::slotAdd);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // A click on the item already selected changes no selection, so this connection is needed to
    // put a suggestion back after the user has typed over it. The next one serves selection by
    // keyboard.
    connect(suggestions, &QTreeWidget::itemClicked, this,
            qOverload<QTreeWidgetItem *>(&SpellChecker::slotSelect));
    connect(suggestions, &QTreeWidget::itemSelectionChanged, this, qOverload<>(&SpellChecker::slotSelect));
    connect(suggestions, &QTreeWidget::itemDoubleClicked, this,
            qOverload<QTreeWidgetItem *>(&SpellChecker::slotReplace));

    openCheckerList().append(this);
}

SpellChecker::~SpellChecker()
{
    endOfCheck();
}

// What ends every run, at the end of the text or when the dialog goes: ignored words and
// Replace All choices last one run, added words are written now.
void SpellChecker::endOfCheck()
{
    openCheckerList().removeAll(this);
    if (ended)
        return;
    // finishRun gets here first and the destructor again later. Without the flag the second call
    // could forget the ignored words and replacements of a run started in between.
    ended = true;
    Spell::dictionary().forgetIgnoredWords();
    Spell::dictionary().forgetReplacements();
    Spell::dictionary().saveUserWords();
}

void SpellChecker::start(bool fromCursor)
{
    atStart = true;
    if (fromCursor) {
        // textCursor returns a copy, so moving checkCursor shows nothing in the editor until
        // checkNext sets it there.
        checkCursor = edit->textCursor();
        checkCursor.clearSelection();
    } else {
        checkCursor = QTextCursor(edit->document());
    }
    checkNext();
}

const QString &SpellChecker::paragraphText()
{
    const QTextBlock block = checkCursor.block();
    const int revision = edit->document()->revision();
    // A replacement changes the text but not the paragraph's number, so the revision is compared
    // too. The returned reference holds the current paragraph only until a later call refreshes
    // it.
    if (block.blockNumber() != paragraphNumber || revision != paragraphRevision) {
        paragraphNumber = block.blockNumber();
        paragraphRevision = revision;
        paragraph = block.text();
        paragraphUrls = urlScanContext(paragraph);
    }
    return paragraph;
}

bool SpellChecker::atUrl()
{
    const QString &text = paragraphText();
    return urlLength(text, checkCursor.positionInBlock(), paragraphUrls) != 0;
}

bool SpellChecker::inQuotedLine()
{
    return paragraphText().startsWith(Config::getString(ConfigKey::QuotePrefix));
}

// The editor's word movement steps over the word it starts in; from the end of a run of
// punctuation that touches a word ("(teh", "://example") it would step over that word
// unchecked. So the next place is taken from the end of what was examined, and the word
// movement is used only to get past white space or a place that was passed over.
void SpellChecker::moveToNextWord()
{
    if (atStart) {
        checkCursor.movePosition(QTextCursor::StartOfWord);
        startOverApostrophes(checkCursor);
        atStart = false;
    } else if (examinedEnd > examinedStart) {
        // characterCount includes the final paragraph separator, so the last valid position is one
        // less: "abc" counts 4 and ends at 3. The limit matters when the text has become shorter
        // since the last step.
        checkCursor.setPosition(qMin(examinedEnd, edit->document()->characterCount() - 1));
        // After "teh" in "teh cat" the cursor is at 3, on a space, and moves to 4; after "(" in
        // "(teh" it is already on the word and stays. A paragraph's end also reads as white space,
        // so the movement crosses into the next paragraph.
        if (edit->document()->characterAt(checkCursor.position()).isSpace())
            checkCursor.movePosition(QTextCursor::NextWord);
    } else {
        checkCursor.setPosition(qMin(examinedStart, edit->document()->characterCount() - 1));
        checkCursor.movePosition(QTextCursor::NextWord);
        // A word movement that stands still would check the same place for ever.
        if (checkCursor.position() <= examinedStart && !checkCursor.atEnd())
            checkCursor.movePosition(QTextCursor::NextCharacter);
    }
    // The range starts empty, which marks the place as passed over until checkNext sets its end.
    examinedStart = examinedEnd = checkCursor.position();
}

void SpellChecker::checkNext()
{
    auto busy = std::make_unique<WaitCursor>(true);
    const bool checkQuoted = Config::getBool(ConfigKey::SpellCheckQuotedText);
    const QRegularExpression &pattern = checkedWordPattern();
    while (!checkCursor.atEnd()) {
        moveToNextWord();
        // Leaving here keeps the examined range empty, so the next round goes on by word movement.
        if (atUrl() || (!checkQuoted && inQuotedLine()))
            continue;
        checkCursor.movePosition(QTextCursor::EndOfWord, QTextCursor::KeepAnchor);
        extendOverApostrophes(checkCursor);
        // Taken before the word is judged, so that punctuation and words with digits also count as
        // examined.
        examinedEnd = checkCursor.position();
        const QString selected = checkCursor.selectedText();
        if (selected.isEmpty() || !pattern.match(selected).hasMatch())
            continue;
        word = selected;
        bool known = false;
        QString chosen;
        lookupWord(word, &known, &chosen);
        if (!known) {
            // The field starts with the unknown word itself, which is what Ignore and Add use
            // unless the user edits it.
            replacement->setText(word);
            suggestions->clear();
            // The editor shows the word selected, and checkCursor keeps the same selection for
            // replaceWord to overwrite.
            edit->setTextCursor(checkCursor);
            for (const QString &suggestion : ::suggestions(word))
                new QTreeWidgetItem(suggestions, QStringList(suggestion));
            raise();
            show();
            return;
        }
        // A Replace All choice is applied without stopping, and the loop goes on behind the
        // inserted text. A word known from the table has no replacement and stays as it is.
        if (!chosen.isEmpty())
            replaceWord(chosen);
    }
    // Released before finishRun, so that the closing message does not appear under the wait
    // cursor.
    busy.reset();
    finishRun();
}

void SpellChecker::finishRun()
{
    endOfCheck();
    // accept sets the dialog up for deletion, so the editor is copied out of the member before the
    // message is shown.
    QTextEdit *checked = edit;
    accept();
    showInformation(tr("Spell check complete"), checked);
}

void SpellChecker::replaceWord(QString text)
{
    // "TEH" with "the" gives "THE", and "Teh" gives "The". An empty text has no first letter to
    // raise; inserting it just deletes the selected word.
    if (!text.isEmpty() && !word.isEmpty()) {
        if (word == word.toUpper())
            text = text.toUpper();
        else if (word.at(0) == word.at(0).toUpper())
            text[0] = text.at(0).toUpper();
    }
    checkCursor.insertText(text);
    // The end moves with the new text: "teh" at 10 to 13 replaced by "their" ends at 15, and the
    // next step starts there.
    examinedEnd = checkCursor.position();
}

void SpellChecker::slotSelect(QTreeWidgetItem *item)
{
    if (item)
        replacement->setText(item->text(0));
}

void SpellChecker::slotSelect()
{
    const QList<QTreeWidgetItem *> chosen = suggestions->selectedItems();
    if (!chosen.isEmpty())
        slotSelect(chosen.first());
}

// The item is not needed, as selecting it has already put its text in the field.
void SpellChecker::slotReplace(QTreeWidgetItem *)
{
    slotReplace();
}

void SpellChecker::slotReplace()
{
    replaceWord(replacement->text());
    checkNext();
}

void SpellChecker::slotReplaceAll()
{
    const QString trimmed = replacement->text().trimmed();
    // Only later occurrences are affected, when checkNext looks them up. An empty field stores
    // nothing and removes just this occurrence.
    if (!trimmed.isEmpty())
        addReplacement(word, trimmed);
    replaceWord(replacement->text());
    checkNext();
}

void SpellChecker::slotIgnore()
{
    const QString trimmed = replacement->text().trimmed();
    if (!trimmed.isEmpty())
        Spell::dictionary().ignoreWord(trimmed);
    checkNext();
}

void SpellChecker::slotAdd()
{
    const QString trimmed = replacement->text().trimmed();
    if (!trimmed.isEmpty())
        Spell::dictionary().addUserWord(trimmed);
    checkNext();
}

bool runSpellChecker(QTextEdit *edit, bool fromCursor)
{
    if (!loadDictionaries()) {
        showInformation(SpellChecker::tr("There are no spelling dictionaries loaded"), edit);
        return false;
    }
    auto *checker = new SpellChecker(edit);
    // When no word is unknown, the whole run, closing message included, takes place inside this
    // call; true means that a run began, not that it is still open.
    checker->start(fromCursor);
    return true;
}

const QList<SpellChecker *> &SpellChecker::openCheckers()
{
    return openCheckerList();
}

bool isSpellChecking(const QTextEdit *edit)
{
    // A finished dialog has left the list before its closing message, so the answer is already
    // false while that message shows.
    for (const SpellChecker *checker : SpellChecker::openCheckers())
        if (checker->editor() == edit)
            return true;
    return false;
}
