#pragma once

#include <QObject>
#include <QPointer>
#include <functional>

class IconTextButton;
class QAction;

// What the online indicator asks of the transfers, which are built above the window.
struct TransferControl
{
    std::function<void()> abortAllTransfers;
    std::function<bool()> hasFetcherErrors;
    // The transfer status window (show, automatic).
    std::function<void(bool, bool)> showTransferWindow;
};

// The online indicator of one main window and its WorkOffline check mark. The online state
// last read is shared by every window, so a refresh in one window serves all of them.
class OnlineIndicator : public QObject
{
    Q_OBJECT

public:
    // Whether the indicator runs slotWorkOffline on the action's toggle itself, or its owner
    // routes the toggle to slotWorkOffline and the indicator only sets the check mark.
    enum class ToggleWiring { Connect, MirrorOnly };

    // button is null in a window without the folder tree; workOffline may be null too.
    OnlineIndicator(IconTextButton *button, QAction *workOffline, TransferControl transfers,
                    QObject *parent = nullptr, ToggleWiring wiring = ToggleWiring::Connect);

    // Reads the online state for the first time when the window's status bar is built.
    void start();
    void updateOnlineIndicator(int transfers);
    void refreshOnlineState(bool force);
    int activeTransfers() const { return transferCount; }

public slots:
    void slotWorkOffline(bool checked);
    void slotOnlineMenuClicked();
    void slotOnlineDoubleClicked(bool shift);

private:
    void readOnlineState();
    void mirrorWorkOffline();

    QPointer<IconTextButton> button;
    QPointer<QAction> workOffline;
    TransferControl transfers;
    int transferCount = 0;
};

// Forgets the shared online state, as at program start.
void resetOnlineStateForTesting();
