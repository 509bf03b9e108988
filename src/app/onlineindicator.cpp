/*
 * Shows whether the program is online, with the number of running transfers, and lets the user
 * switch between the two states. Commands call setOnline and then compare isOnline() with the
 * state last read; a difference leads to readOnlineState, which stops transfers when offline and
 * redraws the button. The WorkOffline check mark is set afterwards from that same state. The last
 * state is shared by all indicators, while the transfer count belongs to each one.
 */
#include "app/onlineindicator_p.h"

#include "app/statusbariconbutton_p.h"
#include "toolkit/images.h"
#include "toolkit/promptservice.h"
#include "toolkit/util/onlinestate.h"

#include <QAction>
#include <QCursor>
#include <QLabel>
#include <QMenu>
#include <QSignalBlocker>

namespace {

bool onlineStateKnown = false;
bool lastOnlineState = false;

const QSize onlineIndicatorSize(18, 18);

} // namespace

void resetOnlineStateForTesting()
{
    onlineStateKnown = false;
    lastOnlineState = false;
}

OnlineIndicator::OnlineIndicator(IconTextButton *button, QAction *workOffline,
                                 TransferControl transfers, QObject *parent,
                                 ToggleWiring wiring)
    : QObject(parent)
    , button(button)
    , workOffline(workOffline)
    , transfers(std::move(transfers))
{
    if (button) {
        connect(button, &IconTextButton::doubleClicked, this,
                &OnlineIndicator::slotOnlineDoubleClicked);
        connect(button, &IconTextButton::menuClicked, this,
                &OnlineIndicator::slotOnlineMenuClicked);
    }
    if (workOffline && wiring == ToggleWiring::Connect)
        connect(workOffline, &QAction::toggled, this, &OnlineIndicator::slotWorkOffline);
}

void OnlineIndicator::start()
{
    readOnlineState();
    mirrorWorkOffline();
}

void OnlineIndicator::readOnlineState()
{
    onlineStateKnown = true;
    lastOnlineState = isOnline();
    // The callbacks are optional, and calling an empty std::function would throw, so each is
    // tested first.
    if (!lastOnlineState && transfers.abortAllTransfers)
        transfers.abortAllTransfers();
    updateOnlineIndicator(transferCount);
}

// The check mark only mirrors the state here. Letting its toggle handler run would store a
// passing loss of connection as the user's choice to work offline, and the program would
// stay offline after the network came back.
void OnlineIndicator::mirrorWorkOffline()
{
    if (!workOffline)
        return;
    const QSignalBlocker blocker(workOffline);
    workOffline->setChecked(!lastOnlineState);
}

void OnlineIndicator::updateOnlineIndicator(int transfers)
{
    // Stored before the check for a button, so activeTransfers() is right in a window without one
    // too.
    transferCount = transfers;
    if (!button)
        return;
    const bool online = isOnline();
    const QString word = online ? tr("Online") : tr("Offline");
    // Two transfers give "Online (2)"; with none the word stands alone.
    button->textLabel()->setText(transferCount != 0
                                     ? QStringLiteral("%1 (%2)").arg(word).arg(transferCount)
                                     : word);
    // The parameter hides the member of the same name, hence this->.
    const bool errors = this->transfers.hasFetcherErrors && this->transfers.hasFetcherErrors();
    const char *name = online ? (errors ? "onlineerr" : "online")
                              : (errors ? "offlineerr" : "offline");
    button->pixmapLabel()->setPixmap(*getPixmap(QLatin1String(name), onlineIndicatorSize));
}

void OnlineIndicator::refreshOnlineState(bool force)
{
    // An unchanged state is not read again, so transfers are not aborted once more by each further
    // refresh while offline. The check mark is set in either case.
    if (force || !onlineStateKnown || isOnline() != lastOnlineState)
        readOnlineState();
    mirrorWorkOffline();
}

void OnlineIndicator::slotWorkOffline(bool checked)
{
    setOnline(!checked);
    // If isOnline() still reports offline after the user cleared the check mark, this sets the
    // mark again, without running this slot a second time.
    refreshOnlineState(false);
}

void OnlineIndicator::slotOnlineMenuClicked()
{
    QMenu menu(button);
    QAction *offline = menu.addAction(getIcon(QStringLiteral("offline")), tr("O&ffline"));
    offline->setData(0);
    QAction *online = menu.addAction(getIcon(QStringLiteral("online")), tr("O&nline"));
    online->setData(1);
    const bool nowOnline = isOnline();
    for (QAction *item : {offline, online}) {
        item->setCheckable(true);
        item->setChecked(item->data().toInt() == (nowOnline ? 1 : 0));
    }
    // The chosen action belongs to the menu on the stack, so its data has to be read before this
    // method returns. Null means the menu was dismissed, and the state stays as it was.
    QAction *chosen = execPopupMenu(&menu, QCursor::pos());
    if (!chosen)
        return;
    setOnline(chosen->data().toInt() == 1);
    if (!onlineStateKnown || isOnline() != lastOnlineState)
        readOnlineState();
    mirrorWorkOffline();
}

void OnlineIndicator::slotOnlineDoubleClicked(bool shift)
{
    if (!shift && transfers.showTransferWindow)
        transfers.showTransferWindow(true, false);
}
