#pragma once

#include "app/appoptionshooks.h"

// The options dialog's refreshes and group fields, reaching the windows above the shell:
// Apply repaints every open viewer, folder tree, message list and compose window.
class ProgramOptionsHooks : public AppOptionsHooks
{
public:
    void msgViewerApplySettingsToAll() override;
    void groupListApplyColoursToAll() override;
    void groupViewerApplyColoursToAll() override;
    void sendWindowApplySettingsToAll() override;
    GroupField *createGroupEdit(const QList<int> &groupTypes, QWidget *parent) override;
};
