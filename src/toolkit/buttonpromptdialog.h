#pragma once

#include "toolkit/promptboxlayout.h"

#include <QDialog>
#include <QMessageBox>

class QCheckBox;

// What MsgBox and hQPromptBox share: the box built in the look of one of them, button n
// ending it with the result n (closing it otherwise gives 0), and its check box's state.
class ButtonPromptDialog : public QDialog
{
    Q_OBJECT

public:
    // False when there is no check box.
    bool isTicked() const;

public slots:
    void slotButton1();
    void slotButton2();
    void slotButton3();

protected:
    ButtonPromptDialog(QWidget *parent, const PromptBoxStyle &style, QMessageBox::Icon icon,
                       const QString &text, const QString &button1, const QString &button2,
                       const QString &button3, const QString &checkText, int defaultButton);

private:
    QCheckBox *checkBox = nullptr;
};
