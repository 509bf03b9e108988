/*
 * Builds a window's toolbars, fills them from layout texts in the settings and takes changes back
 * from the customize dialog. The window's layout selects which settings apply, and toolbarPlan
 * turns a text into separators and one-letter codes. A code becomes either the action listed for
 * it in customActions or, for the codes in buttonInfos, a new tool button with a menu. A change in
 * the dialog is first stored for the bars and then read back through loadToolBars, so
 * createToolBars has to run before any of this.
 */
#include "app/mainwindow.h"

#include "app/toolbarplan_p.h"

#include "toolkit/hqaction.h"
#include "toolkit/images.h"
#include "toolkit/settings/config.h"
#include "toolkit/toolbardialog.h"

#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <QWidgetAction>

namespace {

// Pairs the key a toolbar's text is written under with the function that reads it. Both must
// belong to the same setting, or a layout stored by storeToolbarText would not come back through
// toolbarText.
struct ToolbarKeys
{
    ConfigKey main;
    ConfigKey group;
    ConfigKey message;
    QString (*mainText)();
    QString (*groupText)();
    QString (*messageText)();
};

ToolbarKeys toolbarKeys(WindowLayout layout)
{
    switch (layout) {
    case WindowLayout::Main:
        return {ConfigKey::ToolbarMainMain, ConfigKey::ToolbarMainGroup,
                ConfigKey::ToolbarMainMessage, Config::toolbarMainMain, Config::toolbarMainGroup,
                Config::toolbarMainMessage};
    case WindowLayout::GroupList:
        return {ConfigKey::ToolbarGroupListMain, ConfigKey::ToolbarGroupListGroup,
                ConfigKey::ToolbarGroupListMessage, Config::toolbarGroupListMain,
                Config::toolbarGroupListGroup, Config::toolbarGroupListMessage};
    case WindowLayout::GroupView:
        return {ConfigKey::ToolbarGroupViewMain, ConfigKey::ToolbarGroupViewGroup,
                ConfigKey::ToolbarGroupViewMessage, Config::toolbarGroupViewMain,
                Config::toolbarGroupViewGroup, Config::toolbarGroupViewMessage};
    // Leaves the switch for the return below it, which also gives a value outside the enumerators
    // a result.
    case WindowLayout::MessageView:
        break;
    }
    return {ConfigKey::ToolbarMessageViewMain, ConfigKey::ToolbarMessageViewGroup,
            ConfigKey::ToolbarMessageViewMessage, Config::toolbarMessageViewMain,
            Config::toolbarMessageViewGroup, Config::toolbarMessageViewMessage};
}

// The four codes that place a tool button with a drop-down menu instead of their action.
struct ButtonInfo
{
    char code;
    const char *icon;
    const char *label;
    const char *tip;
    const char *slot;
};

// Codes are case-sensitive: 'T' toggles threading, 't' starts a transfer. Labels and tips stay
// untranslated here and go through tr() when the button is made. The slot names are plain text
// that the compiler cannot check against the methods.
constexpr ButtonInfo buttonInfos[] = {
    {'M', "sendmail", "New Mail Message", "Create a new outgoing mail message", "slotSendMail()"},
    {'R', "reply", "Reply by Mail", "Compose a reply to this message and send it by mail",
     "slotReply()"},
    {'T', "thread", "Toggle Threading", "Toggle threading of messages into conversations",
     "slotToggleThreading()"},
    {'t', "transfer", "Send and Receive All",
     "Fetch new messages and send any waiting outgoing messages", "slotToolsFetch()"},
};

const ButtonInfo *buttonInfo(char code)
{
    for (const ButtonInfo &info : buttonInfos)
        if (info.code == code)
            return &info;
    return nullptr;
}

} // namespace

void MainWindow::createToolBars()
{
    mainToolBar = createToolBar(tr("Main Toolbar"));
    if (groupTabs || messagePane)
        groupToolBar = createToolBar(tr("Group Toolbar"));
    if (messagePane)
        messageToolBar = createToolBar(tr("Message Toolbar"));
}

QString MainWindow::toolbarText(QToolBar *bar) const
{
    const std::optional<WindowLayout> kind = layout();
    if (!kind || !bar)
        return QString();
    const ToolbarKeys keys = toolbarKeys(*kind);
    if (bar == mainToolBar)
        return keys.mainText();
    if (bar == groupToolBar)
        return keys.groupText();
    if (bar == messageToolBar)
        return keys.messageText();
    return QString();
}

void MainWindow::storeToolbarText(QToolBar *bar, const QString &text)
{
    const std::optional<WindowLayout> kind = layout();
    if (!kind)
        return;
    const ToolbarKeys keys = toolbarKeys(*kind);
    if (bar == mainToolBar)
        Config::setString(keys.main, text);
    else if (bar == groupToolBar)
        Config::setString(keys.group, text);
    else if (bar == messageToolBar)
        Config::setString(keys.message, text);
}

void MainWindow::loadToolBars()
{
    for (QToolBar *bar : {mainToolBar, groupToolBar, messageToolBar})
        if (bar)
            fillToolBar(bar, toolbarText(bar));
}

