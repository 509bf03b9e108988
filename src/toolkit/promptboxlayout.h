#pragma once

#include <QMessageBox>
#include <QString>

class QCheckBox;
class QDialog;

// The look shared by MsgBox and hQPromptBox; the two differ only in these points.
struct PromptBoxStyle
{
    bool ownMetrics;      // margin 8, row spacing 6, 6 pixels before the check and button rows
    bool textAtTop;       // text label aligned left and top instead of the label's default
    bool fixedSize;       // the user cannot resize the box
    // The text is HTML its caller wrote (and escaped what it quotes); otherwise it is shown
    // as it stands, so that a URL or file name from a message cannot lay out the prompt.
    bool richText;
};

// Builds the icon, text, optional check box and button rows into dialog, connecting button
// n to the dialog's slotButton<n>(). Returns the check box, null without a check text.
QCheckBox *buildPromptBox(QDialog *dialog, const PromptBoxStyle &style, QMessageBox::Icon icon,
                          const QString &text, const QString &button1, const QString &button2,
                          const QString &button3, const QString &checkText, int defaultButton);
