/*
 * The active flag pairs one pushed cursor with one restore, so calling start again changes nothing
 * and destruction pops once.
 */
#include "toolkit/waitcursor.h"

#include <QApplication>
#include <QCursor>

WaitCursor::WaitCursor(bool startNow)
{
    if (startNow)
        start();
}

WaitCursor::~WaitCursor()
{
    if (active) {
        QApplication::restoreOverrideCursor();
        active = false;
    }
}

void WaitCursor::start()
{
    if (active)
        return;
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    active = true;
}
