/*
 * Builds the Groups page: how groups and threads are listed, which colour read messages get, and
 * where new groups take their options from. The three colour choices are held in two boolean keys,
 * so the page translates between buttons and keys when it loads, and Apply writes the state of two
 * of the buttons back. The page also sets a refresh flag that runRefreshes() checks after Apply.
 */
#include "toolkit/options/configdialog.h"

#include "toolkit/colouredit.h"
#include "toolkit/options/groupfield.h"
#include "toolkit/settings/config.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// The group types a new group may take its options from: Inbox, Mailbox, IMAP inbox,
// Folder, IMAP folder, Mailing list and Newsgroup.
const QList<int> inheritableGroupTypes = {1, 2, 80, 65, 81, 88, 97};

} // namespace

void ConfigDialog::buildGroupsPage()
{
    QWidget *page = newPage();

    QGroupBox *display = addGroupBox(page, tr("Group Display"));
    auto *displayColumn = new QVBoxLayout(display);
    displayColumn->addWidget(newCheckBox(tr("Don't list groups containing only &read messages"),
                                         ConfigKey::HideReadGroups, display));
    displayColumn->addWidget(newCheckBox(tr("List fla&gged messages before other messages"),
                                         ConfigKey::PromoteFlagged, display));
    displayColumn->addWidget(newCheckBox(tr("E&xpand threads by default"),
                                         ConfigKey::ExpandThreadsByDefault, display));
    displayColumn->addWidget(newCheckBox(tr("Don't &thread together messages with different subjects"),
                                         ConfigKey::SubjectNewThread, display));
    autoDisplayInbox = newCheckBox(tr("&Automatically display Inbox on startup:"),
                                   ConfigKey::AutoDisplayInbox, display);
    autoOpenGroup = newGroupField(ConfigKey::AutoOpenGroup, {}, display);
    // The group can be chosen only while the startup option is ticked; clicked does not report the
    // stored tick, so the first state is set here.
    autoOpenGroup->setEnabled(autoDisplayInbox->isChecked());
    QBoxLayout *inboxRow = addFieldRow(displayColumn, autoDisplayInbox, autoOpenGroup, QString(), display);
    // Takes the stretch from the last item of the row and gives it to the group field, so the
    // field and not the end of the row grows with the dialog.
    inboxRow->setStretch(inboxRow->count() - 1, 0);
    inboxRow->setStretchFactor(autoOpenGroup, 1);
    connect(autoDisplayInbox, &QCheckBox::clicked, this, &ConfigDialog::slotAutoInboxClicked);

    QGroupBox *fading = addGroupBox(page, tr("Distinguishing Read and Unread Messages"));
    auto *fadingColumn = new QVBoxLayout(fading);
    fadeRead = new QButtonGroup(fading);
    fadeRead->setExclusive(true);
    fadeSameColour = new QRadioButton(tr("List read and &unread messages using the same colour"), fading);
    fadeSameColour->setObjectName(QStringLiteral("FadeReadNone"));
    fadeFaded = new QRadioButton(tr("Use a &faded colour for read messages"), fading);
    fadeFaded->setObjectName(QStringLiteral("FadeRead"));
    fadeSpecific = new QRadioButton(tr("Use a &specific colour for read messages"), fading);
    fadeSpecific->setObjectName(QStringLiteral("FadeReadSpecific"));
    // These ids are what idClicked hands to slotFadeReadChanged(). They are not saved, unlike the
    // ids of the read receipt buttons.
    fadeRead->addButton(fadeSameColour, 0);
    fadeRead->addButton(fadeFaded, 1);
    fadeRead->addButton(fadeSpecific, 2);
    // Both keys set (by hand, or by an older program) means the specific colour.
    if (Config::getBool(ConfigKey::FadeReadSpecific))
        fadeSpecific->setChecked(true);
    else if (Config::getBool(ConfigKey::FadeRead))
        fadeFaded->setChecked(true);
    else
        fadeSameColour->setChecked(true);
    // Only two buttons are listed, as the same colour is simply both keys false. The group is
    // exclusive, so Apply never writes both true. If both were true in Config, the page shows the
    // specific colour and Apply sets FadeRead to false.
    stateButtons.append({fadeFaded, ConfigKey::FadeRead});
    stateButtons.append({fadeSpecific, ConfigKey::FadeReadSpecific});
    fadingColumn->addWidget(fadeSameColour);
    fadingColumn->addWidget(fadeFaded);
    fadingColumn->addWidget(fadeSpecific);
    readFadeColour = newColourEdit(ConfigKey::ReadFadeColour, fading);
    // Has to follow the choice of the button above, because it reads the checked state.
    readFadeColour->setEnabled(fadeSpecific->isChecked());
    addFieldRow(fadingColumn, newBuddyLabel(tr("&Colour to use for read messages:"), readFadeColour, fading),
                readFadeColour, QString(), fading);
    // idClicked answers to the user's clicks and not to setChecked(), so loading the stored choice
    // would not run the slot.
    connect(fadeRead, &QButtonGroup::idClicked, this, &ConfigDialog::slotFadeReadChanged);
    connect(readFadeColour, &ColourEdit::colourChanged, this, &ConfigDialog::slotWindowColoursChanged);

    QGroupBox *inheritance = addGroupBox(page, tr("Group Default Option Inheritance"));
    auto *grid = new QGridLayout(inheritance);
    const struct
    {
        const char *label;
        ConfigKey key;
    } inherit[] = {
        {QT_TR_NOOP("&Mailboxes:"), ConfigKey::InheritMailbox},
        {QT_TR_NOOP("F&olders:"), ConfigKey::InheritFolder},
        {QT_TR_NOOP("Mailing &lists:"), ConfigKey::InheritList},
        {QT_TR_NOOP("&Newsgroups:"), ConfigKey::InheritNewsgroup},
    };
    int row = 0;
    for (const auto &entry : inherit) {
        // The four fields share one list of types, so a new mailing list, say, may also take its
        // options from a folder or a newsgroup.
        GroupField *field = newGroupField(entry.key, inheritableGroupTypes, inheritance);
        grid->addWidget(newBuddyLabel(tr(entry.label), field, inheritance), row, 0);
        grid->addWidget(field, row, 1);
        ++row;
    }
    // The group fields in column 1 take the spare width.
    grid->setColumnStretch(1, 1);

    // Every Apply refreshes the main windows' fonts, whether anything changed or not.
    refreshMainWindowFonts = true;

    addPage(page, tr("Groups"), 30);
}
