/*
 * Builds the options dialog and keeps its controls tied to their settings. The constructor lays
 * out the frame first and then the pages, whose controls come from the new... helpers: each helper
 * fills a control from its key and records the pair in a list. Slots enable dependent fields and
 * raise refresh flags while the user edits, but store nothing themselves. OK runs the Apply slot
 * before closing, whereas Cancel just rejects, which drops the edits. Character set and language
 * live in members, because their fields show a name and not the stored value.
 */
#include "toolkit/options/configdialog.h"

#include "toolkit/colouredit.h"
#include "toolkit/fontedit.h"
#include "toolkit/options/configmenu.h"
#include "toolkit/options/groupfield.h"
#include "toolkit/options/optionsports.h"
#include "toolkit/promptservice.h"
#include "toolkit/sampleedit.h"
#include "toolkit/savefileprompt.h"
#include "toolkit/settings/config.h"
#include "toolkit/util/appinfo.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCursor>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QVBoxLayout>

// A QPointer turns null when the dialog is deleted, so showDialog builds a new one after a close
// instead of touching the old.
QPointer<ConfigDialog> ConfigDialog::instance;

void ConfigDialog::showDialog(QWidget *parent)
{
    // The parent matters only when a dialog is built here; an open one keeps the parent it has.
    if (!instance)
        instance = new ConfigDialog(parent);
    instance->show();
    instance->raise();
    instance->activateWindow();
}

ConfigDialog *ConfigDialog::openDialog()
{
    return instance.data();
}

ConfigDialog::ConfigDialog(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint),
      characterSet(Config::getInt(ConfigKey::CharacterSet)),
      dictionaryLanguage(Config::getString(ConfigKey::DictionaryLanguage))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    // Must come before the page builders: pages are created inside pageStack and listed in
    // pageMenu, and both are made here.
    buildFrame();

    buildMessageDisplayPage();
    buildWindowDisplayPage();
    buildMessagesPage();
    buildMessageEditorPage();
    buildSendingPage();
    buildEncryptionPage();
    buildGroupsPage();
    buildNetiquettePage();
    buildConfirmationsPage();
    // Transfers and Calendar share an order number and keep the order they are added in.
    buildTransfersPage();
    buildCalendarPage();
    buildAdvancedPage();

    // Done once the menu holds its titles. Selecting the top entry then brings up its page through
    // the signal connected in buildFrame.
    pageMenu->fitToTitles();
    pageMenu->setCurrentItem(pageMenu->topLevelItem(0));
    setWindowTitle(tr("%1 Options").arg(appName()));
}

ConfigDialog::~ConfigDialog()
{
    // Clears the pointer as destruction begins, so openDialog no longer hands out a half-destroyed
    // dialog. The comparison leaves a different instance alone.
    if (instance == this)
        instance = nullptr;
}

void ConfigDialog::buildFrame()
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(6, 6, 6, 6);
    column->setSpacing(6);

    auto *pages = new QHBoxLayout;
    pages->setSpacing(6);
    pageMenu = new ConfigMenu(this);
    pageStack = new QStackedWidget(this);
    pages->addWidget(pageMenu);
    pages->addWidget(pageStack, 1);
    column->addLayout(pages, 1);

    auto *line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    column->addWidget(line);

    auto *buttons = new QHBoxLayout;
    ok = new QPushButton(tr("OK"), this);
    ok->setDefault(true);
    cancel = new QPushButton(tr("Cancel"), this);
    apply = new QPushButton(tr("Apply"), this);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addWidget(apply);
    buttons->addStretch(1);
    column->addLayout(buttons);

    connect(pageMenu, &QTreeWidget::currentItemChanged, this, &ConfigDialog::slotMenuItemClicked);
    connect(ok, &QPushButton::clicked, this, &ConfigDialog::slotOKButtonPressed);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(apply, &QPushButton::clicked, this, &ConfigDialog::slotApplyButtonPressed);
}

QWidget *ConfigDialog::newPage()
{
    // The layout must be a QVBoxLayout, since addPage and addGroupBox cast it back without a
    // check.
    auto *page = new QWidget(pageStack);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    return page;
}

