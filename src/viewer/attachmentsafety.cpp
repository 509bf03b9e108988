/*
 * Weighs an attachment's name, declared type and bytes against each other and decides whether
 * opening it needs a prompt. confirmOpenAttachment() drives the checks: it asks
 * isDeceptiveAttachment(), which falls back on isRunnableAttachment(), and consults the silenced
 * prompt and the list of safe extensions if nothing was found. Other functions prepare a name for
 * a path or for display. The last two stand apart: one formats header values, the other cuts
 * attachments out of a raw message. The counter for untitled names and the stored "don't ask"
 * choice outlive a call.
 */
#include "viewer/attachmentsafety_p.h"

#include "accounts/disableconfirmation.h"
#include "message/contenttypes.h"
#include "toolkit/msgbox.h"
#include "toolkit/settings/config.h"
#include "toolkit/util/html.h"
#include "toolkit/util/pathhelpers.h"

#include <QCoreApplication>
#include <QMimeDatabase>
#include <QSet>

namespace {

// Free functions have no tr() of their own, so their texts are looked up in the "MsgViewer"
// context; translations filed under another context are not found.
QString trViewer(const char *text)
{
    return QCoreApplication::translate("MsgViewer", text);
}

bool isOctetStream(const QString &type)
{
    return type.compare(QLatin1String("application/octet-stream"), Qt::CaseInsensitive) == 0;
}

// What the desktop runs, installs or hands to an interpreter rather than shows. The MIME
// database knows the kin of each (a Python or shell script is an executable, an AppImage
// too), so the test covers a type and every type it derives from.
bool isRunnableTypeName(const QString &type)
{
    // Entries must be in lower case, because the lookup trims and lowers its argument before
    // comparing.
    static const QSet<QString> runnable = {
        QStringLiteral("application/x-executable"), QStringLiteral("application/x-pie-executable"),
        QStringLiteral("application/x-sharedlib"), QStringLiteral("application/x-shellscript"),
        QStringLiteral("application/x-sh"), QStringLiteral("application/x-ms-dos-executable"),
        QStringLiteral("application/x-msdownload"), QStringLiteral("application/x-dosexec"),
        QStringLiteral("application/vnd.microsoft.portable-executable"),
        QStringLiteral("application/x-msdos-program"), QStringLiteral("application/x-msi"),
        QStringLiteral("application/x-ms-shortcut"), QStringLiteral("application/x-mswinurl"),
        QStringLiteral("application/x-java-archive"), QStringLiteral("application/java-archive"),
        QStringLiteral("application/x-java-jnlp-file"), QStringLiteral("application/x-desktop"),
        QStringLiteral("application/vnd.flatpak.ref"), QStringLiteral("application/x-flatpak-ref"),
        QStringLiteral("application/vnd.flatpak.repo"), QStringLiteral("application/vnd.flatpak"),
        QStringLiteral("application/vnd.appimage"), QStringLiteral("application/x-appimage"),
        QStringLiteral("application/vnd.debian.binary-package"), QStringLiteral("application/x-rpm"),
        QStringLiteral("text/vbscript"), QStringLiteral("text/x-ms-regedit"),
        QStringLiteral("application/x-bat"), QStringLiteral("application/x-ms-dos-batch")};
    return runnable.contains(type.trimmed().toLower());
}

bool isRunnableMimeType(const QMimeType &type)
{
    // The database returns an invalid type for a name it does not know. That counts as "no" here
    // and leaves the decision to the caller's other tests.
    if (!type.isValid())
        return false;
    if (isRunnableTypeName(type.name()))
        return true;
    // Aliases are tested too, since the database may list a type under a different main name than
    // the one in the set.
    const QStringList related = type.allAncestors() + type.aliases();
    for (const QString &name : related)
        if (isRunnableTypeName(name))
            return true;
    return false;
}

// Windows program and script names the database here does not know (it calls them
// octet-stream), which a desktop with an emulator or a file manager may still run.
bool hasRunnableExtension(const QString &name)
{
    static const char *const extensions[] = {".bat", ".cmd", ".com", ".scr", ".pif", ".lnk",
                                             ".ps1", ".vbe", ".jse", ".wsf", ".wsh", ".hta",
                                             ".msc", ".msp", ".cpl", ".scf", ".run", ".desktop",
                                             ".appimage", ".sh", ".so"};
    // Trimming and lowering make "Setup.BAT " match ".bat". Just the end of the name counts, so
    // "run.sh.txt" does not match ".sh".
    const QString lower = name.trimmed().toLower();
    for (const char *extension : extensions)
        if (lower.endsWith(QLatin1String(extension)))
            return true;
    return false;
}

bool hasDirectionControl(const QString &name)
{
    for (QChar c : name)
        if (isDirectionControl(c))
            return true;
    return false;
}

} // namespace

