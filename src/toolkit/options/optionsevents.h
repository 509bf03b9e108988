#pragma once

#include <QObject>

// What an Apply in the options dialog changed, for the windows above the toolkit to follow;
// each window type connects in its own subsystem's registration.
class OptionsEvents : public QObject
{
    Q_OBJECT

signals:
    // The main window's layout changed: it is made anew (and may take the dialog with it).
    void mainWindowLayoutChanged();
    void mainWindowFontsChanged();
    // Emitted before the setting is written.
    void trayIconsSwitched(bool enabled);
    void viewerSettingsChanged();
    void folderTreeColoursChanged();
    void messageListColoursChanged();
    void composeSettingsChanged();
    // Emitted after the new language is written.
    void dictionaryLanguageChanged();
};

OptionsEvents &optionsEvents();
