#pragma once

#include <QDialog>
#include <QList>
#include <QString>
#include <QTextCursor>

#include "app/urls.h"

class QLineEdit;
class QPushButton;
class QTextEdit;
class QTreeWidget;
class QTreeWidgetItem;

// The spell-check dialog: walks an editor's text word by word and stops at each unknown
// word with its suggestions, while the editor shows the word selected. Replace, Replace
// All, Ignore and Add go on to the next unknown word; at the end of the text the dialog
// closes and says so.
class SpellChecker : public QDialog
{
    Q_OBJECT

public:
    explicit SpellChecker(QTextEdit *edit);
    ~SpellChecker() override;

    // The open dialogs; each joins when it is built and leaves when its run ends.
    static const QList<SpellChecker *> &openCheckers();

    // The first step of a run: from the start of the document, or from the word the
    // editor's cursor stands in.
    void start(bool fromCursor);
    // One step: on to the next unknown word, or to the end of the text.
    void checkNext();
    // The current word replaced, in its letter case (all capitals, or a capital first).
    void replaceWord(QString replacement);
    // A URL begins where the check stands.
    bool atUrl();
    // The paragraph begins with the quote prefix.
    bool inQuotedLine();

    QTextEdit *editor() const { return edit; }
    QLineEdit *replacementField() const { return replacement; }
    QTreeWidget *suggestionsList() const { return suggestions; }
    QString currentWord() const { return word; }

public slots:
    void slotAdd();
    void slotIgnore();
    void slotReplace(QTreeWidgetItem *item);
    void slotReplace();
    void slotReplaceAll();
    void slotSelect(QTreeWidgetItem *item);
    void slotSelect();

private:
    void moveToNextWord();
    void finishRun();
    void endOfCheck();
    const QString &paragraphText();

    QLineEdit *replacement = nullptr;
    QTreeWidget *suggestions = nullptr;
    QTextEdit *edit = nullptr;
    QTextCursor checkCursor;
    bool atStart = true;
    QString word;
    bool ended = false;
    // Where the text last examined (a word, punctuation, a place passed over) begins and
    // ends.
    int examinedStart = 0;
    int examinedEnd = 0;

    // The paragraph last looked at, kept while the document is unchanged, so that each word
    // of a long paragraph does not copy and scan it again.
    int paragraphNumber = -1;
    int paragraphRevision = -1;
    QString paragraph;
    URLScanContext paragraphUrls;
};


// Loads the dictionaries and starts a run over the editor; false, after "There are no
// spelling dictionaries loaded", when there is none.
bool runSpellChecker(QTextEdit *edit, bool fromCursor);
// A run works on that editor (and moves its selection).
bool isSpellChecking(const QTextEdit *edit);
