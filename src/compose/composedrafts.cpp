/*
 * Stores the window's message in the Drafts group and remembers its number, so that the next save
 * can drop the copy before it. The number and the keep flag together decide what closing does:
 * discardUnlessKept deletes only a draft that has a number and is not flagged. The timer does not
 * save by itself but calls the window's slotTimeout.
 */
#include "compose/composedrafts.h"

#include "compose/sendwindow.h"
#include "message/message.h"
#include "store/group.h"
#include "store/grouplist.h"
#include "toolkit/settings/config.h"
#include "toolkit/util/showmessage.h"

#include <QTimer>

ComposeDrafts::ComposeDrafts(SendWindow &window) : window(window) {}

void ComposeDrafts::save(bool autosave)
{
    if (!groupStore().drafts()) {
        if (!autosave)
            showMessageTo(&window, 2, "%s",
                          SendWindow::tr("Unable to locate drafts folder").toLocal8Bit().constData());
        return;
    }
    window.saveHeaderFields();
    const QByteArray bytes = window.composeMessage(autosave, true);
    if (bytes.isEmpty())
        return;
    Message draft(bytes);
    const int number = groupStore().drafts()->storeMessage(draft, 0);
    if (number <= 0)
        return;
    // The old copy goes only after the new one has its number, so an empty build or a failed store
    // leaves the earlier draft in place.
    if (draftNumber != 0)
        groupStore().drafts()->deleteMessage(draftNumber, false, false, true);
    draftNumber = number;
    if (!autosave)
        window.setModified(false);
}

void ComposeDrafts::defer()
{
    save(false);
    keepDraft = true;
}

void ComposeDrafts::adopt(int number)
{
    keepDraft = true;
    draftNumber = number;
}

void ComposeDrafts::startAutoSave()
{
    const int interval = Config::getInt(ConfigKey::SendAutoSaveInterval);
    if (interval == 0)
        return;
    timer = new QTimer(&window);
    QObject::connect(timer, &QTimer::timeout, &window, &SendWindow::slotTimeout);
    // The setting is in seconds and QTimer takes milliseconds: 60 becomes 60000.
    timer->start(interval * 1000);
}

// The interval is read again each time: a change in the options applies from the next save.
void ComposeDrafts::rescheduleAutoSave()
{
    if (!timer)
        return;
    const int interval = Config::getInt(ConfigKey::SendAutoSaveInterval);
    // Stopping keeps the timer object, so a later call can start it again with a non-zero
    // interval.
    if (interval == 0)
        timer->stop();
    else
        timer->start(interval * 1000);
}

void ComposeDrafts::stopAutoSave()
{
    if (timer)
        timer->stop();
}

void ComposeDrafts::discardUnlessKept()
{
    if (!keepDraft && draftNumber != 0 && groupStore().drafts())
        groupStore().drafts()->deleteMessage(draftNumber, false, false, false);
}

void ComposeDrafts::removeSent()
{
    if (draftNumber != 0 && groupStore().drafts())
        groupStore().drafts()->deleteMessage(draftNumber, false, false, false);
    draftNumber = 0;
    keepDraft = true;
}
