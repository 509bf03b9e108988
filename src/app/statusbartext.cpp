/*
 * Chooses what a status label shows and guards progress-bar calls against a null bar. In setStatus
 * the permanent flag wins over the temporary one; with neither set, a text is shown, timed and
 * logged, and an empty text is the refresh that may restore the resting text.
 */
#include "app/statusbartext.h"

#include "toolkit/util/clock.h"
#include "toolkit/util/globallog.h"

#include <QLabel>
#include <QProgressBar>
#include <QStatusBar>

namespace {

constexpr qint64 transientSeconds = 6;

} // namespace

StatusText::StatusText(QLabel *label, QStatusBar *bar)
    : label(label)
    , bar(bar)
    , resting(tr("Ready"))
{
}

void StatusText::setStatus(const QString &text, bool temporary, bool permanent)
{
    if (permanent) {
        resting = text.isEmpty() ? tr("Ready") : text;
        if (label)
            label->setText(resting);
        return;
    }
    if (temporary) {
        if (bar) {
            if (text.isEmpty())
                bar->clearMessage();
            else
                bar->showMessage(text);
        }
        return;
    }
    const qint64 now = currentTimeSeconds();
    if (!text.isEmpty()) {
        if (label)
            label->setText(text);
        lastStatusTime = now;
        globalLog(text, false);
        return;
    }
    // A clock set back gives a negative age; the text then stays until time catches up.
    const qint64 age = now - lastStatusTime;
    // A text set at second 100 survives a refresh at 105 (age 5) and gives way at 106 (age 6).
    if (age >= transientSeconds && label)
        label->setText(resting);
}

void setProgressTotal(QProgressBar *bar, int total)
{
    // A maximum of 0 would also turn a bar starting at 0 into Qt's busy indicator.
    if (bar)
        bar->setMaximum(qMax(total, 2));
}

void setProgress(QProgressBar *bar, int step)
{
    if (bar)
        bar->setValue(step);
}

void resetProgress(QProgressBar *bar)
{
    if (bar)
        bar->reset();
}
