#pragma once

#include "toolkit/util/port.h"

#include <QList>
#include <QString>

class Group;
class GroupField;
class QMenu;
class QWidget;

// What the options dialog asks of the subsystems above the toolkit, one interface per
// concern: the spelling languages from the compose window's subsystem, the character sets
// from the messages', the groups and their chooser from the folder windows. The program
// installs the one implementation of each at start-up. What Apply changes the windows hear
// from optionsEvents().

// The spelling checker's languages.
class LanguageChoices
{
public:
    virtual ~LanguageChoices() = default;
    // The chosen language code; current when cancelled.
    virtual QString chooseDictionaryLanguage(const QString &current) = 0;
    virtual QString dictionaryLanguageName(const QString &code) = 0;
};

// The character sets a message may be written in.
class CharsetChoices
{
public:
    virtual ~CharsetChoices() = default;
    // A new popup menu (the caller deletes it) whose items carry their MIB as data, the item
    // of checkedMib checked; null when none can be offered.
    virtual QMenu *charsetMenu(int checkedMib, QWidget *parent) = 0;
    // Empty for a MIB the program does not know.
    virtual QString charsetName(int mib) = 0;
};

// The groups the group fields choose among.
class GroupChoices
{
public:
    virtual ~GroupChoices() = default;
    // Null when there is none (0 included).
    virtual Group *findGroupById(int id) = 0;
    // A new group field offering the groups of those type codes (empty: any group).
    virtual GroupField *createGroupEdit(const QList<int> &groupTypes, QWidget *parent) = 0;
};

Port<LanguageChoices> &languageChoices();
Port<CharsetChoices> &charsetChoices();
Port<GroupChoices> &groupChoices();