// Call this after the page has its boxes, because the stretch factors present now decide the
// layout. Boxes with factors 0 and 0 get a trailing stretch that pushes them to the top; with 0
// and 1 the second box already takes the free height and none is added.
void ConfigDialog::addPage(QWidget *page, const QString &title, int order)
{
    auto *column = static_cast<QVBoxLayout *>(page->layout());
    column->setSpacing(6);
    bool filled = false;
    for (int i = 0; i < column->count(); ++i)
        filled = filled || column->stretch(i) > 0;
    if (!filled)
        column->addStretch(1);
    pageStack->addWidget(page);
    new ConfigMenuItem(pageMenu, title, page, order);
}

QGroupBox *ConfigDialog::addGroupBox(QWidget *page, const QString &title, bool fillsPage)
{
    auto *box = new QGroupBox(title, page);
    static_cast<QVBoxLayout *>(page->layout())->addWidget(box, fillsPage ? 1 : 0);
    return box;
}

QCheckBox *ConfigDialog::newCheckBox(const QString &text, ConfigKey key, QWidget *parent)
{
    auto *box = new QCheckBox(text, parent);
    box->setObjectName(QLatin1String(configKeyInfo(key).storedName));
    box->setChecked(Config::getBool(key));
    checkBoxes.append({box, key});
    return box;
}

QSpinBox *ConfigDialog::newSpinBox(ConfigKey key, int minimum, int maximum, int step, QWidget *parent)
{
    auto *box = new QSpinBox(parent);
    box->setObjectName(QLatin1String(configKeyInfo(key).storedName));
    // The range goes first because setValue clamps to it: under the spin box's default maximum of
    // 99, a stored 500 would be cut to 99. A stored value outside the given range is shown as the
    // nearest limit.
    box->setRange(minimum, maximum);
    box->setSingleStep(step);
    box->setValue(Config::getInt(key));
    spinBoxes.append({box, key});
    return box;
}

QLineEdit *ConfigDialog::newLineEdit(ConfigKey key, QWidget *parent)
{
    auto *edit = new QLineEdit(Config::getString(key), parent);
    edit->setObjectName(QLatin1String(configKeyInfo(key).storedName));
    // Shows the start of a text longer than the field instead of its end.
    edit->setCursorPosition(0);
    lineEdits.append({edit, key});
    return edit;
}

FontEdit *ConfigDialog::newFontEdit(ConfigKey key, QWidget *parent)
{
    auto *field = new FontEdit(parent);
    field->setObjectName(QLatin1String(configKeyInfo(key).storedName));
    // An empty description means the application's own font, which Apply then writes out.
    QFont font = QApplication::font();
    const QString description = Config::getString(key);
    if (!description.isEmpty())
        font.fromString(description);
    field->setSelectedFont(font);
    fontFields.append({field, key});
    return field;
}

ColourEdit *ConfigDialog::newColourEdit(ConfigKey key, QWidget *parent)
{
    auto *field = new ColourEdit(Config::getInt(key), parent);
    field->setObjectName(QLatin1String(configKeyInfo(key).storedName));
    colourFields.append({field, key});
    return field;
}

GroupField *ConfigDialog::newGroupField(ConfigKey key, const QList<int> &groupTypes, QWidget *parent)
{
    GroupField *field = groupChoices()->createGroupEdit(groupTypes, parent);
    field->setObjectName(QLatin1String(configKeyInfo(key).storedName));
    // A group deleted since the setting was written shows as none and is written back as 0.
    const int id = Config::getInt(key);
    field->setGroupId(id != 0 && groupChoices()->findGroupById(id) ? id : 0);
    groupFields.append({field, key});
    return field;
}

QRadioButton *ConfigDialog::newRadioButton(const QString &text, ConfigKey key, QButtonGroup *group,
                                           QWidget *parent)
{
    auto *button = new QRadioButton(text, parent);
    button->setObjectName(QLatin1String(configKeyInfo(key).storedName));
    // Joined to the group before it is checked, so that exclusivity applies while filling: if two
    // keys of one group are stored as true, the button created last stays checked.
    group->addButton(button);
    button->setChecked(Config::getBool(key));
    stateButtons.append({button, key});
    return button;
}

QLabel *ConfigDialog::newBuddyLabel(const QString &text, QWidget *field, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setBuddy(field);
    return label;
}

