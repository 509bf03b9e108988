#pragma once

class QBoxLayout;
class QDialog;
class QPushButton;

struct DialogButtons
{
    QPushButton *ok;
    QPushButton *cancel;
};

// The button rows at the foot of a dialog, added to `layout` and laid out right to left,
// 6 px apart, after a stretch. OK and Close call the dialog's (virtual) accept, so a dialog
// that checks its fields before closing keeps doing so; Cancel rejects.

// Cancel at the far right, OK, the default, to its left.
DialogButtons addDialogButtonRow(QDialog *dialog, QBoxLayout *layout);
// A single Close button, the default, at the right.
QPushButton *addCloseButtonRow(QDialog *dialog, QBoxLayout *layout);
