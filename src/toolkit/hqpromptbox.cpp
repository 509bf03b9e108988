/*
 * Offers the same prompt in two ways: as a dialog object built with a fixed box style, or through
 * static functions that hand the question to runButtonPrompt() with the information icon. The
 * constructor itself does not go through that call.
 */
#include "toolkit/hqpromptbox.h"

#include "toolkit/promptservice.h"

hQPromptBox::hQPromptBox(QWidget *parent, QMessageBox::Icon icon, const QString &text,
                         const QString &button1, const QString &button2, const QString &button3,
                         const QString &checkText, int defaultButton)
    : ButtonPromptDialog(parent, PromptBoxStyle{false, true, false, true}, icon, text, button1, button2,
                         button3, checkText, defaultButton)
{
}

bool hQPromptBox::confirmWithCheck(QWidget *parent, const QString &text, const QString &button1,
                                   const QString &button2, const QString &checkText,
                                   bool *ticked, int defaultButton)
{
    // Only the result 1 counts as confirmation; every other result gives false. The third button's
    // text is left empty.
    return runButtonPrompt(PromptKind::PromptBox, parent, QMessageBox::Information, text,
                           button1, button2, QString(), checkText, ticked, defaultButton)
        == 1;
}

int hQPromptBox::choose(QWidget *parent, const QString &text, const QString &button1,
                        const QString &button2, const QString &button3,
                        const QString &checkText, bool *ticked, int defaultButton)
{
    // The result is passed on as it comes, so the caller can tell the buttons apart.
    return runButtonPrompt(PromptKind::PromptBox, parent, QMessageBox::Information, text,
                           button1, button2, button3, checkText, ticked, defaultButton);
}
