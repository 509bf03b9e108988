#include "toolkit/settings/config.h"

#include "toolkit/settings/configdirectory.h"
#include "toolkit/util/clock.h"
#include "toolkit/util/safewrite.h"
#include "toolkit/util/showmessage.h"

#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QStringDecoder>
#include <QStringEncoder>

namespace Config {
ConfigValue values[configKeyCount];
}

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
    return Config::values[static_cast<int>(key)];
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

void takeValue(int index, const QString &value)
{
    ConfigValue &slot = Config::values[index];
    switch (configKeyInfo(keyAt(index)).type) {
    case ConfigType::Text:
        slot.text = value;
        break;
    case ConfigType::Integer: {
        bool ok = false;
        const int number = value.toInt(&ok, 10);
        slot.integer = ok ? number : 0;
        break;
    }
    case ConfigType::Boolean:
        slot.flag = value == QLatin1String("true");
        break;
    }
}

QString valueText(int index)
{
    const ConfigValue &slot = Config::values[index];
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
        ConfigValue &slot = values[i];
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

        if (line == QLatin1String("end"))
            return true;
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals < 0)
            continue;
        const auto found = byName.constFind(line.left(equals).toString());
        if (found != byName.constEnd())
            takeValue(found.value(), line.mid(equals + 1).toString());
    }
    return false;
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
    const QString path = fromBackup ? mainPath + QStringLiteral(".backup") : mainPath;

    QFile file(path);
    if (!file.exists())
        return fromBackup ? true : read(true);
    if (!file.open(QIODevice::ReadOnly)) {
        showMessage(MessageWarning, "Unable to read configuration file");
        return false;
    }
    const QByteArray bytes = file.readAll();
    const bool complete = takeFileText(bytes);
    file.close();

    if (!fromBackup) {
        if (!complete) {
            // Said once at start, and the file is written whole again by the next save, so
            // that later starts do not find the damage again.
            const bool haveBackup = QFile::exists(path + QStringLiteral(".backup"));
            if (!read(true))
                return false;
            dirty = true;
            if (haveBackup)
                showMessage(MessageWarning, "The configuration file was damaged; the settings "
                                            "were read from its backup");
            else
                showMessage(MessageWarning, "The configuration file was damaged; settings it "
                                            "no longer holds are back at their defaults");
            return true;
        }
        fileOnDisk = bytes;
        fileOnDiskPath = path;
        if (!copyFile(path, path + QStringLiteral(".backup"), false))
            showMessage(MessageWarning, "Unable to backup config file");
    }
    dirty = false;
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
    for (ConfigValue &slot : values)
        slot = ConfigValue();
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
