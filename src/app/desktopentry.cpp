/*
 * Locates, reads and writes the desktop entry that starts the program. ensureDesktopEntry finds
 * the entry, compares the program in its Exec line with the given executable, and writes a fresh
 * entry when they differ. Writing adds three layers (doubled percent signs, quotes with
 * backslashes, doubled backslashes) and reading takes them off in reverse order, so the two sides
 * must change together.
 */
#include "app/desktopentry_p.h"

#include "toolkit/util/safewrite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

// The first word of an Exec value, its quoting undone.
QString execProgramOf(const QString &exec)
{
    const QString text = exec.trimmed();
    if (!text.startsWith(QLatin1Char('"')))
        return text.section(QLatin1Char(' '), 0, 0);
    // A backslash makes the next character literal, so an escaped quote does not end the word. The
    // value "/opt/a b/x" -url %u yields /opt/a b/x.
    QString program;
    for (qsizetype i = 1; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\\') && i + 1 < text.size()) {
            program += text.at(++i);
            continue;
        }
        if (c == QLatin1Char('"'))
            break;
        program += c;
    }
    return program;
}

bool runsExecutable(const QString &entryPath, const QString &executable)
{
    QFile file(entryPath);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QString program = desktopEntryProgram(file.read(1 << 20));
    if (program.isEmpty())
        return false;
    // A bare program name is looked up in PATH.
    if (!QFileInfo(program).isAbsolute())
        program = QStandardPaths::findExecutable(program);
    // Canonical paths see through symbolic links. A missing file gives an empty one, so an empty
    // target is refused rather than matched with another empty path.
    const QString target = QFileInfo(executable).canonicalFilePath();
    return !program.isEmpty() && !target.isEmpty() && QFileInfo(program).canonicalFilePath() == target;
}

} // namespace

QString desktopEntryProgram(const QByteArray &entry)
{
    bool inEntry = false;
    for (const QByteArray &raw : entry.split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        // Exec keys in other groups, such as those of desktop actions, do not count.
        if (line.startsWith(QLatin1Char('[')))
            inEntry = line == QLatin1String("[Desktop Entry]");
        else if (inEntry && line.startsWith(QLatin1String("Exec=")))
            // The file format's string escapes first: "\\" stands for one backslash.
            // Then the Exec rules: quoting, and "%%" for a literal percent sign.
            return execProgramOf(line.mid(5).replace(QLatin1String("\\\\"), QLatin1String("\\")))
                .replace(QLatin1String("%%"), QLatin1String("%"));
    }
    return QString();
}

QString desktopExecProgram(const QString &exec)
{
    // The percent sign is not among these: /opt/50% becomes /opt/50%% without quotes.
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    bool needsQuotes = false;
    for (const QChar c : exec)
        needsQuotes = needsQuotes || reserved.contains(c);
    QString program = exec;
    // A literal percent sign is doubled, or it would read as a field code.
    program.replace(QLatin1Char('%'), QLatin1String("%%"));
    if (!needsQuotes)
        return program;
    // Inside quotes these four characters need a backslash: /opt/a $b becomes "/opt/a \$b".
    QString quoted;
    for (const QChar c : std::as_const(program)) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$')
            || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QByteArray desktopEntryText(const QString &exec)
{
    // Quoting comes first, so that the backslashes it adds are doubled too: \$ in the value stands
    // as \\$ in the file.
    QString program = desktopExecProgram(exec);
    // Then the file's own string escapes.
    program.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Sorvelle\n"
           "GenericName=Mail and News Client\n"
           "Comment=Read and write e-mail and Usenet news\n"
           "Exec=" + program.toUtf8() + " -url %u\n"
           "Icon=sorvelle\n"
           "Terminal=false\n"
           "Categories=Network;Email;News;\n"
           "MimeType=x-scheme-handler/mailto;x-scheme-handler/news;x-scheme-handler/nntp;"
           "x-scheme-handler/snews;message/rfc822;\n"
           "StartupNotify=true\n";
}

QString findDesktopEntry()
{
    return QStandardPaths::locate(QStandardPaths::ApplicationsLocation, QLatin1String(desktopEntryName));
}

bool ensureDesktopEntry(const QString &executable)
{
    const QString found = findDesktopEntry();
    if (!found.isEmpty() && runsExecutable(found, executable))
        return true;
    // The user's directory is searched before the system ones, so a copy written here hides an
    // entry there.
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation);
    if (dir.isEmpty() || !QDir().mkpath(dir))
        return false;
    // The path is made absolute because a relative one would depend on the directory the desktop
    // starts programs from.
    return writeFileSafely(dir + QLatin1Char('/') + QLatin1String(desktopEntryName),
                           desktopEntryText(QFileInfo(executable).absoluteFilePath()));
}
