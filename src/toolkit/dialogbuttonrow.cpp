/*
 * Appends a row of buttons to a dialog's layout and connects them, so the caller needs the
 * returned pointers just for further changes. The dialog is the buttons' parent and deletes them.
 */
#include "toolkit/dialogbuttonrow.h"

#include <QCoreApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>

namespace {

QHBoxLayout *addButtonRow(QBoxLayout *layout)
{
    auto *row = new QHBoxLayout;
    // With this direction the widget added first stands at the far right.
    row->setDirection(QBoxLayout::RightToLeft);
    row->setSpacing(6);
    layout->addLayout(row);
    return row;
}

QString buttonRowText(const char *text)
{
    // Free functions have no tr() of their own, so the translation context is named here.
    return QCoreApplication::translate("DialogButtonRow", text);
}

} // namespace

DialogButtons addDialogButtonRow(QDialog *dialog, QBoxLayout *layout)
{
    QHBoxLayout *row = addButtonRow(layout);
    auto *cancelButton = new QPushButton(buttonRowText("Cancel"), dialog);
    auto *okButton = new QPushButton(buttonRowText("OK"), dialog);
    okButton->setDefault(true);
    row->addWidget(cancelButton);
    row->addWidget(okButton);
    // Added last, the stretch takes the space on the left and pushes the buttons right.
    row->addStretch();

    QObject::connect(okButton, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(cancelButton, &QPushButton::clicked, dialog, &QDialog::reject);
    return {okButton, cancelButton};
}

QPushButton *addCloseButtonRow(QDialog *dialog, QBoxLayout *layout)
{
    QHBoxLayout *row = addButtonRow(layout);
    auto *closeButton = new QPushButton(buttonRowText("Close"), dialog);
    closeButton->setDefault(true);
    row->addWidget(closeButton);
    row->addStretch();
    // Close accepts, so exec returns Accepted here, not Rejected.
    QObject::connect(closeButton, &QPushButton::clicked, dialog, &QDialog::accept);
    return closeButton;
}
