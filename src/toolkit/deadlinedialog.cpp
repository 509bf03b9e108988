/*
 * Shows a date and a time field with three buttons that move the date on, and reads both fields
 * when the dialog is accepted. The fields hold all the state: each of these buttons reads the
 * date, shifts it and writes it back, so presses add up and also build on a date picked by hand.
 * Nothing reaches the caller before OK.
 */
#include "toolkit/deadlinedialog.h"

#include "toolkit/dateedit.h"
#include "toolkit/dialogbuttonrow.h"
#include "toolkit/hqwindowline.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// The window flags are spelled out, so the title bar is asked for a title, system menu and close
// button and nothing else.
DeadlineDialog::DeadlineDialog(const QDateTime &initial, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint)
{
    setWindowTitle(tr("Set Deadline"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(6);

    auto *group = new QGroupBox(tr("Deadline"), this);
    auto *groupLayout = new QVBoxLayout(group);
    auto *fieldRow = new QHBoxLayout;
    fieldRow->setSpacing(6);
    auto *dateLabel = new QLabel(tr("&Date:"), group);
    dateEdit = new DateEdit(initial.date(), group);
    auto *timeLabel = new QLabel(tr("&Time:"), group);
    timeEdit = new TimeEdit(initial.time(), group);
    dateLabel->setBuddy(dateEdit);
    timeLabel->setBuddy(timeEdit);
    fieldRow->addWidget(dateLabel);
    fieldRow->addWidget(dateEdit);
    fieldRow->addWidget(timeLabel);
    fieldRow->addWidget(timeEdit);
    groupLayout->addLayout(fieldRow);
    groupLayout->addSpacing(6);
    auto *addRow = new QHBoxLayout;
    addRow->setSpacing(6);
    auto *dayButton = new QPushButton(tr("&Add Day"), group);
    auto *weekButton = new QPushButton(tr("Add &Week"), group);
    auto *monthButton = new QPushButton(tr("Add &Month"), group);
    addRow->addWidget(dayButton);
    addRow->addWidget(weekButton);
    addRow->addWidget(monthButton);
    groupLayout->addLayout(addRow);
    layout->addWidget(group);

    layout->addWidget(new hQWindowLine(this));

    addDialogButtonRow(this, layout);

    connect(dayButton, &QPushButton::clicked, this, &DeadlineDialog::slotOneDay);
    connect(weekButton, &QPushButton::clicked, this, &DeadlineDialog::slotOneWeek);
    connect(monthButton, &QPushButton::clicked, this, &DeadlineDialog::slotOneMonth);
}

QDateTime DeadlineDialog::deadline() const
{
    // The seconds are zero because TimeEdit drops them; with no date set the result is invalid.
    return QDateTime(dateEdit->date(), timeEdit->time());
}

// A null date stays null through addDays/addMonths, so the no-date state survives.
void DeadlineDialog::slotOneDay() { dateEdit->setDate(dateEdit->date().addDays(1)); }
void DeadlineDialog::slotOneWeek() { dateEdit->setDate(dateEdit->date().addDays(7)); }
// addMonths falls back to the last day of a shorter month and does not return to the old day: 31
// January becomes 28 February in a common year, and a second press gives 28 March.
void DeadlineDialog::slotOneMonth() { dateEdit->setDate(dateEdit->date().addMonths(1)); }

QDateTime DeadlineDialog::getDeadline(QWidget *parent, const QDateTime &initial)
{
    DeadlineDialog dialog(initial, parent);
    // exec blocks until the dialog ends; the fields are read afterwards, while the dialog still
    // exists. Accepting without a date gives an invalid value too, so isValid alone does not tell
    // that from cancelling.
    if (dialog.exec() != QDialog::Accepted)
        return QDateTime();
    return dialog.deadline();
}