QBoxLayout *ConfigDialog::addFieldRow(QBoxLayout *column, QWidget *lead, QWidget *field,
                                      const QString &trailingText, QWidget *parent)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(6);
    if (lead)
        row->addWidget(lead);
    row->addWidget(field);
    if (!trailingText.isEmpty())
        row->addWidget(new QLabel(trailingText, parent));
    row->addStretch(1);
    column->addLayout(row);
    return row;
}

void ConfigDialog::slotMenuItemClicked(QTreeWidgetItem *item)
{
    // A null item or one of another type casts to null, and the page on show stays.
    auto *entry = dynamic_cast<ConfigMenuItem *>(item);
    if (entry)
        pageStack->setCurrentWidget(entry->page());
}

void ConfigDialog::slotOKButtonPressed()
{
    slotApplyButtonPressed();
    accept();
}

// Separate windows and a disabled message pane exclude each other, though both may be off. The two
// slots cannot chase each other, since the one for the box just cleared finds it unticked and
// changes nothing.
void ConfigDialog::slotSeparateWindows()
{
    if (separateWindows->isChecked())
        disableMessagePane->setChecked(false);
    rebuildMainWindow = true;
}

void ConfigDialog::slotDisableMessagePane()
{
    if (disableMessagePane->isChecked())
        separateWindows->setChecked(false);
    rebuildMainWindow = true;
}

void ConfigDialog::slotOverrideSystemFontClicked()
{
    appFontField->setEnabled(overrideSystemFont->isChecked());
    // The flag is not taken back here when the box is ticked and unticked again; it records that
    // the setting was touched, not that it differs.
    refreshMainWindowFonts = true;
}

void ConfigDialog::slotOverridePrinterFontClicked()
{
    printerFont->setEnabled(overridePrinterFont->isChecked());
}

void ConfigDialog::slotChimeNewMailClicked()
{
    newMailSample->setEnabled(chimeNewMail->isChecked());
}

void ConfigDialog::slotAutoInboxClicked()
{
    autoOpenGroup->setEnabled(autoDisplayInbox->isChecked());
}

void ConfigDialog::slotAutoSaveClicked(bool on)
{
    autoSaveInterval->setEnabled(on);
}

void ConfigDialog::slotFadeReadChanged()
{
    // The colour applies only to the specific-colour choice, so picking either of the other fade
    // buttons greys it out.
    readFadeColour->setEnabled(fadeSpecific->isChecked());
    refreshMainWindowFonts = true;
}

void ConfigDialog::slotWindowColoursChanged()
{
    refreshFolderTrees = true;
    refreshMessageLists = true;
    refreshComposeWindows = true;
}

void ConfigDialog::slotDisplaySettingsChanged()
{
    refreshMessageViewers = true;
    refreshComposeWindows = true;
}

void ConfigDialog::slotMainWindowSettingsChanged()
{
    refreshMainWindowFonts = true;
}

void ConfigDialog::slotCharSetButtonPressed()
{
    QMenu *menu = charsetChoices()->charsetMenu(characterSet, this);
    if (!menu)
        return;
    QAction *chosen = execPopupMenu(menu, QCursor::pos());
    // Dismissing the menu gives no action and so 0, which leaves the character set as it was, as
    // does an entry whose data is not a positive number.
    const int mib = chosen ? chosen->data().toInt() : 0;
    if (mib > 0) {
        characterSet = mib;
        characterSetName->setText(charsetChoices()->charsetName(mib));
    }
    // Deleted last, because chosen may belong to the menu and its data is read above.
    delete menu;
}

void ConfigDialog::slotLanguageButtonPressed()
{
    // The answer is stored without a check, so a cancelled choice keeps the old language only if
    // the chooser returns the one it was given.
    dictionaryLanguage = languageChoices()->chooseDictionaryLanguage(dictionaryLanguage);
    dictionaryName->setText(languageChoices()->dictionaryLanguageName(dictionaryLanguage));
}

void ConfigDialog::slotDefaultDirClicked()
{
    QString start = defaultDirectoryField->text();
    if (start.isEmpty())
        start = defaultDirectory();
    const QString chosen = promptExistingDirectory(this, tr("Set Default Directory"), start,
                                                   QFileDialog::ShowDirsOnly);
    // A cancelled prompt returns an empty string, which must not wipe the directory already in the
    // field.
    if (!chosen.isEmpty())
        defaultDirectoryField->setText(chosen);
}
