/*
 * Announces new mail with a sound, a pop-up listing the arrivals and two tray icons. Arrivals
 * enter through messageArrived, where two flags decide what happens: chimeArmed allows one
 * announcement per batch of transfers, and shown says whether the pop-up is open to take further
 * rows. The tray icons follow a separate path, from group updates through syncTrayIcons. One
 * notifier is reached through a guarded pointer that turns null when it is deleted.
 */
#include "app/newmail.h"

#include "accounts/accountevents.h"
#include "app/appports.h"
#include "app/mainwindow.h"
#include "app/panes.h"
#include "store/group.h"
#include "store/groupindex.h"
#include "store/grouplist.h"
#include "store/overview.h"
#include "toolkit/images.h"
#include "toolkit/platform/soundplayback.h"
#include "toolkit/settings/config.h"
#include "toolkit/util/appinfo.h"

#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QVBoxLayout>

namespace {

// The QPointer clears itself when the notifier is destroyed, so instance() returns null afterwards
// and not a dangling pointer.
QPointer<NewMail> &notifierSlot()
{
    static QPointer<NewMail> notifier;
    return notifier;
}

int inboxUnreadCount()
{
    return groupStore().inbox() ? groupStore().inbox()->unreadCount : 0;
}

int outboxMessageCount()
{
    return groupStore().outbox() ? groupStore().outbox()->messageCount : 0;
}

void showMainWindowNormally()
{
    if (mainWindows().main())
        mainWindows().main()->showNormal();
}

} // namespace

NewMail::NewMail(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(6);
    auto *label = new QLabel(tr("You have new messages"), this);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);

    arrivals = createGroupViewer(this, false, false, nullptr, true, false);
    layout->addWidget(arrivals);

    auto *line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    layout->addWidget(line);

    auto *row = new QHBoxLayout;
    // Running right to left, the first widget added lands at the right edge and the stretch fills
    // the space to its left.
    row->setDirection(QBoxLayout::RightToLeft);
    auto *close = new QPushButton(tr("Close"), this);
    connect(close, &QPushButton::clicked, this, &NewMail::reject);
    row->addWidget(close);
    row->addStretch();
    layout->addLayout(row);

    setWindowTitle(tr("New Messages - %1").arg(appName()));
    setFixedSize(325, 200);

    for (Group *group : {groupStore().inbox(), groupStore().outbox()})
        if (group)
            connect(group, &Group::groupUpdated, this, &NewMail::slotGroupUpdated);
    connect(&accountEvents(), &AccountEvents::incomingTransfersRunning, this,
            &NewMail::setTransfersActive);
    // Comes last because it reads the counts itself: the icons start out right without waiting for
    // a first group update.
    setTrayIconsEnabled(Config::getBool(ConfigKey::UseSystemTray));
}

NewMail::~NewMail()
{
    delete unreadIcon;
    delete outboxIcon;
}

// Trace of a batch of three: the first message disarms the chime, sounds it and opens the pop-up;
// the second only adds a row; if the user then closes the pop-up, the third returns early. A
// pop-up left open into the next batch takes its rows without a new chime.
void NewMail::messageArrived(Group *group, int number, const QString &from, const QString &subject)
{
    if (group && indexIsRead(group, number))
        return;
    if (!shown) {
        // This batch has chimed already and the pop-up was closed since (or announcing is
        // off): the rest of the batch stays silent.
        if (!chimeArmed)
            return;
        // Disarmed before the settings are looked at, so a batch counts as announced even when
        // sound or pop-up is switched off.
        chimeArmed = false;
        if (Config::getBool(ConfigKey::ChimeNewMail)) {
            // The most specific sound wins: the sender's, then the group's, then the general one.
            // If all three are empty nothing is played.
            QString sample = contactSounds()->sampleForAddress(from);
            if (sample.isEmpty() && group)
                sample = group->arrivalSound;
            if (sample.isEmpty())
                sample = Config::getString(ConfigKey::NewMailSample);
            if (!sample.isEmpty())
                playSample(sample);
        }
        if (!Config::getBool(ConfigKey::AnnounceNewArrivals))
            return;
        if (const QScreen *screen = QGuiApplication::primaryScreen()) {
            const QRect area = screen->availableGeometry();
            move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
        }
        show();
        shown = true;
    }
    raise();
    activateWindow();
    // The row's own summary, owned by the list: it belongs to no group's overview map.
    auto *summary = new Overview(group, number, from, subject);
    summary->standalone = true;
    arrivals->addMessage(summary);
}

// Only the end of the transfers matters; their start leaves the flag alone, so a batch that begins
// while the chime is armed can still sound it.
void NewMail::setTransfersActive(bool busy)
{
    if (!busy)
        chimeArmed = true;
}

// The Close button, Escape and the window's own close button all end here. Emptying the list makes
// the next pop-up start with new arrivals only.
void NewMail::reject()
{
    shown = false;
    arrivals->clear();
    QDialog::reject();
}

QSystemTrayIcon *NewMail::makeTrayIcon(const QString &imageName)
{
    // Parented to the notifier so that the context menu outlives no icon.
    auto *icon = new QSystemTrayIcon(getIcon(imageName), this);
    auto *menu = new QMenu(this);
    menu->addAction(tr("&Open"), this, showMainWindowNormally);
    icon->setContextMenu(menu);
    connect(icon, &QSystemTrayIcon::activated, this, [] { showMainWindowNormally(); });
    // The tray icon does not own its context menu, so without this each switching off and on of
    // the icons would leave a menu behind until the notifier dies.
    connect(icon, &QObject::destroyed, menu, &QObject::deleteLater);
    return icon;
}

void NewMail::setTrayIconsEnabled(bool enabled)
{
    if (!enabled) {
        delete unreadIcon;
        delete outboxIcon;
        return;
    }
    // Either both icons exist or both are built anew; a single survivor is deleted first. The
    // icons are made even when the counts are zero, and are then merely hidden.
    if (unreadIcon && outboxIcon)
        return;
    delete unreadIcon;
    delete outboxIcon;
    unreadIcon = makeTrayIcon(QStringLiteral("unread"));
    unreadIconShown = inboxUnreadCount() != 0;
    unreadIcon->setVisible(unreadIconShown);
    outboxIcon = makeTrayIcon(QStringLiteral("outbox"));
    outboxIconShown = outboxMessageCount() != 0;
    outboxIcon->setVisible(outboxIconShown);
}

void NewMail::slotGroupUpdated(Group *, int)
{
    syncTrayIcons();
}

// Acts only when a count crosses zero: unread going from 3 to 2 changes nothing, from 1 to 0 hides
// the icon. The flags are kept up to date even while the icons are switched off.
void NewMail::syncTrayIcons()
{
    const bool unread = inboxUnreadCount() != 0;
    if (unread != unreadIconShown) {
        unreadIconShown = unread;
        if (unreadIcon)
            unreadIcon->setVisible(unread);
    }
    const bool waiting = outboxMessageCount() != 0;
    if (waiting != outboxIconShown) {
        outboxIconShown = waiting;
        if (outboxIcon)
            outboxIcon->setVisible(waiting);
    }
}

NewMail *NewMail::instance()
{
    return notifierSlot();
}

// The notifier has no parent to delete it, so deleteNewMailNotifier must be called to end it.
bool createNewMailNotifier()
{
    notifierSlot() = new NewMail(nullptr);
    return true;
}

void deleteNewMailNotifier()
{
    delete notifierSlot();
}