// take() removes the bar's entry along with the list, so no pointer to a deleted widget action
// stays behind and the next fill starts from an empty list.
void MainWindow::removeToolButtons(QToolBar *bar)
{
    // Deleting the widget action takes its button off the toolbar and deletes it.
    qDeleteAll(toolButtons.take(bar));
}

void MainWindow::fillToolBar(QToolBar *bar, const QString &layoutText)
{
    // Must come before clear(), which only detaches actions: the widget actions are children of
    // the bar and would otherwise pile up with each refill.
    removeToolButtons(bar);
    bar->clear();
    auto actionOfCode = [this](char code) -> hQAction * {
        for (const auto &pair : std::as_const(customActions))
            if (pair.second == code)
                return pair.first;
        return nullptr;
    };
    // Kept per fill, so the same action may stand on two toolbars but only once on each.
    QList<char> placedCodes;
    // The answer changes with use: the first call for an ordinary code records it and returns
    // true, a second call for the same code returns false.
    auto canPlace = [&](char code) {
        // A code this window did not build places nothing.
        if (!actionOfCode(code))
            return false;
        // Button codes skip the check for repeats, since each placement makes a button of its own.
        // 'T' and 't' are refused while their menus do not exist; 'M' and 'R' are placed even
        // without one.
        if (buttonInfo(code))
            return !(code == 'T' && !groupingMenu) && !(code == 't' && !transferAccountMenu);
        // A toolbar holds an action once; a repeated code would move it to the end.
        if (placedCodes.contains(code))
            return false;
        placedCodes.append(code);
        return true;
    };
    for (const ToolbarLayoutEntry &entry : toolbarPlan(layoutText, canPlace)) {
        if (entry.separator) {
            bar->addSeparator();
        } else if (buttonInfo(entry.code)) {
            QToolButton *button = makeToolButton(bar, entry.code);
            auto *holder = new QWidgetAction(bar);
            holder->setDefaultWidget(button);
            toolButtons[bar].append(holder);
            bar->addAction(holder);
        } else {
            bar->addAction(actionOfCode(entry.code));
        }
    }
}

// The code must be one of those in buttonInfos, as info is used without a null check; fillToolBar
// tests this before it calls.
QToolButton *MainWindow::makeToolButton(QToolBar *bar, char code)
{
    const ButtonInfo *info = buttonInfo(code);
    auto *button = new QToolButton(bar);
    button->setIcon(getIcon(QString::fromLatin1(info->icon)));
    button->setText(tr(info->label));
    button->setToolTip(tr(info->label));
    button->setStatusTip(tr(info->tip));
    button->setProperty("slot", QByteArray(info->slot));
    QMenu *dropDown = nullptr;
    switch (code) {
    case 'M':
        dropDown = sendTemplateMenu;
        break;
    case 'R':
        dropDown = respondTemplateMenu;
        replyButton = button;
        break;
    case 'T':
        dropDown = groupingMenu;
        threadingButton = button;
        button->setCheckable(true);
        // The check mark is copied before the signal is connected below, so that setting it does
        // not run the toggle command and change the threading.
        if (QAction *threads = action(QStringLiteral("GroupIntoThreads")))
            button->setChecked(threads->isChecked());
        break;
    case 't':
        dropDown = transferAccountMenu;
        break;
    }
    // With a menu, the face of the button runs the command and the arrow beside it opens the menu;
    // without one it stays a plain button.
    if (dropDown) {
        button->setMenu(dropDown);
        button->setPopupMode(QToolButton::MenuButtonPopup);
    }
    // The checkable button reports toggled(bool); its slot takes no argument, which Qt permits, as
    // a slot may ignore trailing signal arguments.
    const char *signal = code == 'T' ? SIGNAL(toggled(bool)) : SIGNAL(clicked());
    // A button whose command could not be connected is greyed out instead of seeming to work.
    if (!connectCommand(button, signal, info->slot))
        button->setEnabled(false);
    if (code == 'T')
        updateBuiltInKeys();
    return button;
}

void MainWindow::slotCustomize()
{
    if (!toolBarDialog) {
        // Titles serve as keys here and again in slotToolbarsChanged, so the bars of a window need
        // distinct titles that do not change while the dialog exists.
        QMap<QString, QString> layouts;
        for (QToolBar *bar : {messageToolBar, groupToolBar, mainToolBar})
            if (bar)
                layouts.insert(bar->windowTitle(), toolbarText(bar));
        toolBarDialog = new hQToolBarDialog(layouts, mainToolBar->windowTitle(), customActions, this);
        connect(toolBarDialog, &hQToolBarDialog::toolBarsChanged, this,
                &MainWindow::slotToolbarsChanged);
    }
    toolBarDialog->show();
    toolBarDialog->raise();
}

void MainWindow::slotToolbarsChanged(const QMap<QString, QString> &layouts)
{
    // All bars are stored before any is refilled, because loadToolBars reads the texts from the
    // settings and not from this map. A title missing from the map stores an empty text.
    for (QToolBar *bar : {mainToolBar, groupToolBar, messageToolBar})
        if (bar)
            storeToolbarText(bar, layouts.value(bar->windowTitle()));
    loadToolBars();
}
