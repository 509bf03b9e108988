#include "toolkit/settings/config.h"

#include "toolkit/settings/configdirectory.h"
#include "toolkit/settings/configlimits_p.h"
#include "toolkit/util/clock.h"
#include "toolkit/util/safewrite.h"
#include "toolkit/util/showmessage.h"

#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QStringDecoder>
#include <QStringEncoder>

#include <bitset>

namespace Config {

SettingsStore SettingsStore::instance;

void SettingsStore::clear()
{
    for (ConfigValue &slot : values)
        slot = ConfigValue();
}

} // namespace Config

namespace {

bool dirty = false;
// The bytes the file held when last read or written: a save that would write them again
// leaves the file (and its inode) alone.
QByteArray fileOnDisk;
QString fileOnDiskPath;
qint64 lastWriteAttempt = 0;

// Minimum spacing of throttled writes, in seconds.
constexpr qint64 writeInterval = 5;

ConfigValue &valueOf(ConfigKey key)
{
    return Config::settingsStore().value(key);
}

ConfigKey keyAt(int index)
{
    return static_cast<ConfigKey>(index);
}

const QHash<QString, int> &keyIndexByStoredName()
{
    static const QHash<QString, int> index = [] {
        QHash<QString, int> byName;
        for (int i = 0; i < configKeyCount; ++i)
            byName.insert(QString::fromLatin1(configKeyInfo(keyAt(i)).storedName), i);
        return byName;
    }();
    return index;
}

// The defaults are written like C's atoi reads them: leading digits only.
qint32 leadingDecimal(const char *text)
{
    bool negative = false;
    if (*text == '-') {
        negative = true;
        ++text;
    }
    qint64 number = 0;
    for (; *text >= '0' && *text <= '9' && number <= INT32_MAX; ++text)
        number = number * 10 + (*text - '0');
    return static_cast<qint32>(negative ? -number : number);
}

void takeValue(int index, QStringView value)
{
    ConfigValue &slot = Config::settingsStore().at(index);
    switch (configKeyInfo(keyAt(index)).type) {
    case ConfigType::Text:
        slot.text = value.toString();
        break;
    case ConfigType::Integer:
        slot.integer = value.toInt(nullptr, 10);
        break;
    case ConfigType::Boolean:
        slot.flag = value == QLatin1String("true");
        break;
    }
}

// What reading the lines of one settings file found. Values that fit their keys are
// taken over the current ones; a line whose value does not fit leaves its key as it was.
struct FileReading
{
    // The closing "end" line was read.
    bool complete = false;
    // Bytes follow the "end" line: the file was written over or had something appended.
    bool bytesAfterEnd = false;
    // Lines that set nothing: no "=", a name of no key, a key given twice.
    int strayLines = 0;
    // Per key: a line of it was taken; a line of it did not fit and none later did.
    std::bitset<configKeyCount> taken;
    std::bitset<configKeyCount> rejected;

    bool seen(int index) const { return taken.test(index) || rejected.test(index); }
    // A file that can stand for the settings as they are: what becomes the backup. Keys it
    // lacks keep their defaults and are no damage: an older or hand-written file has fewer,
    // while a key that lost its name to damage leaves a stray line behind.
    bool clean() const
    {
        return complete && !bytesAfterEnd && strayLines == 0 && rejected.none();
    }
};

FileReading takeLines(const QByteArray &fileBytes)
{
    FileReading reading;
    QStringDecoder decoder(QStringDecoder::System);
    const QString text = decoder.decode(fileBytes);
    const QHash<QString, int> &byName = keyIndexByStoredName();

    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = text.indexOf(QLatin1Char('\n'), start);
        if (end < 0)
            end = text.size();
        QStringView line = QStringView(text).mid(start, end - start);
        start = end + 1;
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);

        if (line == QLatin1String("end")) {
            reading.complete = true;
            reading.bytesAfterEnd = start < text.size();
            return reading;
        }
        if (line.isEmpty())
            continue;
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        const auto found = equals < 0 ? byName.constEnd()
                                      : byName.constFind(line.left(equals).toString());
        if (found == byName.constEnd()) {
            ++reading.strayLines;
            continue;
        }
        const int index = found.value();
        if (reading.seen(index))
            ++reading.strayLines;
        const QStringView value = line.mid(equals + 1);
        if (!configValueFits(keyAt(index), value)) {
            reading.rejected.set(index);
            continue;
        }
        takeValue(index, value);
        reading.taken.set(index);
        reading.rejected.reset(index);
    }
    return reading;
}

