#pragma once

#include <QWidget>

class QCheckBox;

// Four three-state boxes for the message states a clause asks about: "Read" (R), "Replied"
// (A), "Flagged" (F), "Attachments" (T). Ticked means the state must be set (the upper-case
// letter), cleared that it must not be (lower case), the middle state that it does not matter.
class FlagEdit : public QWidget
{
    Q_OBJECT

public:
    explicit FlagEdit(QWidget *parent);

    void setFlags(const QString &text);
    QString flags() const;
    QCheckBox *box(int index) const { return boxes[index]; }

private:
    QCheckBox *boxes[4];
};
