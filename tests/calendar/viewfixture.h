#pragma once

// Shared by the tests of the calendar's views: a fixed font, a clock standing at a chosen
// day, a grid of a known viewport size and contacts with birthdays.
#include "calendarfixture.h"

#include "calendar/calendargrid_p.h"
#include "contacts/contact.h"
#include "contacts/contactstore.h"

#include <QApplication>
#include <QFont>
#include <QScrollBar>

namespace viewfixture {

inline void useFixedFont()
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSize(9);
    QApplication::setFont(font);
}

// The grid's widget sized so that its viewport is exactly that size.
inline void sizeViewport(CalendarGrid *grid, const QSize &viewport)
{
    // A hidden widget's resize reaches its viewport only once it is shown.
    grid->show();
    grid->resize(viewport);
    const QSize extra = grid->size() - grid->viewport()->size();
    grid->resize(viewport + extra);
    QCoreApplication::processEvents();
}

inline Contact *birthdayContact(const QString &name, const QDate &birthday)
{
    auto *contact = new Contact(name, QStringLiteral("someone@example.org"), QString(), false);
    contact->setBirthday(birthday);
    return contact;
}

inline QDate topDate(const CalendarGrid *grid)
{
    return grid->dateAt(QPoint(grid->contentsX() + 4, grid->contentsY() + 4));
}

} // namespace viewfixture
