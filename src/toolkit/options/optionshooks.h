#pragma once

#include <QList>
#include <QString>

class Group;
class GroupField;
class QMenu;
class QWidget;

// What the options dialog needs from the windows, the store, the character sets and the
// spelling checker, all of which sit above the toolkit. Start-up installs the real set; an
// entry whose subsystem has not landed keeps the default here, which does nothing (or hands
// back what it was given).
class OptionsHooks
{
public:
    virtual ~OptionsHooks() = default;

    // The refreshes Apply runs after writing the settings.
    virtual void createMainWindow() {}
    virtual void updateMainWindowFonts() {}
    virtual void setTrayIconsEnabled(bool enabled) { Q_UNUSED(enabled) }
    virtual void msgViewerApplySettingsToAll() {}
    virtual void groupListApplyColoursToAll() {}
    virtual void groupViewerApplyColoursToAll() {}
    virtual void sendWindowApplySettingsToAll() {}

    // Spelling: the chosen language code (current when cancelled), a code's display name,
    // and the reload after "DictionaryLanguage" changed.
    virtual QString chooseDictionaryLanguage(const QString &current) { return current; }
    virtual QString dictionaryLanguageName(const QString &code) { return code; }
    virtual void reloadDictionaries() {}

    // A new character-set popup menu (the caller deletes it) whose items carry their MIB as
    // data, the item of checkedMib checked; null when none can be offered.
    virtual QMenu *buildCharsetMenu(int checkedMib, QWidget *parent);
    // The charset's name; empty for a MIB the program does not know.
    virtual QString charsetName(int mib) { Q_UNUSED(mib) return QString(); }

    // The group with that id; null when there is none (0 included).
    virtual Group *findGroupById(int id) { Q_UNUSED(id) return nullptr; }
    // A new group field offering the groups of those type codes (empty: any group). Until the
    // folder windows provide the chooser, a read-only name with its button disabled.
    virtual GroupField *createGroupEdit(const QList<int> &groupTypes, QWidget *parent);
};

// The hooks in force: the installed ones, else the defaults above.
OptionsHooks &optionsHooks();
// Installs hooks (null: the defaults); the caller keeps ownership.
void setOptionsHooks(OptionsHooks *hooks);
