/*
 * Carries the dialog's state into Config when Apply is pressed, then tells the running program
 * what changed. Controls tied to a key are written first, then the tray, dictionary and prompt
 * settings, then the working times. The refresh signals come last, so that their receivers find
 * the new values in Config. Since a refresh can destroy the dialog, no step that uses a member may
 * follow it.
 */
#include "toolkit/options/configdialog.h"

#include <QPointer>

#include "toolkit/colouredit.h"
#include "toolkit/dateedit.h"
#include "toolkit/fontedit.h"
#include "toolkit/options/groupfield.h"
#include "toolkit/options/optionschecklist_p.h"
#include "toolkit/options/optionsevents.h"
#include "toolkit/options/promptbits_p.h"
#include "toolkit/options/worktimes.h"
#include "toolkit/sampleedit.h"
#include "toolkit/settings/config.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QLineEdit>
#include <QSpinBox>

namespace {

// Keeps the order of the rows: entry i is the tick of rows[i].
QList<bool> askedStates(const QList<QTreeWidgetItem *> &rows)
{
    QList<bool> asked;
    for (const QTreeWidgetItem *row : rows)
        asked << OptionsCheckList::isChecked(row);
    return asked;
}

} // namespace

void ConfigDialog::slotApplyButtonPressed()
{
    writeControls();

    const bool trayWanted = OptionsCheckList::isChecked(systemTrayItem);
    if (trayWanted != Config::getBool(ConfigKey::UseSystemTray)) {
        // The signal goes out before the key is written, so it carries the new state itself: a
        // directly connected slot that read Config here would still get the old one.
        emit optionsEvents().trayIconsSwitched(trayWanted);
        Config::setBool(ConfigKey::UseSystemTray, trayWanted);
    }

    if (dictionaryLanguage != Config::getString(ConfigKey::DictionaryLanguage)) {
        // Stored before the signal, the other way round from the tray, because this signal carries
        // no value and a receiver has to look the language up.
        Config::setString(ConfigKey::DictionaryLanguage, dictionaryLanguage);
        emit optionsEvents().dictionaryLanguageChanged();
    }

    Config::setInt(ConfigKey::DisabledWarnings,
                   silencedBits(netiquetteItems(), askedStates(netiquetteRows)));
    Config::setInt(ConfigKey::DisabledConfirmations,
                   silencedBits(confirmationItems(), askedStates(confirmationRows)));

    writeWorkTimes();
    runRefreshes();
}

void ConfigDialog::writeControls()
{
    for (const auto &[box, key] : checkBoxes)
        Config::setBool(key, box->isChecked());
    for (const auto &[box, key] : spinBoxes)
        Config::setInt(key, box->value());
    for (const auto &[edit, key] : lineEdits)
        Config::setString(key, edit->text());
    for (const auto &[field, key] : fontFields)
        Config::setString(key, field->selectedFont().toString());
    for (const auto &[field, key] : colourFields)
        Config::setInt(key, field->colour());
    for (const auto &[field, key] : groupFields)
        Config::setInt(key, field->groupId());
    // The fade buttons of the Groups page are among these: with the faded colour chosen, FadeRead
    // becomes true and FadeReadSpecific false.
    for (const auto &[button, key] : stateButtons)
        Config::setBool(key, button->isChecked());
    for (const auto &[item, key] : advancedItems)
        Config::setBool(key, OptionsCheckList::isChecked(item));

    Config::setString(ConfigKey::NewMailSample, newMailSample->text());
    // A value none of the three buttons stands for (written by hand) is left as it is.
    const int receipts = readReceipts->checkedId();
    if (receipts >= 0)
        Config::setInt(ConfigKey::SendReadReceipts, receipts);
    // Zero stands for no automatic saving: a disabled box showing 60 stores 0, an enabled one
    // stores 60.
    Config::setInt(ConfigKey::SendAutoSaveInterval,
                   autoSaveInterval->isEnabled() ? autoSaveInterval->value() : 0);
    Config::setInt(ConfigKey::CharacterSet, characterSet);
}

void ConfigDialog::writeWorkTimes()
{
    WorkWeek week;
    // Row i and day i are the same day because buildCalendarPage() appends in week order; a day
    // without a row keeps what WorkWeek starts with.
    for (int i = 0; i < int(week.size()) && i < workDays.size(); ++i) {
        const WorkDayRow &row = workDays.at(i);
        week[i].working = row.day->isChecked();
        week[i].start = timeToWorkTime(row.start->time());
        week[i].end = timeToWorkTime(row.end->time());
    }
    Config::setString(ConfigKey::CalendarWorkTimes, formatWorkTimes(week));
}

void ConfigDialog::runRefreshes()
{
    OptionsEvents &events = optionsEvents();
    if (rebuildMainWindow) {
        // A rebuild deletes the main window with its unlocked tabs and pane state; once the
        // new layout stands, a later Apply must not do that again.
        rebuildMainWindow = false;
        // The dialog may have been opened over the window being replaced; deleting that
        // window would take a child dialog with it mid-Apply.
        QPointer<ConfigDialog> self(this);
        // The pointer lives on the stack and turns null if a receiver deletes the dialog. The
        // flags tested below are members, so they must not be read after that.
        emit events.mainWindowLayoutChanged();
        if (!self)
            return;
    }
    if (refreshMainWindowFonts)
        emit events.mainWindowFontsChanged();
    if (refreshMessageViewers)
        emit events.viewerSettingsChanged();
    if (refreshFolderTrees)
        emit events.folderTreeColoursChanged();
    if (refreshMessageLists)
        emit events.messageListColoursChanged();
    if (refreshComposeWindows)
        emit events.composeSettingsChanged();
}
