#include "toolkit/hqpromptbox.h"

#include "toolkit/promptboxlayout.h"
#include "toolkit/promptservice.h"

#include <QCheckBox>

hQPromptBox::hQPromptBox(QWidget *parent, QMessageBox::Icon icon, const QString &text,
                         const QString &button1, const QString &button2, const QString &button3,
                         const QString &checkText, int defaultButton)
    : QDialog(parent)
{
    const PromptBoxStyle style{false, true, false};
    checkBox = buildPromptBox(this, style, icon, text, button1, button2, button3, checkText,
                              defaultButton);
}

bool hQPromptBox::isTicked() const
{
    return checkBox && checkBox->isChecked();
}

void hQPromptBox::slotButton1() { done(1); }
void hQPromptBox::slotButton2() { done(2); }
void hQPromptBox::slotButton3() { done(3); }

bool hQPromptBox::confirmWithCheck(QWidget *parent, const QString &text, const QString &button1,
                                   const QString &button2, const QString &checkText,
                                   bool *ticked, int defaultButton)
{
    return runButtonPrompt(PromptKind::PromptBox, parent, QMessageBox::Information, text,
                           button1, button2, QString(), checkText, ticked, defaultButton)
        == 1;
}

int hQPromptBox::choose(QWidget *parent, const QString &text, const QString &button1,
                        const QString &button2, const QString &button3,
                        const QString &checkText, bool *ticked, int defaultButton)
{
    return runButtonPrompt(PromptKind::PromptBox, parent, QMessageBox::Information, text,
                           button1, button2, button3, checkText, ticked, defaultButton);
}
