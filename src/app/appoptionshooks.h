#pragma once

#include "toolkit/options/optionshooks.h"

// What the options dialog asks of the shell, the character sets and the store. The windows
// above the shell (viewers, lists, trees, compose windows, group fields) are added by the
// program's own hooks, which derive from these.
class AppOptionsHooks : public OptionsHooks
{
public:
    void createMainWindow() override;
    void updateMainWindowFonts() override;
    void setTrayIconsEnabled(bool enabled) override;
    QMenu *buildCharsetMenu(int checkedMib, QWidget *parent) override;
    QString charsetName(int mib) override;
    Group *findGroupById(int id) override;
};

// Installs the shell's part alone (tests of the shell; the program installs its own).
void registerOptionsHooks();
// Calls applyAppFont on every main window after the fonts settings changed.
void updateMainWindowFonts();
