// libFuzzer target: arbitrary bytes read as a dictionary or user-words file. Every entry is
// one line: no line feed in it, lower case, never empty and never a comment, and a CR ends
// it only where the line had a second one.
#include "compose/spell.h"
#include "toolkit/util/showmessage.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir directory;
    static const bool ready = [] {
        setMessageHandler([](QWidget *, int, const QString &) {});
        return true;
    }();
    (void)ready;
    const QString path = directory.path() + QStringLiteral("/words.dict");
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            abort();
        file.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    Spell words;
    if (!words.loadWordFile(SpellWordKind::User, path))
        abort();
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    for (auto entry = words.entries().cbegin(); entry != words.entries().cend(); ++entry) {
        const QString &word = entry.key();
        if (word.isEmpty() || word.contains(QLatin1Char('\n')) || word.startsWith(QLatin1Char('#'))
            || word != word.toLower() || entry.value() != SpellWordKind::User)
            abort();
        if (word.endsWith(QLatin1Char('\r')) && !bytes.contains("\r\r"))
            abort();
    }
    return 0;
}
