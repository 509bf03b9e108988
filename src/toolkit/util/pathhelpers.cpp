/*
 * Takes paths and names apart as plain text and makes names fit for files. Only uniqueFileName
 * looks at the disk, and fileAvailable answers through a replaceable hook. A name from a message
 * passes through messageFileName, which builds on safeFileName and fileExtension; the result can
 * then be joined to a directory and given to uniqueFileName.
 */
#include "toolkit/util/pathhelpers.h"

#include <QFileInfo>

namespace {
// The last dot of the file name itself: a dot in a directory name ("mail.d/notes") must
// not be taken for the start of an extension.
qsizetype extensionDot(const QString &path)
{
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    // With neither character present both searches give -1, so the result is -1. Only "/" counts
    // as a separator here.
    return dot > path.lastIndexOf(QLatin1Char('/')) ? dot : -1;
}
} // namespace

QString afterLast(const QString &text, const QString &separator)
{
    const qsizetype at = text.lastIndexOf(separator);
    if (at < 0)
        return text;
    return text.mid(at + separator.size());
}

QString beforeLast(const QString &text, const QString &separator)
{
    const qsizetype at = text.lastIndexOf(separator);
    if (at < 0)
        return text;
    return text.left(at);
}

bool splitAtLast(const QString &text, const QString &separator, QString &before, QString &after)
{
    if (separator.isEmpty())
        return false;
    // text is read again after before is assigned, so the outputs must be strings other than text.
    // Without the separator both receive the whole text.
    before = beforeLast(text, separator);
    after = afterLast(text, separator);
    return text.contains(separator);
}

QString dirName(const QString &path)
{
    // "a/b/c.txt" gives "a/b", and "/c.txt" gives an empty string.
    return beforeLast(path, QStringLiteral("/"));
}

QString fileExtension(const QString &name)
{
    const qsizetype dot = extensionDot(name);
    if (dot < 0)
        return QString();
    const QString extension = name.mid(dot);
    // The size includes the dot: ".jpeg" is 5 and passes, a lone "." is 1 and does not.
    if (extension.size() < 2 || extension.size() > 5)
        return QString();
    return extension;
}

QString forwardSlashes(const QString &path)
{
    QString out = path;
    out.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return out;
}

QString safeFileName(const QString &text)
{
    QString out = text;
    for (QChar &c : out) {
        // One character replaces one, so the length stays, but different names can meet: "a/b" and
        // "a\b" both become "a-b".
        switch (c.unicode()) {
        case ' ': c = QLatin1Char('_'); break;
        case '"': c = QLatin1Char('\''); break;
        case '*': c = QLatin1Char('+'); break;
        case '/': c = QLatin1Char('-'); break;
        case ':': c = QLatin1Char(';'); break;
        case '<': c = QLatin1Char('('); break;
        case '>': c = QLatin1Char(')'); break;
        case '?': c = QLatin1Char('#'); break;
        case '\\': c = QLatin1Char('-'); break;
        case '|': c = QLatin1Char(';'); break;
        default: break;
        }
    }
    return out;
}

bool isDirectionControl(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069) || u == 0x200E
        || u == 0x200F || u == 0x061C;
}

namespace {

constexpr qsizetype maximumNameBytes = 240;

qsizetype utf8Bytes(QStringView text)
{
    return text.toUtf8().size();
}

// The longest start of text within bytes, never splitting a surrogate pair.
QString fittingStart(const QString &text, qsizetype bytes)
{
    qsizetype used = 0;
    qsizetype end = 0;
    while (end < text.size()) {
        // A pair is measured as one step: its halves converted singly would give the wrong byte
        // count.
        const qsizetype step = text.at(end).isHighSurrogate() && end + 1 < text.size() ? 2 : 1;
        const qsizetype size = utf8Bytes(QStringView(text).mid(end, step));
        if (used + size > bytes)
            break;
        used += size;
        end += step;
    }
    return text.left(end);
}

} // namespace

QString messageFileName(const QString &name)
{
    QString safe = safeFileName(name);
    for (QChar &c : safe)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || isDirectionControl(c))
            c = QLatin1Char('_');
    qsizetype dots = 0;
    while (dots < safe.size() && safe.at(dots) == QLatin1Char('.'))
        ++dots;
    // Runs after the slashes are mapped: "../x" is "..-x" by now and ends as "-x", while ".."
    // becomes empty.
    safe.remove(0, dots);
    // Measured last, since the replacements above can change the byte count. 300 letters "a" with
    // ".pdf" keep 236 letters plus the 4 bytes of the extension.
    if (utf8Bytes(safe) > maximumNameBytes) {
        const QString extension = fileExtension(safe);
        const QString base = safe.left(safe.size() - extension.size());
        safe = fittingStart(base, maximumNameBytes - utf8Bytes(extension)) + extension;
    }
    return safe;
}

QString uniqueFileName(const QString &path)
{
    if (!QFileInfo::exists(path))
        return path;
    // Unlike fileExtension this sets no length limit: "data.torrent" becomes "data (2).torrent".
    const qsizetype dot = extensionDot(path);
    const QString base = dot < 0 ? path : path.left(dot);
    const QString extension = dot < 0 ? QString() : path.mid(dot);
    for (int n = 2;; ++n) {
        const QString candidate = base + QStringLiteral(" (%1)").arg(n) + extension;
        if (!QFileInfo::exists(candidate))
            return candidate;
    }
}

namespace {
std::function<bool(const QString &)> &availabilityHook()
{
    // Built on first call, so a hook can be set however early the caller runs.
    static std::function<bool(const QString &)> hook;
    return hook;
}
} // namespace

bool fileAvailable(const QString &path)
{
    if (availabilityHook())
        return availabilityHook()(path);
    return true;
}

void setFileAvailableHook(std::function<bool(const QString &)> hook)
{
    availabilityHook() = std::move(hook);
}
