#include "toolkit/util/pathhelpers.h"

#include <QFileInfo>

namespace {
// The last dot of the file name itself: a dot in a directory name ("mail.d/notes") must
// not be taken for the start of an extension.
qsizetype extensionDot(const QString &path)
{
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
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
    before = beforeLast(text, separator);
    after = afterLast(text, separator);
    return text.contains(separator);
}

QString dirName(const QString &path)
{
    return beforeLast(path, QStringLiteral("/"));
}

QString fileExtension(const QString &name)
{
    const qsizetype dot = extensionDot(name);
    if (dot < 0)
        return QString();
    const QString extension = name.mid(dot);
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

QString uniqueFileName(const QString &path)
{
    if (!QFileInfo::exists(path))
        return path;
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
