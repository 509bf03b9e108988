#pragma once

#include "toolkit/settings/configkey.h"

#include <QByteArray>
#include <QFont>
#include <QLinkedList>
#include <QRect>
#include <QString>

// One setting's current value; only the member matching the key's type is used.
struct ConfigValue
{
    qint32 integer = 0;
    QString text;
    bool flag = false;
};

// The settings store: process-wide values read from and written to "Config". Callers read
// a value by key at the moment they need it and keep no copy.
namespace Config {

// Every setting's current value, parallel to the key table.
class SettingsStore
{
public:
    ConfigValue &value(ConfigKey key) { return values[static_cast<int>(key)]; }
    const ConfigValue &value(ConfigKey key) const { return values[static_cast<int>(key)]; }
    ConfigValue &at(int index) { return values[index]; }
    // Every value zero, empty or false.
    void clear();

private:
    ConfigValue values[configKeyCount];
    // A member, not a function's static: the getters below are inline reads because
    // settings are read inside painting and per-line protocol handling.
    static SettingsStore instance;
    friend SettingsStore &settingsStore();
};

// The program's one set of settings.
inline SettingsStore &settingsStore() { return SettingsStore::instance; }

inline qint32 getInt(ConfigKey key) { return settingsStore().value(key).integer; }
inline bool getBool(ConfigKey key) { return settingsStore().value(key).flag; }
QString getString(ConfigKey key);

// Setters always mark the store dirty; flush writes "Config" at once (forced).
void setString(ConfigKey key, const QString &text, bool flush = false);
void setInt(ConfigKey key, qint32 value, bool flush = false);
void setBool(ConfigKey key, bool flag, bool flush = false);

QLinkedList<int> getIntList(ConfigKey key);
void setIntList(ConfigKey key, const QLinkedList<int> &list);
QRect getRect(ConfigKey key);
void setRect(ConfigKey key, const QRect &rect);

void resetToDefaults();
bool read(bool fromBackup);
bool write(bool force);
bool isDirty();
QString filePath();

// Takes the "name=value" lines of a settings file over the current values; true when the
// file's closing "end" line was among them.
bool takeFileText(const QByteArray &fileBytes);

// Back to the state before start-up: every value zero, empty or false, clean, never written.
void resetStateForTesting();

QFont readFont();
QFont appFont();
QFont printerFont();

QString toolbarMainMain();
QString toolbarGroupListMain();
QString toolbarGroupViewMain();
QString toolbarMessageViewMain();
QString toolbarMainGroup();
QString toolbarGroupListGroup();
QString toolbarGroupViewGroup();
QString toolbarMessageViewGroup();
QString toolbarMainMessage();
QString toolbarGroupListMessage();
QString toolbarGroupViewMessage();
QString toolbarMessageViewMessage();

QString attributionText();
QString attributionTextPersonal();
QString calendarView();
QString calendarWorkTimes();
QString defaultDirectoryName();
QString defaultKeymap();
QString dictionaryLanguage();
QString keyServer();
QString quotePrefix();
QString safeExtensions();

} // namespace Config

QString intListToString(const QLinkedList<int> &list);
QLinkedList<int> stringToIntList(const QString &text);
