/*
 * Carries the options dialog's requests to the static refreshes of the viewer, folder tree,
 * message list and compose window, and to the spelling functions. No state is held here, so each
 * call acts at once on the class or function it names.
 */
#include "program/programoptionshooks.h"

#include "compose/sendwindow.h"
#include "compose/spell.h"
#include "folders/foldertree.h"
#include "folders/groupeditfield.h"
#include "folders/messagelist.h"
#include "viewer/messageviewer.h"

void ProgramOptionsHooks::msgViewerApplySettingsToAll()
{
    MessageViewer::applySettingsToAll();
}

void ProgramOptionsHooks::groupListApplyColoursToAll()
{
    FolderTree::applyColoursToAll();
}

void ProgramOptionsHooks::groupViewerApplyColoursToAll()
{
    MessageList::applyColoursToAll();
}

void ProgramOptionsHooks::sendWindowApplySettingsToAll()
{
    SendWindow::applySettingsToAll();
}

GroupField *ProgramOptionsHooks::createGroupEdit(const QList<int> &groupTypes, QWidget *parent)
{
    // The options pages name the types by their stored numbers.
    QList<GroupType> types;
    types.reserve(groupTypes.size());
    // Order and duplicates are kept, and an empty list gives the field an empty type list.
    for (const int number : groupTypes)
        types.append(groupTypeFromNumber(number));
    return new GroupEditField(types, parent);
}

QString ProgramOptionsHooks::chooseDictionaryLanguage(const QString &current)
{
    // The :: reaches the free function; the bare name would call this member again without end.
    return ::chooseDictionaryLanguage(current);
}

QString ProgramOptionsHooks::dictionaryLanguageName(const QString &code)
{
    return ::dictionaryLanguageName(code);
}

void ProgramOptionsHooks::reloadDictionaries()
{
    ::reloadDictionaries();
}