QString safeAttachmentName(const QString &name)
{
    const QString safe = messageFileName(name);
    return safe.isEmpty() ? trViewer("Untitled") : safe;
}

QString visibleAttachmentName(const QString &name)
{
    QString visible;
    visible.reserve(name.size());
    for (QChar c : name) {
        // The code is padded to four hex digits: a line feed becomes "<U+000A>", a right-to-left
        // override "<U+202E>".
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || isDirectionControl(c))
            visible += QStringLiteral("<U+%1>").arg(c.unicode(), 4, 16, QLatin1Char('0')).toUpper();
        else
            visible += c;
    }
    return visible;
}

bool isRunnableAttachment(const QString &name, const QString &contentType, const QByteArray &data)
{
    const QMimeDatabase database;
    // The declared type is compared as text first, so a listed type is caught even if the database
    // here does not know it. One hit among type, name and content is enough; a harmless declared
    // type does not outweigh a runnable name.
    if (isRunnableTypeName(contentType) || isRunnableMimeType(database.mimeTypeForName(contentType.trimmed().toLower())))
        return true;
    // MatchExtension judges by the name alone, so a file of that name on disk is not opened.
    if (!name.isEmpty()
        && (hasRunnableExtension(name)
            || isRunnableMimeType(database.mimeTypeForFile(name, QMimeDatabase::MatchExtension))))
        return true;
    return !data.isEmpty() && isRunnableMimeType(database.mimeTypeForData(data));
}

