/*
 * Asks for a search text, options and, in replace mode, a replacement, and offers the texts used
 * before. The caller creates the dialog, passes it to run() and reads the fields from it
 * afterwards. The two histories are shared by all instances and live as long as the process; OK
 * updates them, Cancel does not. A runner set beforehand takes the place of the modal exec().
 */
#include "viewer/findreplacedialog_p.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

FindReplaceDialog::FindReplaceDialog(bool replace, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint)
{
    setWindowTitle(replace ? tr("Replace Text") : tr("Find Text"));
    auto *layout = new QVBoxLayout(this);
    auto makeCombo = [this, layout](const QString &label, const QStringList &history) {
        auto *caption = new QLabel(label, this);
        auto *combo = new QComboBox(this);
        combo->setEditable(true);
        combo->addItems(history);
        // Adding items to an empty combo box selects the first one; without these two lines the
        // dialog would open with the latest text filled in.
        combo->setCurrentIndex(-1);
        combo->setEditText(QString());
        caption->setBuddy(combo);
        layout->addWidget(caption);
        layout->addWidget(combo);
        return combo;
    };
    findCombo = makeCombo(tr("&Text To Find:"), findHistory());
    if (replace)
        replaceCombo = makeCombo(tr("&Replace With:"), replaceHistory());

    auto *options = new QGroupBox(tr("Options"), this);
    auto *grid = new QGridLayout(options);
    caseCheck = new QCheckBox(tr("&Case Sensitive"), options);
    fromCursorCheck = new QCheckBox(tr("&From Cursor"), options);
    wholeWordsCheck = new QCheckBox(tr("&Whole Words Only"), options);
    backwardsCheck = new QCheckBox(tr("Find &Backwards"), options);
    grid->addWidget(caseCheck, 0, 0);
    grid->addWidget(fromCursorCheck, 0, 1);
    grid->addWidget(wholeWordsCheck, 1, 0);
    grid->addWidget(backwardsCheck, 1, 1);
    if (replace) {
        promptCheck = new QCheckBox(tr("&Prompt On Replace"), options);
        promptCheck->setChecked(true);
        grid->addWidget(promptCheck, 2, 0);
    }
    layout->addWidget(options);

    auto *line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    layout->addWidget(line);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *ok = new QPushButton(tr("OK"), this);
    ok->setDefault(true);
    auto *cancel = new QPushButton(tr("Cancel"), this);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &FindReplaceDialog::slotOK);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

QString FindReplaceDialog::searchText() const
{
    return findCombo->currentText();
}

QString FindReplaceDialog::replacementText() const
{
    // Find mode creates no replace combo, so the pointer stays null there and the result is empty.
    return replaceCombo ? replaceCombo->currentText() : QString();
}

QStringList &FindReplaceDialog::findHistory()
{
    static QStringList history;
    return history;
}

QStringList &FindReplaceDialog::replaceHistory()
{
    static QStringList history;
    return history;
}

// Keeps the newest text first, without duplicates and with at most ten entries: a known text moves
// to the front, an eleventh pushes out the oldest. The comparison is case sensitive. The text must
// not refer to an entry of the list itself, since that is removed before the text is put in front.
void FindReplaceDialog::remember(QStringList &history, const QString &text)
{
    if (text.isEmpty())
        return;
    history.removeAll(text);
    history.prepend(text);
    while (history.size() > 10)
        history.removeLast();
}

void FindReplaceDialog::slotOK()
{
    remember(findHistory(), searchText());
    // In find mode the replacement is empty and remember() ignores it, so the replace history
    // stays as it was.
    remember(replaceHistory(), replacementText());
    accept();
}

namespace {

FindReplaceDialog::Runner &findDialogRunner()
{
    static FindReplaceDialog::Runner runner;
    return runner;
}

} // namespace

int FindReplaceDialog::run(FindReplaceDialog &dialog)
{
    if (findDialogRunner())
        return findDialogRunner()(dialog);
    return dialog.exec();
}

// Applies to later run() calls of the whole process; setting an empty runner brings back exec().
void FindReplaceDialog::setRunner(Runner runner)
{
    findDialogRunner() = std::move(runner);
}