QByteArray readWholeFile(QFile &file, bool *ok)
{
    *ok = file.open(QIODevice::ReadOnly);
    return *ok ? file.readAll() : QByteArray();
}

QString backupPathOf(const QString &mainPath)
{
    return mainPath + QStringLiteral(".backup");
}

// The names of the keys in the set, a few of them when there are many: a message box
// has room for a line or two.
QString keyNames(const std::bitset<configKeyCount> &keys)
{
    constexpr int shown = 12;
    QStringList names;
    for (int i = 0; i < configKeyCount; ++i) {
        if (keys.test(i) && names.size() < shown)
            names << QString::fromLatin1(configKeyInfo(keyAt(i)).storedName);
    }
    const int more = int(keys.count()) - int(names.size());
    QString text = names.join(QStringLiteral(", "));
    if (more > 0)
        text += QStringLiteral(" and %1 more").arg(more);
    return text;
}

// One box for whatever a start-up read found damaged, saying what was kept.
void reportDamage(const QString &how, const std::bitset<configKeyCount> &defaulted)
{
    QString text = QStringLiteral("The configuration file was damaged; ") + how;
    if (defaulted.any())
        text += QStringLiteral("\nThese settings are back at their defaults, the file holding no "
                               "value they can take: ")
                + keyNames(defaulted);
    showMessage(MessageWarning, "%s", text.toUtf8().constData());
}

QString valueText(int index)
{
    const ConfigValue &slot = Config::settingsStore().at(index);
    switch (configKeyInfo(keyAt(index)).type) {
    case ConfigType::Text:
        return slot.text;
    case ConfigType::Integer:
        return QString::number(slot.integer);
    case ConfigType::Boolean:
        return slot.flag ? QStringLiteral("true") : QStringLiteral("false");
    }
    return {};
}

QByteArray fileText()
{
    QString text;
    for (int i = 0; i < configKeyCount; ++i) {
        text += QLatin1String(configKeyInfo(keyAt(i)).storedName);
        text += QLatin1Char('=');
        text += valueText(i);
        text += QLatin1Char('\n');
    }
    text += QStringLiteral("end\n");
    QStringEncoder encoder(QStringEncoder::System);
    return encoder.encode(text);
}

// The file has no escaping, so a line break inside a value would end the value there and
// let the rest pass for a further key line or a premature "end".
QString oneLine(const QString &text)
{
    if (!text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')))
        return text;
    QString line = text;
    line.replace(QLatin1String("\r\n"), QLatin1String(" "));
    line.replace(QLatin1Char('\r'), QLatin1Char(' '));
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return line;
}

QFont fontFrom(const QString &description)
{
    QFont font;
    font.fromString(description);
    return font;
}

QString toolbarLayout(ConfigKey specific, ConfigKey generic)
{
    const QString layout = Config::getString(specific);
    return layout.isEmpty() ? Config::getString(generic) : layout;
}

} // namespace