QString attachmentDisplayName(const QString &partName, const QString &contentType,
                              bool numberUntitled)
{
    // Shared by the whole process and raised by each numbered call without a name. Asking twice
    // for the same nameless part gives two different names, so callers should keep the result.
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
    // A name without an extension takes the one of its type. Otherwise the type's extension is
    // added just when both the extensions and the content types they map to differ: "a.txt" with a
    // type of ".pdf" becomes "a.txt.pdf", while ".jpeg" against ".jpg" is left alone if both map
    // to one type.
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

bool isDeceptiveAttachment(const QString &name, const QString &contentType, const QByteArray &data)
{
    // A run of five blanks can push the real ending out of view; four pass this test.
    if (name.contains(QLatin1String("     ")) || hasDirectionControl(name))
        return true;
    const QString extension = fileExtension(name);
    // The name is cut before its extension and examined again: "invoice.pdf.exe" leaves
    // "invoice.pdf", which still has one.
    if (!extension.isEmpty() && !fileExtension(name.left(name.size() - extension.size())).isEmpty())
        return true;
    const QString typeByExtension = extension.isEmpty() ? QString() : contentTypeForExtension(extension);
    // An octet-stream on either side says nothing about the content, so it cannot contradict the
    // other; nor can a missing type.
    if (!typeByExtension.isEmpty() && !contentType.isEmpty() && !isOctetStream(typeByExtension)
        && !isOctetStream(contentType)
        && typeByExtension.compare(contentType, Qt::CaseInsensitive) != 0)
        return true;
    // What the desktop would run rather than show is never opened on a remembered "yes".
    return isRunnableAttachment(name, contentType, data)
        || (!typeByExtension.isEmpty() && isRunnableAttachment(QString(), typeByExtension, QByteArray()));
}

bool confirmOpenAttachment(const QString &name, const QString &contentType, QWidget *parent,
                           const QByteArray &data)
{
    // Worked out before the stored choice is read, so that neither a silenced prompt nor the safe
    // list can let a deceptive attachment through.
    const bool deceptive = isDeceptiveAttachment(name, contentType, data);
    const QString extension = fileExtension(name);
    if (!deceptive) {
        if (isConfirmationSilenced(SilencedConfirmation::OpenAttachment))
            return true;
        // A name without an extension is looked up by that of its type. Blanks are removed before
        // the split, so "a, b" yields "a" and "b". The test for an empty value matters because
        // splitting an empty setting yields one empty entry, which would match.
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
    text += (name.isEmpty() ? trViewer("Untitled") : visibleAttachmentName(name))
        + QLatin1String("\nFile type: ") + type;
    if (deceptive)
        text.prepend(trViewer(
            "WARNING: This attachment's type may be deceptive - treat with extra care!\n\n"));
    bool ticked = false;
    const bool open = MsgBox::confirmWithCheck(
        parent, text, trViewer("&Open"), trViewer("&Don't Open"),
        deceptive ? QString() : trViewer("Don't ask me this again"), &ticked, 2);
    if (ticked && !deceptive)
        disableConfirmation(SilencedConfirmation::OpenAttachment);
    return open;
}

QString headerDisplayText(const QString &value, bool shorten)
{
    QString text = value.simplified();
    // 253 characters and the three dots make 256 again; a value of exactly 256 is left whole.
    if (shorten && text.size() > 256)
        text = text.left(253) + trViewer("...");
    QString broken;
    broken.reserve(text.size() + text.size() / 80 + 1);
    int run = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        broken += c;
        run = c == u' ' ? 0 : run + 1;
        // The break goes in after the 80th character of a run unless the text ends there: 200
        // characters without a blank become 80, 80 and 40.
        if (run == 80 && i + 1 < text.size()) {
            broken += u'\n';
            run = 0;
        }
    }
    // Escaping comes last, since a break put in afterwards could split an entity such as "&amp;"
    // and its letters would count towards the 80.
    return escapeHtml(broken).replace(u'"', QLatin1String("&quot;"));
}

QByteArray removeAttachmentRanges(QByteArray raw, const QList<AttachmentRange> &ranges)
{
    // Offsets refer to the message as passed in, so the bytes already cut are subtracted; this
    // needs ranges in ascending order. After a plain range of 50 bytes at 100, one at 300 is cut
    // at 250.
    qsizetype removed = 0;
    for (const AttachmentRange &range : ranges) {
        qsizetype start = range.start - removed;
        qsizetype length = range.length;
        if (start < 0 || start > raw.size())
            continue;
        if (range.mimePart) {
            // Walks back to the nearest line starting with two dashes and widens the range to it,
            // so the part's own boundary line goes with its headers. If there is none, the start
            // stays.
            for (qsizetype f = start - 1; f >= 1; --f) {
                if (raw.at(f) == '-' && f + 1 < raw.size() && raw.at(f + 1) == '-'
                    && raw.at(f - 1) == '\n') {
                    length += start - f;
                    start = f;
                    break;
                }
            }
            // Moves the end up to the next line starting with two dashes, which stays to delimit
            // what follows. In "x\n--b\nH\n\nbody\n--b--\n" a part at 6 with length 7 first grows
            // back to 2, then 12 bytes go and "x\n--b--\n" is left.
            for (qsizetype i = start + length; i + 1 < raw.size(); ++i) {
                const bool lineStart = i == start + length || raw.at(i - 1) == '\n';
                if (lineStart && raw.at(i) == '-' && raw.at(i + 1) == '-') {
                    length = i - start;
                    break;
                }
            }
        }
        // Limited to what is there before it is added up, since removed must grow by the bytes
        // really cut or later offsets would drift.
        length = qMin(length, raw.size() - start);
        raw.remove(start, length);
        removed += length;
    }
    return raw;
}
