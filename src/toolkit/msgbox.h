#pragma once

#include "toolkit/buttonpromptdialog.h"

// The program's modal prompt: an icon, a word-wrapped text, an optional centred check box
// and up to three buttons; button n ends it with the result n, closing it otherwise with 0.
// The static functions ask through the prompt service, so tests answer them from a script.
class MsgBox : public ButtonPromptDialog
{
    Q_OBJECT

public:
    MsgBox(QWidget *parent, QMessageBox::Icon icon, const QString &text, const QString &button1,
           const QString &button2, const QString &button3, const QString &checkText,
           int defaultButton);

    static bool confirm(QWidget *parent, const QString &text, const QString &button1,
                        const QString &button2, int defaultButton);
    static bool confirmWithCheck(QWidget *parent, const QString &text, const QString &button1,
                                 const QString &button2, const QString &checkText, bool *ticked,
                                 int defaultButton);
    static bool notifyWithCheck(QWidget *parent, const QString &text, const QString &button,
                                const QString &checkText, bool *ticked);
    static int choose(QWidget *parent, const QString &text, const QString &button1,
                      const QString &button2, const QString &button3, const QString &checkText,
                      bool *ticked, int defaultButton);
};
