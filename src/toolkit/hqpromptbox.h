#pragma once

#include "toolkit/buttonpromptdialog.h"

// The toolkit's twin of MsgBox with the same arguments and results; it keeps the style's
// metrics, puts its text at the top and can be resized. The static functions ask through the
// prompt service.
class hQPromptBox : public ButtonPromptDialog
{
    Q_OBJECT

public:
    hQPromptBox(QWidget *parent, QMessageBox::Icon icon, const QString &text,
                const QString &button1, const QString &button2, const QString &button3,
                const QString &checkText, int defaultButton);

    static bool confirmWithCheck(QWidget *parent, const QString &text, const QString &button1,
                                 const QString &button2, const QString &checkText, bool *ticked,
                                 int defaultButton);
    static int choose(QWidget *parent, const QString &text, const QString &button1,
                      const QString &button2, const QString &button3, const QString &checkText,
                      bool *ticked, int defaultButton);
};
