#pragma once

#include <QString>

class QWidget;

// The directory file dialogs start in: the "DefaultDirectory" setting, else the documents
// folder; empty (after the warning "Unable to locate My Documents") when neither is known.
QString defaultDirectory();

// The save-file dialog of every export and save command, run until the user has a name that
// may be written: the chosen filter's "(*.ext)" is appended to a name without an extension,
// and an existing file is overwritten, renamed or made unique as the user says (a silenced
// SilencedConfirmation::OverwriteFile skips that question). Empty when cancelled. The object name is
// accepted for the callers' sake and not used.
QString askSaveFileName(const QString &start, const QString &filter, QWidget *parent,
                        const char *name, const QString &caption,
                        QString *selectedFilter = nullptr, bool resolveLinks = true);
// The same without an object name.
QString askSaveFileName(const QString &start, const QString &filter, QWidget *parent,
                        const QString &caption, QString *selectedFilter = nullptr);
