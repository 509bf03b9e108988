#pragma once

#include <QDate>
#include <QFrame>
#include <QList>
#include <QPoint>

class QEventLoop;
class QLabel;
class QToolButton;

// A small month calendar: the month and year between two month buttons, the weekday names
// and 42 day cells. Embedded beside a calendar grid it marks the days that have events; as
// a popup (getDate) it waits for the user to pick a day.
class DatePicker : public QFrame
{
    Q_OBJECT

public:
    DatePicker(const QDate &date, bool prevButton, bool nextButton, QWidget *parent);
    // A popup with both buttons, moved to pos unless pos is null.
    DatePicker(const QDate &date, const QPoint &pos, QWidget *parent);
    ~DatePicker() override;

    // The chosen day, or a null date when the popup was dismissed.
    static QDate getDate(QWidget *parent, const QDate &date, const QPoint &pos);

    QDate date() const { return shownDate; }
    bool isPopup() const { return popup; }
    // The date of cell 0 to 41 and its label, for the views' tests and the bench.
    QDate cellDate(int cell) const;
    QLabel *cellLabel(int cell) const { return dayLabels.value(cell); }
    QLabel *headingLabel() const { return heading; }

signals:
    void prevClicked();
    void nextClicked();
    void dateClicked(const QDate &date);

public slots:
    void prev();
    void next();
    void setDate(const QDate &date);

protected:
    void hideEvent(QHideEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void init(bool prevButton, bool nextButton);
    void refresh();
    void moveTo(const QDate &date);
    void endWait();

    QDate shownDate;
    QDate openingDate;
    bool popup = false;
    bool waiting = false;
    bool chosen = false;
    QEventLoop *loop = nullptr;
    int wheelRemainder = 0;
    QLabel *heading = nullptr;
    QList<QLabel *> weekdayLabels;
    QList<QLabel *> dayLabels;
};
