#pragma once

#include "app/appoptionshooks.h"

// The options dialog's refreshes, group fields and spelling languages, reaching the windows
// above the shell: Apply repaints every open viewer, folder tree, message list and compose
// window, and a changed language reloads the spelling checker's words.
class ProgramOptionsHooks : public AppOptionsHooks
{
public:
    void msgViewerApplySettingsToAll() override;
    void groupListApplyColoursToAll() override;
    void groupViewerApplyColoursToAll() override;
    void sendWindowApplySettingsToAll() override;
    QString chooseDictionaryLanguage(const QString &current) override;
    QString dictionaryLanguageName(const QString &code) override;
    void reloadDictionaries() override;
    GroupField *createGroupEdit(const QList<int> &groupTypes, QWidget *parent) override;
};
