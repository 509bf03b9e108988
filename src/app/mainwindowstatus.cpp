/*
 * Builds the status bar and passes status text, progress, connection state and group counts on to
 * the helpers that show them. createStatusBar chooses the helpers by the panes present, so
 * groupList and groupTabs must be set before it runs. The count indicators and the online button
 * are made only with a folder tree, while an online indicator is made in every case. Methods that
 * test their helper first can be called before the bar is built.
 */
#include "app/mainwindow.h"

#include "accounts/accountlist.h"
#include "accounts/fetchererror.h"
#include "app/onlineindicator_p.h"
#include "app/statusbarcounts_p.h"
#include "app/statusbariconbutton_p.h"
#include "toolkit/hqaction.h"
#include "toolkit/images.h"
#include "toolkit/util/onlinestate.h"
#include "transfer/fetchercontrol.h"

#include <QLabel>
#include <QProgressBar>
#include <QStatusBar>

namespace {

const QSize statusIndicatorSize(18, 18);

// Hands the indicator three functions: stop the transfers, ask about errors and show the transfer
// window. The lambdas capture nothing, so they can outlive this call.
TransferControl transferControl()
{
    return {[] { abortAllTransfers(); }, [] { return hasFetcherErrors(); },
            [](bool show, bool automatic) { FetcherControl::showWindow(show, automatic); }};
}

QPixmap indicatorPixmap(const char *name)
{
    // An image that is not found gives an empty pixmap, so the button can still be made.
    const QPixmap *pixmap = getPixmap(QLatin1String(name), statusIndicatorSize);
    return pixmap ? *pixmap : QPixmap();
}

} // namespace

void MainWindow::createStatusBar()
{
    QStatusBar *bar = statusBar();
    readyLabel = new QLabel(tr("Ready"), bar);
    // With a tree the stretches are 4, 1, 1, 1 and 1, so the text has half of the total; with tabs
    // alone they are 4 and 1.
    bar->addWidget(readyLabel, 4);
    statusText.emplace(readyLabel, bar);
    if (!groupList && !groupTabs) {
        // Still keeps the count the accounts report, with nothing to draw.
        onlineIndicator = new OnlineIndicator(nullptr, nullptr, transferControl(), this);
        // Such a window gets none of what follows, not even the progress bar.
        return;
    }

    if (groupList) {
        onlineButton = new IconTextButton(indicatorPixmap("online"), bar);
        // The toggle reaches slotWorkOffline through the menu's own connection; the
        // indicator only mirrors the state in the check mark.
        onlineIndicator = new OnlineIndicator(onlineButton, action(QStringLiteral("WorkOffline")),
                                              transferControl(), this,
                                              OnlineIndicator::ToggleWiring::MirrorOnly);
        onlineIndicator->start();

        outboxButton = new IconTextButton(indicatorPixmap("outbox"), bar);
        unreadButton = new IconTextButton(indicatorPixmap("message"), bar);
        countIndicators = new GroupCountIndicators(
            outboxButton, unreadButton, this, groupTabs != nullptr,
            [this](Group *group, IndicatorRoute route) {
                if (route == IndicatorRoute::SeparateWindow)
                    (new MainWindow(group, 0, nullptr, ListDisplayMode::GroupDefault))->show();
                else
                    showGroup(group, ListDisplayMode::GroupDefault);
            });
        countIndicators->watchGroups();
    } else {
        // Tabs without a tree: the indicator has no button here either, but the progress bar is
        // still made.
        onlineIndicator = new OnlineIndicator(nullptr, nullptr, transferControl(), this);
    }

    progressBar = new QProgressBar(bar);
    progressBar->setTextVisible(false);
    if (groupList) {
        bar->addWidget(onlineButton, 1);
        bar->addWidget(outboxButton, 1);
        bar->addWidget(unreadButton, 1);
    }
    bar->addWidget(progressBar, 1);
}

void MainWindow::setStatus(const QString &text, bool temporary, bool permanent)
{
    if (statusText)
        statusText->setStatus(text, temporary, permanent);
}

void MainWindow::setProgressTotal(int total)
{
    ::setProgressTotal(progressBar, total);
}

void MainWindow::setProgress(int step)
{
    ::setProgress(progressBar, step);
}

void MainWindow::resetProgress()
{
    ::resetProgress(progressBar);
}

void MainWindow::updateOnlineIndicator(int transfers)
{
    if (onlineIndicator)
        onlineIndicator->updateOnlineIndicator(transfers);
}

int MainWindow::activeTransfers() const
{
    // Zero also stands for an indicator that has not been made yet.
    return onlineIndicator ? onlineIndicator->activeTransfers() : 0;
}

void MainWindow::refreshOnlineState(bool force)
{
    if (onlineIndicator)
        onlineIndicator->refreshOnlineState(force);
}

void MainWindow::slotWorkOffline(bool checked)
{
    // A checked item means offline, so the value is inverted. The state is set before the refresh,
    // so that the refresh works from the new one.
    setOnline(!checked);
    refreshOnlineState(false);
}

void MainWindow::slotGroupUpdated(Group *group, int number)
{
    if (countIndicators)
        countIndicators->slotGroupUpdated(group, number);
}

void MainWindow::slotOnlineDoubleClicked(bool shift)
{
    // Windows without a tree have an indicator but no button, so testing the indicator alone would
    // not be enough.
    if (onlineButton && onlineIndicator)
        onlineIndicator->slotOnlineDoubleClicked(shift);
}

void MainWindow::slotOnlineMenuClicked()
{
    if (onlineButton && onlineIndicator)
        onlineIndicator->slotOnlineMenuClicked();
}

void MainWindow::slotQueueDoubleClicked(bool shift)
{
    // The count indicators are made only with a folder tree; in other windows this does nothing.
    if (countIndicators)
        countIndicators->slotQueueDoubleClicked(shift);
}

void MainWindow::slotUnreadDoubleClicked(bool shift)
{
    if (countIndicators)
        countIndicators->slotUnreadDoubleClicked(shift);
}
