#pragma once

#include <QGroupBox>

#include <QAbstractButton>
class QButtonGroup;
class QVBoxLayout;

// A group box whose buttons sit in one column and belong to one button group; the group's
// signals come out of the box unchanged. Callers add each button to buttonGroup() and to
// buttonColumn().
class hQButtonGroupBox : public QGroupBox
{
    Q_OBJECT

public:
    hQButtonGroupBox(const QString &title, QWidget *parent);

    QButtonGroup *buttonGroup() const { return group; }
    QVBoxLayout *buttonColumn() const { return column; }

signals:
    void buttonClicked(QAbstractButton *button);
    void buttonClicked(int id);
    void buttonPressed(QAbstractButton *button);
    void buttonPressed(int id);
    void buttonReleased(QAbstractButton *button);
    void buttonReleased(int id);

private:
    QVBoxLayout *column;
    QButtonGroup *group;
};
