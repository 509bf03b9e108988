#pragma once

#include <QDate>
#include <QDateEdit>
#include <QTime>
#include <QTimeEdit>
#include <QWidget>

class ChangeButton;

// The date field inside DateEdit.
class DateEditWidget : public QDateEdit
{
    Q_OBJECT

public:
    explicit DateEditWidget(QWidget *parent);

signals:
    void lostFocus();

protected:
    void focusOutEvent(QFocusEvent *event) override;
};

// The time field inside TimeEdit: hours and minutes.
class TimeEditWidget : public QTimeEdit
{
    Q_OBJECT

public:
    explicit TimeEditWidget(QWidget *parent);

signals:
    void lostFocus();

protected:
    void focusOutEvent(QFocusEvent *event) override;
};

// A date field that can hold no date (shown as today, disabled), with a button for the date
// picker.
class DateEdit : public QWidget
{
    Q_OBJECT

public:
    DateEdit(const QDate &date, QWidget *parent);

    // A null date sets the no-date state.
    void setDate(const QDate &date);
    QDate date() const;

    DateEditWidget *dateWidget() const { return field; }
    ChangeButton *changeButton() const { return button; }

signals:
    void valueChanged(const QDate &date);
    void lostFocus();

public slots:
    void slotButtonPressed();

private:
    bool noDate = false;
    DateEditWidget *field;
    ChangeButton *button;
};

class TimeEdit : public QWidget
{
    Q_OBJECT

public:
    TimeEdit(const QTime &time, QWidget *parent);

    void setTime(const QTime &time);
    QTime time() const;

    TimeEditWidget *timeWidget() const { return field; }

signals:
    void valueChanged(const QTime &time);
    void lostFocus();

private:
    TimeEditWidget *field;
};

class DateTimeEdit : public QWidget
{
    Q_OBJECT

public:
    DateTimeEdit(const QDateTime &value, QWidget *parent);

    // Sets both parts quietly, then reports the value once.
    void setDateTime(const QDateTime &value);
    QDateTime dateTime() const;
    void setTimeEnabled(bool enabled);

    DateEdit *datePart() const { return datePartEdit; }
    TimeEdit *timePart() const { return timePartEdit; }

signals:
    void valueChanged(const QDateTime &value);
    void lostFocus();

public slots:
    void slotValueChanged();

private:
    DateEdit *datePartEdit;
    TimeEdit *timePartEdit;
};
