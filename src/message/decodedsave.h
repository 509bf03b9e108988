#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

class QWidget;

// The save-file prompt and the start directory default to the toolkit's; tests install
// scripted answers instead. An empty function restores the default.
using SaveFileNamePrompt = std::function<QString(const QString &start, const QString &filter,
                                                 QWidget *parent, const QString &caption)>;
void setSaveFileNamePrompt(SaveFileNamePrompt prompt);
void setDefaultDirectoryProvider(std::function<QString()> provider);

// Saves each complete uuencoded block of the articles' text to a file the user names;
// false when a file could not be written (later blocks are then left alone).
bool saveUUDecoded(const QByteArray &articles, QWidget *parent);

// Saves the yEnc data of the articles' text, joined in text order, to one file.
bool saveYDecoded(const QByteArray &articles, QWidget *parent);
