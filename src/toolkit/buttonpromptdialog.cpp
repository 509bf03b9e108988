/*
 * Leaves the whole construction of the box to buildPromptBox and keeps the check box it returns,
 * which isTicked can still read once a button has ended the dialog.
 */
#include "toolkit/buttonpromptdialog.h"

#include <QCheckBox>

ButtonPromptDialog::ButtonPromptDialog(QWidget *parent, const PromptBoxStyle &style,
                                       QMessageBox::Icon icon, const QString &text,
                                       const QString &button1, const QString &button2,
                                       const QString &button3, const QString &checkText,
                                       int defaultButton)
    : QDialog(parent)
{
    checkBox = buildPromptBox(this, style, icon, text, button1, button2, button3, checkText,
                              defaultButton);
}

bool ButtonPromptDialog::isTicked() const
{
    return checkBox && checkBox->isChecked();
}

// done(n) hides the dialog and makes exec return n; 0 stays free because it is the value of
// QDialog::Rejected.
void ButtonPromptDialog::slotButton1() { done(1); }
void ButtonPromptDialog::slotButton2() { done(2); }
void ButtonPromptDialog::slotButton3() { done(3); }
