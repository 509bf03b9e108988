/*
 * Pairs a line of text with a button that opens a file dialog and writes the chosen path into the
 * line. The line's text is the value; startDir just decides where the dialog opens while the line
 * is empty. DirEdit reuses this with a directory dialog in its own slotChangeClicked.
 */
#include "toolkit/fileedit.h"

#include "toolkit/changebutton_p.h"
#include "toolkit/promptservice.h"
#include "toolkit/util/pathhelpers.h"

#include <QHBoxLayout>
#include <QLineEdit>

FileEdit::FileEdit(const QString &startDirectory, const QString &filter, const QString &text,
                   bool readOnly, QWidget *parent)
    : QWidget(parent), line(new QLineEdit(text, this)), button(new ChangeButton(false, this)),
      fileFilter(filter), startDir(startDirectory)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    // Read-only stops typing alone; the button and setText still change the path.
    line->setReadOnly(readOnly);
    layout->addWidget(line);
    layout->addWidget(button);
    setFocusProxy(button);
    connect(button, &QPushButton::clicked, this, [this] { slotChangeClicked(); });
}

FileEdit::FileEdit(const QString &startDirectory, const QString &filter, const QString &text,
                   QWidget *parent)
    : FileEdit(startDirectory, filter, text, false, parent)
{
}

void FileEdit::setText(const QString &text)
{
    line->setText(text);
}

QString FileEdit::text() const
{
    return line->text();
}

QString FileEdit::dialogStart() const
{
    // The current path takes precedence, so the dialog opens at the present choice.
    return line->text().isEmpty() ? startDir : line->text();
}

void FileEdit::takeChoice(const QString &path)
{
    line->setText(path);
    // Remembered for later: if the line is emptied, the next dialog opens in the directory of the
    // last choice.
    startDir = dirName(path);
}

void FileEdit::slotChangeClicked()
{
    const QString path = promptOpenFileName(this, tr("Select File"), dialogStart(), fileFilter);
    // An empty path means the dialog was cancelled, and the old text stays.
    if (!path.isEmpty())
        takeChoice(path);
}

DirEdit::DirEdit(const QString &startDirectory, const QString &text, bool readOnly,
                 QWidget *parent)
    : FileEdit(startDirectory, QString(), text, readOnly, parent)
{
}

DirEdit::DirEdit(const QString &startDirectory, const QString &text, QWidget *parent)
    : DirEdit(startDirectory, text, false, parent)
{
}

void DirEdit::slotChangeClicked()
{
    const QString path = promptExistingDirectory(this, tr("Select Directory"), dialogStart(),
                                                 QFileDialog::ShowDirsOnly);
    if (!path.isEmpty())
        takeChoice(path);
}
