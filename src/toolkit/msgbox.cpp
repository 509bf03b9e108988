/*
 * Turns the program's questions into runButtonPrompt calls that share one prompt kind and the
 * information icon. The bool functions reduce the numbered result to "was it button 1", while
 * choose hands the number back. The constructor passes its arguments to the base dialog along with
 * this box's fixed style.
 */
#include "toolkit/msgbox.h"

#include "toolkit/promptservice.h"

MsgBox::MsgBox(QWidget *parent, QMessageBox::Icon icon, const QString &text,
               const QString &button1, const QString &button2, const QString &button3,
               const QString &checkText, int defaultButton)
    : ButtonPromptDialog(parent, PromptBoxStyle{true, false, true, false}, icon, text, button1, button2,
                         button3, checkText, defaultButton)
{
}

bool MsgBox::confirm(QWidget *parent, const QString &text, const QString &button1,
                     const QString &button2, int defaultButton)
{
    // Button 2 gives 2 and closing the box gives 0; both compare unequal to 1, so a dismissed
    // question counts as a no.
    return runButtonPrompt(PromptKind::MsgBox, parent, QMessageBox::Information, text, button1,
                           button2, QString(), QString(), nullptr, defaultButton)
        == 1;
}

bool MsgBox::confirmWithCheck(QWidget *parent, const QString &text, const QString &button1,
                              const QString &button2, const QString &checkText, bool *ticked,
                              int defaultButton)
{
    return runButtonPrompt(PromptKind::MsgBox, parent, QMessageBox::Information, text, button1,
                           button2, QString(), checkText, ticked, defaultButton)
        == 1;
}

bool MsgBox::notifyWithCheck(QWidget *parent, const QString &text, const QString &button,
                             const QString &checkText, bool *ticked)
{
    // With a single button, false means the box was closed without pressing it.
    return runButtonPrompt(PromptKind::MsgBox, parent, QMessageBox::Information, text, button,
                           QString(), QString(), checkText, ticked, 0)
        == 1;
}

int MsgBox::choose(QWidget *parent, const QString &text, const QString &button1,
                   const QString &button2, const QString &button3, const QString &checkText,
                   bool *ticked, int defaultButton)
{
    // The number is returned unreduced so that callers can tell button 2 from button 3; they must
    // also expect 0, which is no answer.
    return runButtonPrompt(PromptKind::MsgBox, parent, QMessageBox::Information, text, button1,
                           button2, button3, checkText, ticked, defaultButton);
}
