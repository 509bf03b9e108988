/*
 * Builds the window's two toolbars from layout strings in the settings, in which a character names
 * an action and a space asks for a separator. toolbarAction turns a code into this window's
 * action, for filling the bars as well as for listing the choices in the customize dialog. When
 * that dialog reports new layouts, they are stored and buildToolBars fills the existing bars
 * again.
 */
#include "compose/sendwindow.h"

#include "toolkit/hqaction.h"
#include "toolkit/settings/config.h"
#include "toolkit/toolbardialog.h"

#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QFontComboBox>
#include <QFontDatabase>
#include <QLineEdit>
#include <QToolBar>

namespace {

QString standardTitle() { return QObject::tr("Standard Toolbar"); }
QString formattingTitle() { return QObject::tr("Formatting Toolbar"); }

// Clearing the box also empties its edit line, so callers set the text afterwards.
void fillSizes(QComboBox *box, const QString &family)
{
    box->clear();
    for (int size : QFontDatabase::pointSizes(family))
        box->addItem(QString::number(size));
}

} // namespace

// The action a toolbar code stands for in this window, or null.
hQAction *SendWindow::toolbarAction(char code) const
{
    switch (code) {
    case 'S': return actionSet.send;
    // The same code saves a template or a draft, depending on what the window edits, so one stored
    // layout serves both.
    case 'D': return editTemplate ? actionSet.saveTemplate : actionSet.saveDraft;
    default: break;
    }
    // Reached only for codes not handled above; a custom action under 'S' or 'D' would never be
    // found.
    for (const auto &pair : customActions)
        if (pair.second == code)
            return pair.first;
    return nullptr;
}

void SendWindow::buildToolBars()
{
    // A bar is created once and then only refilled, which lets this method run again after a
    // layout change.
    if (!standardBar)
        standardBar = createToolBar(standardTitle(), QStringLiteral("Standard"));
    fillToolBar(standardBar, Config::getString(ConfigKey::ToolbarSendMain));
    if (!formattingBar)
        formattingBar = createToolBar(formattingTitle(), QStringLiteral("Formatting"));
    fillToolBar(formattingBar, Config::getString(ConfigKey::ToolbarSendFormat));
}

void SendWindow::fillToolBar(QToolBar *toolBar, const QString &layout)
{
    toolBar->clear();
    // Compares with the member, so formattingBar must be assigned before its bar is filled.
    if (toolBar == formattingBar) {
        // Each fill makes new combo boxes and points the members at them, so a pointer to an old
        // box must not be kept across a rebuild.
        fontFamilyCombo = new QFontComboBox(toolBar);
        fontFamilyCombo->setEditable(true);
        fontFamilyCombo->setInsertPolicy(QComboBox::NoInsert);
        fontFamilyCombo->completer()->setCompletionMode(QCompleter::InlineCompletion);
        fontFamilyCombo->lineEdit()->setText(QApplication::font().family());
        connect(fontFamilyCombo, &QComboBox::textActivated, this, &SendWindow::slotTextFamily);
        toolBar->addWidget(fontFamilyCombo);
        fontSizeCombo = new QComboBox(toolBar);
        fontSizeCombo->setEditable(true);
        fontSizeCombo->setInsertPolicy(QComboBox::NoInsert);
        fillSizes(fontSizeCombo, QApplication::font().family());
        fontSizeCombo->lineEdit()->setText(QString::number(QApplication::font().pointSize()));
        connect(fontSizeCombo, &QComboBox::textActivated, this, &SendWindow::slotTextSize);
        toolBar->addWidget(fontSizeCombo);
    }
    // A separator is added only between two actions: " S  D " gives S, one separator, D. Leading
    // and trailing spaces vanish, runs of spaces count once, and an unknown code leaves a waiting
    // separator waiting.
    bool separatorPending = false;
    bool anyAction = false;
    for (const QChar c : layout) {
        if (c == QLatin1Char(' ')) {
            separatorPending = true;
            continue;
        }
        // Codes are single ASCII characters; a larger value would be cut by the conversion to char
        // and could match a wrong action.
        if (c.unicode() > 127)
            continue;
        hQAction *entry = toolbarAction(char(c.unicode()));
        if (!entry)
            continue;
        if (separatorPending && anyAction)
            toolBar->addSeparator();
        toolBar->addAction(entry);
        separatorPending = false;
        anyAction = true;
    }
}

void SendWindow::slotTextFamily(const QString &family)
{
    bodyEdit->setFontFamily(family);
    if (fontSizeCombo) {
        fillSizes(fontSizeCombo, family);
        // Shows the size in use at the cursor, since refilling the list has wiped it.
        fontSizeCombo->lineEdit()->setText(QString::number(bodyEdit->currentFont().pointSize()));
    }
    // Returns the keyboard to the text after the choice in the toolbar.
    bodyEdit->setFocus();
}

void SendWindow::slotCustomize()
{
    // An existing dialog is brought forward, so there is never a second one with its own layouts.
    if (toolBarDialog) {
        toolBarDialog->show();
        toolBarDialog->raise();
        return;
    }
    // The window titles are the keys here and again in slotToolbarsChanged, so the two titles must
    // differ and stay the same while the dialog is open.
    QMap<QString, QString> layouts;
    if (formattingBar)
        layouts.insert(formattingBar->windowTitle(), Config::getString(ConfigKey::ToolbarSendFormat));
    if (standardBar)
        layouts.insert(standardBar->windowTitle(), Config::getString(ConfigKey::ToolbarSendMain));
    QList<QPair<hQAction *, char>> actions;
    const char codes[] = "SDAPhpsETBU<|>-bNcuRXCVHLrG+KI";
    // Codes without an action in this window are left out of the choices.
    for (const char *code = codes; *code; ++code)
        if (hQAction *entry = toolbarAction(*code))
            actions.append(qMakePair(entry, *code));
    toolBarDialog = new hQToolBarDialog(layouts, standardBar ? standardBar->windowTitle() : QString(),
                                        actions, this);
    connect(toolBarDialog, &hQToolBarDialog::toolBarsChanged, this, &SendWindow::slotToolbarsChanged);
    toolBarDialog->show();
}

void SendWindow::slotToolbarsChanged(const QMap<QString, QString> &layouts)
{
    // A title absent from the map yields an empty string, which is then stored as the layout.
    if (standardBar)
        Config::setString(ConfigKey::ToolbarSendMain, layouts.value(standardBar->windowTitle()));
    if (formattingBar)
        Config::setString(ConfigKey::ToolbarSendFormat, layouts.value(formattingBar->windowTitle()));
    buildToolBars();
}

void SendWindow::setShortcut(const QString &name, const QKeySequence &key)
{
    hQMainWindow::setShortcut(name, key);
    sharedShortcuts().insert(name, key);
}
