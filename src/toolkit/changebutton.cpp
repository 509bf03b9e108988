#include "toolkit/changebutton_p.h"

ChangeButton::ChangeButton(bool compact, QWidget *parent) : QPushButton(parent)
{
    if (compact) {
        setText(QStringLiteral("..."));
        // Three dots are no name a screen reader can say.
        setAccessibleName(tr("Change..."));
        const int side = fontMetrics().horizontalAdvance(text()) + 12;
        setFixedSize(side, side);
    } else {
        setText(tr("Change..."));
        setFixedSize(sizeHint());
    }
}
