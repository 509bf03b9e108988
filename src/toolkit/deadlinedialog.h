#pragma once

#include <QDateTime>
#include <QDialog>

class DateEdit;
class TimeEdit;

// "Set Deadline": a date and time with buttons that move the date on by a day, a week or a
// calendar month.
class DeadlineDialog : public QDialog
{
    Q_OBJECT

public:
    DeadlineDialog(const QDateTime &initial, QWidget *parent);

    QDateTime deadline() const;
    DateEdit *dateField() const { return dateEdit; }
    TimeEdit *timeField() const { return timeEdit; }

    // The chosen deadline, or a null value when the dialog was cancelled or closed.
    static QDateTime getDeadline(QWidget *parent, const QDateTime &initial);

public slots:
    void slotOneDay();
    void slotOneWeek();
    void slotOneMonth();

private:
    DateEdit *dateEdit;
    TimeEdit *timeEdit;
};