namespace Config {

QString getString(ConfigKey key)
{
    return valueOf(key).text;
}

void setString(ConfigKey key, const QString &text, bool flush)
{
    valueOf(key).text = oneLine(text);
    dirty = true;
    if (flush)
        write(true);
}

void setInt(ConfigKey key, qint32 value, bool flush)
{
    valueOf(key).integer = value;
    dirty = true;
    if (flush)
        write(true);
}

void setBool(ConfigKey key, bool flag, bool flush)
{
    valueOf(key).flag = flag;
    dirty = true;
    if (flush)
        write(true);
}

QLinkedList<int> getIntList(ConfigKey key)
{
    return stringToIntList(getString(key));
}

void setIntList(ConfigKey key, const QLinkedList<int> &list)
{
    setString(key, intListToString(list), false);
}

QRect getRect(ConfigKey key)
{
    const QLinkedList<int> numbers = getIntList(key);
    if (numbers.size() != 4)
        return {};
    auto it = numbers.cbegin();
    const int left = *it++;
    const int top = *it++;
    const int width = *it++;
    const int height = *it;
    return QRect(left, top, width, height);
}

void setRect(ConfigKey key, const QRect &rect)
{
    setIntList(key, QLinkedList<int>{rect.left(), rect.top(), rect.width(), rect.height()});
}

void resetToDefaults()
{
    for (int i = 0; i < configKeyCount; ++i) {
        const ConfigKeyInfo &info = configKeyInfo(keyAt(i));
        ConfigValue &slot = settingsStore().at(i);
        switch (info.type) {
        case ConfigType::Text:
            slot.text = QString::fromLatin1(info.defaultValue);
            break;
        case ConfigType::Integer:
            slot.integer = leadingDecimal(info.defaultValue);
            break;
        case ConfigType::Boolean:
            slot.flag = qstrcmp(info.defaultValue, "true") == 0;
            break;
        }
    }
}

bool takeFileText(const QByteArray &fileBytes)
{
    return takeLines(fileBytes).complete;
}

bool read(bool fromBackup)
{
    if (!fromBackup)
        resetToDefaults();

    const QString mainPath = filePath();
    // No configuration directory: its message has been shown, and an empty path must not
    // turn into a relative ".backup" in the working directory.
    if (mainPath.isEmpty())
        return false;
    const QString backupPath = backupPathOf(mainPath);
    const QString path = fromBackup ? backupPath : mainPath;

    QFile file(path);
    if (!file.exists())
        return fromBackup ? true : read(true);
    bool opened = false;
    const QByteArray bytes = readWholeFile(file, &opened);
    if (!opened) {
        showMessage(MessageWarning, "Unable to read configuration file");
        return false;
    }
    file.close();
    const FileReading reading = takeLines(bytes);
    if (fromBackup) {
        dirty = false;
        return true;
    }

    if (reading.clean()) {
        fileOnDisk = bytes;
        fileOnDiskPath = path;
        if (!copyFile(path, backupPath, false))
            showMessage(MessageWarning, "Unable to backup config file");
        dirty = false;
        return true;
    }

    // Whatever was wrong, the backup stays the copy of the last file that read clean, and
    // the file is written whole again by the next save, so that later starts do not find
    // the damage again.
    std::bitset<configKeyCount> defaulted;
    if (!reading.complete) {
        // Cut short: the backup is read over what the file still held.
        QFile backupFile(backupPath);
        const bool haveBackup = backupFile.exists();
        bool backupOpened = false;
        const QByteArray backupBytes = haveBackup ? readWholeFile(backupFile, &backupOpened)
                                                  : QByteArray();
        if (haveBackup && !backupOpened) {
            showMessage(MessageWarning, "Unable to read configuration file");
            return false;
        }
        const FileReading old = takeLines(backupBytes);
        for (int i = 0; i < configKeyCount; ++i) {
            if (!reading.taken.test(i) && !old.taken.test(i)
                && (reading.rejected.test(i) || old.rejected.test(i)))
                defaulted.set(i);
        }
        reportDamage(haveBackup ? QStringLiteral("the settings were read from its backup")
                                : QStringLiteral("settings it no longer holds are back at their "
                                                 "defaults"),
                     defaulted);
    } else {
        // Whole, but with lines or values no save writes. What it holds is taken (the
        // backup is read only for a file cut short); a value that does not fit is not.
        std::bitset<configKeyCount> missing;
        for (int i = 0; i < configKeyCount; ++i) {
            if (!reading.seen(i))
                missing.set(i);
        }
        defaulted = reading.rejected;
        // Keys missing beside as many lines that are no setting most likely lost their names
        // to the damage; keys missing from an orderly file, or from a short one written by
        // hand, are keys that file never had.
        if (missing.any() && int(missing.count()) <= reading.strayLines)
            defaulted |= missing;
        if (defaulted.any() || reading.bytesAfterEnd)
            reportDamage(reading.bytesAfterEnd
                             ? QStringLiteral("bytes after its last line were left out")
                             : QStringLiteral("the settings it holds were read"),
                         defaulted);
    }
    dirty = true;
    return true;
}

bool write(bool force)
{
    if (!dirty)
        return true;
    const qint64 now = currentTimeSeconds();
    if (!force && now - lastWriteAttempt < writeInterval)
        return true;
    // Recorded before the attempt, so a failing disk is retried only every few seconds.
    lastWriteAttempt = now;

    const QString path = filePath();
    const QByteArray text = fileText();
    if (path == fileOnDiskPath && text == fileOnDisk && QFile::exists(path)) {
        dirty = false;
        return true;
    }
    if (path.isEmpty() || !writeFileSafely(path, text)) {
        showMessage(MessageWarning, "Unable to write configuration file");
        return false;
    }
    fileOnDisk = text;
    fileOnDiskPath = path;
    dirty = false;
    return true;
}

bool isDirty()
{
    return dirty;
}

QString filePath()
{
    QString path = QStringLiteral("Config");
    if (!configPath(path, false))
        return {};
    return path;
}

void resetStateForTesting()
{
    settingsStore().clear();
    dirty = false;
    lastWriteAttempt = 0;
    fileOnDisk.clear();
    fileOnDiskPath.clear();
}

QFont readFont()
{
    return fontFrom(getString(ConfigKey::ReadFont));
}

QFont appFont()
{
    const QString description = getString(ConfigKey::AppFont);
    if (getBool(ConfigKey::OverrideSystemFont) && !description.isEmpty())
        return fontFrom(description);
    return QGuiApplication::font();
}

QFont printerFont()
{
    const QString description = getString(ConfigKey::PrinterFont);
    if (getBool(ConfigKey::OverridePrinterFont) && !description.isEmpty())
        return fontFrom(description);
    return readFont();
}

QString toolbarMainMain() { return toolbarLayout(ConfigKey::ToolbarMainMain, ConfigKey::ToolbarGroupList); }
QString toolbarGroupListMain() { return toolbarLayout(ConfigKey::ToolbarGroupListMain, ConfigKey::ToolbarGroupList); }
QString toolbarGroupViewMain() { return toolbarLayout(ConfigKey::ToolbarGroupViewMain, ConfigKey::ToolbarGroupList); }
QString toolbarMessageViewMain() { return toolbarLayout(ConfigKey::ToolbarMessageViewMain, ConfigKey::ToolbarGroupList); }
QString toolbarMainGroup() { return toolbarLayout(ConfigKey::ToolbarMainGroup, ConfigKey::ToolbarGroupView); }
QString toolbarGroupListGroup() { return toolbarLayout(ConfigKey::ToolbarGroupListGroup, ConfigKey::ToolbarGroupView); }
QString toolbarGroupViewGroup() { return toolbarLayout(ConfigKey::ToolbarGroupViewGroup, ConfigKey::ToolbarGroupView); }
QString toolbarMessageViewGroup() { return toolbarLayout(ConfigKey::ToolbarMessageViewGroup, ConfigKey::ToolbarGroupView); }
QString toolbarMainMessage() { return toolbarLayout(ConfigKey::ToolbarMainMessage, ConfigKey::ToolbarMessageView); }
QString toolbarGroupListMessage() { return toolbarLayout(ConfigKey::ToolbarGroupListMessage, ConfigKey::ToolbarMessageView); }
QString toolbarGroupViewMessage() { return toolbarLayout(ConfigKey::ToolbarGroupViewMessage, ConfigKey::ToolbarMessageView); }
QString toolbarMessageViewMessage() { return toolbarLayout(ConfigKey::ToolbarMessageViewMessage, ConfigKey::ToolbarMessageView); }

QString attributionText() { return getString(ConfigKey::AttributionText); }
QString attributionTextPersonal() { return getString(ConfigKey::AttributionTextPersonal); }
QString calendarView() { return getString(ConfigKey::CalendarView); }
QString calendarWorkTimes() { return getString(ConfigKey::CalendarWorkTimes); }
QString defaultDirectoryName() { return getString(ConfigKey::DefaultDirectory); }
QString defaultKeymap() { return getString(ConfigKey::DefaultKeymap); }
QString dictionaryLanguage() { return getString(ConfigKey::DictionaryLanguage); }
QString keyServer() { return getString(ConfigKey::KeyServer); }
QString quotePrefix() { return getString(ConfigKey::QuotePrefix); }
QString safeExtensions() { return getString(ConfigKey::SafeExtensions); }

} // namespace Config

QString intListToString(const QLinkedList<int> &list)
{
    QString text;
    for (const int number : list) {
        if (!text.isEmpty())
            text += QLatin1Char(',');
        text += QString::number(number);
    }
    return text;
}

QLinkedList<int> stringToIntList(const QString &text)
{
    QLinkedList<int> list;
    const QStringList pieces = text.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString &piece : pieces) {
        bool ok = false;
        const int number = piece.toInt(&ok, 10);
        list.append(ok ? number : 0);
    }
    return list;
}
