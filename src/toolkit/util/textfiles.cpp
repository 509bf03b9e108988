/*
 * Files are handled whole here: readers load all the bytes and then decode them, writers encode
 * the complete text and pass it to writeFileSafely. The loud and quiet functions share the same
 * helpers and differ in whether a failure is shown to the user. Sorting reads, reorders and
 * rewrites through those helpers too, while clearDirectory works on the directory tree by calling
 * itself.
 */
#include "toolkit/util/textfiles.h"

#include "toolkit/util/safewrite.h"
#include "toolkit/util/showmessage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringConverter>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QStringList>

#include <algorithm>

namespace {

// Local8Bit leaves the switch by break and becomes System; an encoding added without a case of its
// own would end up there too.
QStringConverter::Encoding converterEncoding(TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Latin1:
        return QStringConverter::Latin1;
    case TextEncoding::Utf16BigEndian:
        return QStringConverter::Utf16BE;
    case TextEncoding::Utf16LittleEndian:
        return QStringConverter::Utf16LE;
    case TextEncoding::Utf8:
        return QStringConverter::Utf8;
    case TextEncoding::Local8Bit:
        break;
    }
    return QStringConverter::System;
}

QString decode(const QByteArray &bytes, TextEncoding encoding)
{
    QStringDecoder decoder(converterEncoding(encoding));
    return decoder.decode(bytes);
}

QByteArray encode(const QString &text, TextEncoding encoding)
{
    // Made without the WriteBom flag, so the output carries no byte order mark.
    QStringEncoder encoder(converterEncoding(encoding));
    return encoder.encode(text);
}

// Tells "cannot be opened" apart from "empty": only the first is worth a warning.
bool readWholeFile(const QString &path, QByteArray &data)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    data = file.readAll();
    return true;
}

} // namespace

QString readTextFile(const QString &path, QWidget *parent, TextEncoding encoding)
{
    // Without this test a missing file would fail in readWholeFile and raise the warning meant for
    // one that exists but cannot be opened.
    if (!QFileInfo::exists(path))
        return QString();
    QByteArray data;
    if (!readWholeFile(path, data)) {
        // The temporary byte array lives until the call ends, which keeps the pointer for %s
        // valid.
        showMessageTo(parent, MessageWarning, "Unable to read file '%s'", path.toLocal8Bit().constData());
        return QString();
    }
    return decode(data, encoding);
}

bool writeTextFile(const QString &path, const QString &text, QWidget *parent, TextEncoding encoding)
{
    if (!writeFileSafely(path, encode(text, encoding))) {
        showMessageTo(parent, MessageWarning, "Unable to write file '%s'", path.toLocal8Bit().constData());
        return false;
    }
    return true;
}

QString readTextFileQuietly(const QString &path)
{
    // Missing, unopenable and empty files look the same to the caller: an empty string.
    QByteArray data;
    if (!readWholeFile(path, data))
        return QString();
    return decode(data, TextEncoding::Local8Bit);
}

bool writeTextFileQuietly(const QString &path, const QString &text, QFileDevice::Permissions permissions)
{
    return writeFileSafely(path, encode(text, TextEncoding::Local8Bit), permissions);
}

QByteArray readBinaryFile(const QString &path)
{
    QByteArray data;
    readWholeFile(path, data);
    return data;
}

bool writeBinaryFile(const QString &path, const QByteArray &data, QFileDevice::Permissions permissions)
{
    return writeFileSafely(path, data, permissions);
}

bool sortTextFile(const QString &path, bool unique)
{
    const QFileInfo info(path);
    if (!info.exists() || info.size() == 0)
        return true;
    QByteArray data;
    if (!readWholeFile(path, data))
        return false;

    const QString text = decode(data, TextEncoding::Local8Bit);
    QStringList lines = text.split(QLatin1Char('\n'));
    // A closing LF makes split add an empty piece: "b\na\n" gives "b", "a" and "". Left in, it
    // would sort to the top as a blank line.
    if (text.endsWith(QLatin1Char('\n')))
        lines.removeLast();
    // CR goes before the sort, so that "a\r" and "a" compare equal and count as repeats.
    for (QString &line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    }
    std::sort(lines.begin(), lines.end());

    QString sorted;
    // One more than the text, for the LF that a last line without one gains.
    sorted.reserve(text.size() + 1);
    // Starting empty makes unique drop blank lines as well, since they sort first: "b\n\na\nb\n"
    // becomes "a\nb\n".
    QString previous;
    for (const QString &line : std::as_const(lines)) {
        if (unique && line == previous)
            continue;
        sorted += line;
        sorted += QLatin1Char('\n');
        previous = line;
    }
    return writeFileSafely(path, encode(sorted, TextEncoding::Local8Bit));
}

bool clearDirectory(const QString &path, bool keepDirectories)
{
    QDir dir(path);
    if (!dir.exists())
        return true;

    // System adds sockets, pipes and broken links; left unlisted, they would stay behind and make
    // the rmdir below fail.
    const QFileInfoList entries =
        dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    // A symbolic link is removed as a link: following one into a directory would empty
    // whatever it points at, possibly far outside this tree.
    for (const QFileInfo &entry : entries) {
        if (entry.isSymLink() || !entry.isDir()) {
            if (!QFile::remove(entry.filePath()))
                return false;
        }
    }
    for (const QFileInfo &entry : entries) {
        if (!entry.isSymLink() && entry.isDir()) {
            // The flag is handed down, so with it set the whole tree of directories stays, emptied
            // of files. The first failure stops everything and leaves the rest in place.
            if (!clearDirectory(entry.filePath(), keepDirectories))
                return false;
        }
    }
    if (keepDirectories)
        return true;
    // rmdir takes only an empty directory, so it must follow both loops.
    return QDir().rmdir(dir.absolutePath());
}
