/*
 * A modal dialog that turns one of four radio buttons into a format code. getFormat runs it;
 * accept() copies the choice into chosenFormat, which stays 0 until then, and getFormat reads it
 * back only after acceptance.
 */
#include "app/exportdialog.h"

#include "toolkit/dialogbuttonrow.h"
#include "toolkit/hqbuttongroupbox.h"
#include "toolkit/hqwindowline.h"

#include <QButtonGroup>
#include <QRadioButton>
#include <QVBoxLayout>

ExportDialog::ExportDialog(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint)
{
    setWindowTitle(tr("Export Messages"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);

    auto *formats = new hQButtonGroupBox(tr("File Format"), this);
    formats->buttonGroup()->setExclusive(true);
    // The code becomes the button's id in the group, but accept() tests the buttons themselves, so
    // a code changed here has to be changed there as well.
    auto addButton = [formats](const QString &text, int code) {
        auto *button = new QRadioButton(text, formats);
        formats->buttonGroup()->addButton(button, code);
        formats->buttonColumn()->addWidget(button);
        return button;
    };
    mboxButton = addButton(tr("UNIX mailbox (&mbox) format"), 1);
    rmailButton = addButton(tr("#! &rmail separated format"), 2);
    rnewsButton = addButton(tr("#! r&news separated format"), 3);
    ctrlAButton = addButton(tr("Ctrl-&A separated format"), 4);
    mboxButton->setChecked(true);
    layout->addWidget(formats);

    layout->addWidget(new hQWindowLine(this));

    addDialogButtonRow(this, layout);
}

void ExportDialog::accept()
{
    // Whatever the three tests do not catch is mbox, the button checked at the start.
    if (rmailButton->isChecked())
        chosenFormat = 2;
    else if (rnewsButton->isChecked())
        chosenFormat = 3;
    else if (ctrlAButton->isChecked())
        chosenFormat = 4;
    else
        chosenFormat = 1;
    QDialog::accept();
}

int ExportDialog::getFormat(QWidget *parent)
{
    ExportDialog dialog(parent);
    if (dialog.exec() != QDialog::Accepted)
        return 0;
    return dialog.format();
}
