#pragma once

#include <QDialog>
#include <QStringList>

#include <functional>

class QCheckBox;
class QComboBox;

// The Find and Replace dialog; the texts of earlier searches and replacements are kept for
// the rest of the run (most recent first, at most ten, no repeats).
class FindReplaceDialog : public QDialog
{
    Q_OBJECT

public:
    FindReplaceDialog(bool replace, QWidget *parent);

    QString searchText() const;
    QString replacementText() const;

    QComboBox *findCombo = nullptr;
    QComboBox *replaceCombo = nullptr;
    QCheckBox *caseCheck = nullptr;
    QCheckBox *wholeWordsCheck = nullptr;
    QCheckBox *backwardsCheck = nullptr;
    QCheckBox *fromCursorCheck = nullptr;
    QCheckBox *promptCheck = nullptr;

    static QStringList &findHistory();
    static QStringList &replaceHistory();
    static void remember(QStringList &history, const QString &text);

    // Runs the dialog modally; tests replace this to fill in and accept it.
    using Runner = std::function<int(FindReplaceDialog &dialog)>;
    static int run(FindReplaceDialog &dialog);
    static void setRunner(Runner runner);

public slots:
    void slotOK();
};
