#include "viewer/attachmentsafety.h"

#include "accounts/disableconfirmation.h"
#include "message/contenttypes.h"
#include "toolkit/msgbox.h"
#include "toolkit/settings/config.h"
#include "toolkit/util/html.h"
#include "toolkit/util/pathhelpers.h"

#include <QCoreApplication>

namespace {

constexpr int openAttachmentConfirmationBit = 0x2000;

QString trViewer(const char *text)
{
    return QCoreApplication::translate("MsgViewer", text);
}

bool isOctetStream(const QString &type)
{
    return type.compare(QLatin1String("application/octet-stream"), Qt::CaseInsensitive) == 0;
}

// Types xdg-open runs or installs rather than shows.
bool isRunnableType(const QString &type)
{
    static const char *const runnable[] = {
        "application/x-desktop", "application/x-executable", "application/x-sharedlib",
        "application/x-shellscript", "application/vnd.appimage", "application/x-sh",
        "application/x-pie-executable"};
    const QString lower = type.trimmed().toLower();
    for (const char *entry : runnable)
        if (lower == QLatin1String(entry))
            return true;
    return false;
}

bool hasRunnableExtension(const QString &name)
{
    static const char *const extensions[] = {".desktop", ".appimage", ".sh", ".so"};
    const QString lower = name.trimmed().toLower();
    for (const char *extension : extensions)
        if (lower.endsWith(QLatin1String(extension)))
            return true;
    return false;
}

} // namespace

QString safeAttachmentName(const QString &name)
{
    QString safe = safeFileName(name);
    for (QChar &c : safe)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            c = u'_';
    if (safe.isEmpty() || safe == QLatin1String(".") || safe == QLatin1String(".."))
        return trViewer("Untitled");
    return safe;
}

QString attachmentDisplayName(const QString &partName, const QString &contentType,
                              bool numberUntitled)
{
    static int untitledCounter = 0;
    QString name = partName;
    if (name.isEmpty()) {
        name = trViewer("Untitled");
        if (numberUntitled)
            name += QString::number(++untitledCounter);
    }
    const QString extension = fileExtension(name);
    const QString typeExtension = contentType.isEmpty() ? QString()
                                                        : extensionForContentType(contentType);
    if (extension.isEmpty()) {
        name += typeExtension;
    } else if (!contentType.isEmpty() && !typeExtension.isEmpty()
               && extension.compare(typeExtension, Qt::CaseInsensitive) != 0
               && contentTypeForExtension(extension).compare(
                      contentTypeForExtension(typeExtension), Qt::CaseInsensitive)
                   != 0) {
        name += typeExtension;
    }
    return name;
}

bool isDeceptiveAttachment(const QString &name, const QString &contentType)
{
    if (name.contains(QLatin1String("     ")))
        return true;
    const QString extension = fileExtension(name);
    if (!extension.isEmpty() && !fileExtension(name.left(name.size() - extension.size())).isEmpty())
        return true;
    const QString typeByExtension = extension.isEmpty() ? QString() : contentTypeForExtension(extension);
    if (!typeByExtension.isEmpty() && !contentType.isEmpty() && !isOctetStream(typeByExtension)
        && !isOctetStream(contentType)
        && typeByExtension.compare(contentType, Qt::CaseInsensitive) != 0)
        return true;
    // What the desktop would run rather than show is never opened on a remembered "yes".
    return isRunnableType(contentType) || isRunnableType(typeByExtension)
        || hasRunnableExtension(name);
}

bool confirmOpenAttachment(const QString &name, const QString &contentType, QWidget *parent)
{
    const bool deceptive = isDeceptiveAttachment(name, contentType);
    const QString extension = fileExtension(name);
    if (!deceptive) {
        if (Config::getInt(ConfigKey::DisabledConfirmations) & openAttachmentConfirmationBit)
            return true;
        const QString checked = extension.isEmpty() ? extensionForContentType(contentType) : extension;
        const QStringList safe = Config::safeExtensions().remove(u' ').split(u',');
        if (!checked.isEmpty() && safe.contains(checked))
            return true;
    }
    QString type = contentType;
    if (type.isEmpty() && !extension.isEmpty())
        type = contentTypeForExtension(extension);
    if (type.isEmpty() || isOctetStream(type))
        type = trViewer("Unknown");
    QString text = trViewer(
        "Attachments can contain viruses or cause your computer to perform undesirable\n"
        "actions without your consent.  Please verify that the attachment was sent from\n"
        "a trusted source and that the details shown below don't appear suspicious\n"
        "before confirming that you want to continue with opening this attachment.\n\n"
        "File name: ");
    text += (name.isEmpty() ? trViewer("Untitled") : name) + QLatin1String("\nFile type: ") + type;
    if (deceptive)
        text.prepend(trViewer(
            "WARNING: This attachment's type may be deceptive - treat with extra care!\n\n"));
    bool ticked = false;
    const bool open = MsgBox::confirmWithCheck(
        parent, text, trViewer("&Open"), trViewer("&Don't Open"),
        deceptive ? QString() : trViewer("Don't ask me this again"), &ticked, 2);
    if (ticked && !deceptive)
        disableConfirmation(openAttachmentConfirmationBit);
    return open;
}

QString headerDisplayText(const QString &value, bool shorten)
{
    QString text = value.simplified();
    if (shorten && text.size() > 256)
        text = text.left(253) + trViewer("...");
    QString broken;
    broken.reserve(text.size() + text.size() / 80 + 1);
    int run = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        broken += c;
        run = c == u' ' ? 0 : run + 1;
        if (run == 80 && i + 1 < text.size()) {
            broken += u'\n';
            run = 0;
        }
    }
    return escapeHtml(broken).replace(u'"', QLatin1String("&quot;"));
}

QByteArray removeAttachmentRanges(QByteArray raw, const QList<AttachmentRange> &ranges)
{
    qsizetype removed = 0;
    for (const AttachmentRange &range : ranges) {
        qsizetype start = range.start - removed;
        qsizetype length = range.length;
        if (start < 0 || start > raw.size())
            continue;
        if (range.mimePart) {
            for (qsizetype f = start - 1; f >= 1; --f) {
                if (raw.at(f) == '-' && f + 1 < raw.size() && raw.at(f + 1) == '-'
                    && raw.at(f - 1) == '\n') {
                    length += start - f;
                    start = f;
                    break;
                }
            }
            for (qsizetype i = start + length; i + 1 < raw.size(); ++i) {
                const bool lineStart = i == start + length || raw.at(i - 1) == '\n';
                if (lineStart && raw.at(i) == '-' && raw.at(i + 1) == '-') {
                    length = i - start;
                    break;
                }
            }
        }
        length = qMin(length, raw.size() - start);
        raw.remove(start, length);
        removed += length;
    }
    return raw;
}
