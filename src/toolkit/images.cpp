/*
 * Turns image names into icons and pixmaps and keeps the results in one registry shared by all
 * callers. initImages() has to run first: it renders the built-in pictures, records which picture
 * each name stands for, and last makes the greyed copies, which already use the finished lookup.
 * getIcon() tries the icons directory, the desktop theme, the registered pixmaps, the drawn
 * pictures and the composed ones, and stops at the first hit. getPixmap() renders that icon at an
 * exact size and hands out a pointer that the registry owns.
 */
#include "toolkit/images.h"

#include "toolkit/imagepictures_p.h"
#include "toolkit/platform/icontheme_p.h"
#include "toolkit/platform/systemfolders.h"
#include "toolkit/svgiconengine_p.h"

#include <QFileInfo>
#include <QImage>
#include <QMap>
#include <QPainter>
#include <QSvgRenderer>

#include <map>
#include <memory>
#include <optional>

// Kept outside the namespace because Q_INIT_RESOURCE declares a function that must have global
// scope.
static void initBuiltinResources()
{
    // The pictures live in this static library, whose resource object nothing else
    // references; without this the linker would leave them out.
    Q_INIT_RESOURCE(icons);
}

namespace {

// QSize has no ordering of its own, so the width is compared first and then the height: 16x18
// comes before 18x16, and that before 18x18. Comparing areas would make the first two the same
// key.
struct SizeLess
{
    bool operator()(const QSize &a, const QSize &b) const
    {
        return a.width() != b.width() ? a.width() < b.width() : a.height() < b.height();
    }
};

// Pixmaps are held by unique_ptr inside node-based maps so that the pointers handed out
// stay valid while the maps grow.
using SizedPixmaps = std::map<QSize, std::unique_ptr<QPixmap>, SizeLess>;

struct ImageRegistry
{
    // Keyed by image name. Registering a name again destroys its earlier pixmap, so a pointer from
    // builtinPixmap() must not be kept across that.
    std::map<QString, std::unique_ptr<QPixmap>> builtins;
    QMap<QString, QString> aliases;
    // Filled by getIcon() under the name asked for and not cleared again, so a name has to be
    // registered before its first successful lookup.
    QHash<QString, QIcon> icons;
    std::map<QString, SizedPixmaps> pixmaps;
    // Unset means not asked yet; an empty answer is kept like any other.
    std::optional<QString> iconsDirectory;
};

ImageRegistry &registry()
{
    static ImageRegistry images;
    return images;
}

const QString &iconsDirectory()
{
    ImageRegistry &images = registry();
    if (!images.iconsDirectory)
        images.iconsDirectory = installPath(QStringLiteral("icons"));
    return *images.iconsDirectory;
}

QIcon loadIconFile(const QString &baseName)
{
    const QString &dir = iconsDirectory();
    // Without this test an empty name would look for a file called ".png".
    if (dir.isEmpty() || baseName.isEmpty())
        return QIcon();
    // The two-argument arg() fills both places in one pass, so a % in the directory's path is not
    // taken for a placeholder.
    const QString png = QStringLiteral("%1/%2.png").arg(dir, baseName);
    if (QFileInfo::exists(png)) {
        QPixmap picture(png);
        // A PNG that exists but cannot be decoded does not end the search; the SVG still gets its
        // turn.
        if (!picture.isNull())
            return QIcon(picture);
    }
    const QString svg = QStringLiteral("%1/%2.svg").arg(dir, baseName);
    if (QFileInfo::exists(svg)) {
        QIcon drawn(new SvgIconEngine(svg));
        if (!drawn.isNull())
            return drawn;
    }
    return QIcon();
}

bool registerBuiltinPicture(const QString &name, const QSize &size)
{
    QSvgRenderer renderer(QStringLiteral(":/builtin/icons/%1.svg").arg(name));
    if (!renderer.isValid())
        return false;
    auto picture = std::make_unique<QPixmap>(size);
    picture->fill(Qt::transparent);
    QPainter painter(picture.get());
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    // Painting ends before the registry takes the pixmap, so no caller meets one that is still
    // being painted on.
    painter.end();
    registry().aliases.insert(name, name);
    registry().builtins[name] = std::move(picture);
    return true;
}

struct BuiltinPicture
{
    const char *name;
    QSize size;
};

const BuiltinPicture builtinPictures[] = {
    {"bigorvane", QSize(34, 34)}, {"biglogo", QSize(65, 65)}, {"orvaneicon", QSize(18, 18)},
    {"iconkey", QSize(18, 18)},   {"locked", QSize(18, 18)},  {"lockedc", QSize(18, 18)},
    {"slash", QSize(16, 18)},
};

// The alias is followed once, because file is a picture's base name and not another image name. So
// "forwards" leads to the picture "forward", although the image name "forward" leads to
// "forwardmessage".
struct FileAlias
{
    const char *name;
    const char *file;
};

// Names whose picture file is named differently.
constexpr FileAlias fileAliases[] = {
    {"addbutton", "add"}, {"addrbook", "people"}, {"backwards", "backward"},
    {"blankgroup", "blank"}, {"bulletedlist", "bulletlist"}, {"bounce", "bouncemessage"},
    {"calendar1", "dayview"}, {"calendar14", "fortnightview"}, {"calendar7", "weekview"},
    {"calendar31", "monthview"}, {"contact", "person"}, {"copymsg", "copymessage"},
    {"crossbutton", "cross"}, {"deletemsg", "deletemessage"}, {"dopost", "replynews"},
    {"dosend", "replymail"}, {"editcopy", "copy"}, {"editcut", "cut"},
    {"editmsg", "editmessage"}, {"editpaste", "paste"}, {"editredo", "redo"},
    {"editundo", "undo"}, {"filemsg", "movemessage"}, {"filesave", "save"},
    {"followup", "replynews"}, {"forward", "forwardmessage"}, {"forwards", "forward"},
    {"groupcontact", "people"}, {"listmode", "unreadallgroups"}, {"mailnews", "togglemailnews"},
    {"markflag", "flaggedletter"}, {"markread", "openletter"}, {"message", "envelope"},
    {"messagem", "envelopeattachment"}, {"messager", "letter"}, {"messagemr", "letterattachment"},
    {"newsbatch", "cabinet"}, {"nextthread", "fastforward"}, {"nopgp", "pgpoff"},
    {"numberedlist", "numberlist"}, {"offlineerr", "offlineerror"}, {"onlineerr", "onlineerror"},
    {"postnews", "writenews"}, {"prevthread", "rewind"}, {"printer", "print"},
    {"readmode", "letterenvelope"}, {"reply", "replymail"}, {"search", "searchfolder"},
    {"selectsig", "signature"}, {"sendmail", "writemail"}, {"spellcheck", "spelling"},
    {"subscribe", "subscription"}, {"textbold", "bold"}, {"textcentre", "justifycentre"},
    {"textitalic", "italic"}, {"textjustify", "justifyfull"}, {"textleft", "justifyleft"},
    {"textright", "justifyright"}, {"textunderline", "underline"}, {"threadmenu", "thread"},
    {"togglereadmode", "letterenvelope"}, {"unread", "envelope"}, {"url", "bookmark"},
    {"smforwards", "forward"}, {"smbackwards", "backward"}, {"mbox", "inbox"},
    {"newsgroup", "newspaper"},
};

// Names whose file carries the name itself.
constexpr const char *namedFiles[] = {
    "snip", "catchup", "calendar", "today", "createfolder", "encrypt", "filter",
    "highimportance", "identity", "list", "lowimportance", "newevent", "offline", "online",
    "paperclip", "pgpamber", "pgpgreen", "pgpred", "receipt", "replyall", "sign", "template",
    "thread", "transfer", "viewsource", "wastebasket", "folder", "outbox",
    "envelopeattachmentflagged", "envelopeattachmentflaggedreplied", "envelopeattachmentreplied",
    "envelopeflaggedreplied", "letterattachmentflagged", "letterattachmentflaggedreplied",
    "letterattachmentreplied", "letterflaggedreplied", "letterreplied", "envelopereplied",
    "flaggedletter", "flaggedenvelope",
};

struct GreyedImage
{
    const char *name;
    // An image name, which goes through its alias: "mbox" here leads to the picture "inbox".
    const char *source;
};

constexpr GreyedImage greyedImages[] = {
    {"fadefolder", "folder"}, {"fadembox", "mbox"}, {"fadenewsgroup", "newsgroup"},
    {"nomail", "mbox"}, {"noqueue", "outbox"}, {"messageh", "envelope"},
};

// A part of a composed picture: its file, else the theme's or the drawn picture.
QIcon partPicture(const QString &baseName)
{
    // Composed pictures are left out, so a part cannot lead back into composedPicture(). Aliases
    // are not applied either.
    QIcon icon = loadIconFile(baseName);
    if (icon.isNull())
        icon = themePicture(baseName);
    if (icon.isNull())
        icon = drawnPicture(baseName);
    return icon;
}

// Tries source on the name's alias, then on the name itself.
template <typename Source>
QIcon byAliasThenName(const QString *alias, const QString &name, Source source)
{
    QIcon icon;
    if (alias)
        icon = source(*alias);
    // A name that is its own alias has been tried already.
    if (icon.isNull() && (!alias || *alias != name))
        icon = source(name);
    return icon;
}

} // namespace

QStringList imageNames()
{
    // Reads the tables and not the registry, so it works before initImages() and leaves out names
    // registered separately.
    QStringList names;
    for (const BuiltinPicture &picture : builtinPictures)
        names.append(QLatin1String(picture.name));
    for (const char *name : namedFiles)
        names.append(QLatin1String(name));
    for (const FileAlias &alias : fileAliases)
        names.append(QLatin1String(alias.name));
    for (const GreyedImage &greyed : greyedImages)
        names.append(QLatin1String(greyed.name));
    return names;
}

bool initImages()
{
    // Must precede registerBuiltinPicture(), which reads its SVG files from these resources.
    initBuiltinResources();
    // The theme must be in place before the greyed copies are made from its pictures.
    ensureIconTheme();
    bool ok = true;
    // The &= evaluates its right side even after a failure, so one broken picture does not keep
    // the others from being registered.
    for (const BuiltinPicture &picture : builtinPictures)
        ok &= registerBuiltinPicture(QLatin1String(picture.name), picture.size);
    for (const char *name : namedFiles)
        ok &= registerImage(nullptr, QLatin1String(name), QString());
    for (const FileAlias &alias : fileAliases)
        ok &= registerImage(nullptr, QLatin1String(alias.name), QLatin1String(alias.file));
    // Runs after both alias loops, since the sources are looked up at once and by way of their
    // aliases.
    for (const GreyedImage &greyed : greyedImages)
        registerGreyed(QLatin1String(greyed.name), QLatin1String(greyed.source));
    // A greyed copy is missing whenever its source has no file; that is no failure.
    return ok;
}

bool registerImage(const char *const *xpm, const QString &name, const QString &file)
{
    ImageRegistry &images = registry();
    // Only the name is recorded. No file is opened here, so a missing picture first shows in
    // getIcon().
    images.aliases.insert(name, file.isEmpty() ? name : file);
    if (xpm)
        images.builtins[name] = std::make_unique<QPixmap>(xpm);
    return true;
}

bool registerGreyed(const QString &name, const QString &source)
{
    QPixmap *sourcePixmap = getPixmap(source, QSize(18, 18));
    if (!sourcePixmap || sourcePixmap->isNull())
        return false;
    // getPixmap() returns the registry's own pixmap; greying that one would turn the source grey
    // wherever it is shown.
    auto copy = std::make_unique<QPixmap>(sourcePixmap->copy());
    greyPixmap(*copy);
    // No alias is recorded, so getIcon() comes to this copy only when neither the icons directory
    // nor the theme has a picture under the greyed name itself.
    registry().builtins[name] = std::move(copy);
    return true;
}

QPixmap *builtinPixmap(const QString &name)
{
    ImageRegistry &images = registry();
    auto found = images.builtins.find(name);
    return found == images.builtins.end() ? nullptr : found->second.get();
}

QIcon getIcon(const QString &name)
{
    ImageRegistry &images = registry();
    auto cached = images.icons.constFind(name);
    if (cached != images.icons.constEnd())
        return *cached;
    auto found = images.aliases.constFind(name);
    // Points into the alias map, so nothing may be registered until the lookup is done.
    const QString *alias = found != images.aliases.constEnd() ? &*found : nullptr;
    // Files first (a name never registered has no alias and finds no file that way).
    QIcon icon = loadIconFile(alias ? *alias : QString());
    if (icon.isNull())
        icon = loadIconFile(name);
    // Then the desktop theme, standing in for picture files the installation does not
    // ship; then what the program carries itself.
    if (icon.isNull())
        icon = byAliasThenName(alias, name, themePicture);
    if (icon.isNull()) {
        // Asked by name alone, because these pixmaps are stored under image names and not under
        // picture files.
        if (QPixmap *builtin = builtinPixmap(name))
            icon = QIcon(*builtin);
    }
    if (icon.isNull())
        icon = byAliasThenName(alias, name, drawnPicture);
    // With no file for "inbox" or "mbox", the name "mbox" gets as far as this: the theme table,
    // the registered pixmaps and the drawn names lack both, and the picture is composed from
    // "folder" with "envelope" as its emblem.
    if (icon.isNull())
        icon = byAliasThenName(alias, name, [](const QString &base) {
            return composedPicture(base, partPicture);
        });
    // A miss is not stored, so a name registered later can still be found.
    if (!icon.isNull())
        images.icons.insert(name, icon);
    return icon;
}

QPixmap *getPixmap(const QString &name, const QSize &size)
{
    const QIcon icon = getIcon(name);
    SizedPixmaps &sizes = registry().pixmaps[name];
    auto found = sizes.find(size);
    if (found != sizes.end())
        return found->second.get();
    auto rendered = std::make_unique<QPixmap>(icon.pixmap(size, QIcon::Normal, QIcon::Off));
    // A null pixmap, from a name without a picture, is not padded but is stored all the same.
    // Callers then get a valid pointer and have to test isNull().
    if (!rendered->isNull() && rendered->size() != size) {
        // A theme icon without a form of that size comes back smaller; callers lay the
        // pixmap out at the size they asked for, so it is centred on a clear one.
        QPixmap exact(size);
        exact.fill(Qt::transparent);
        QPainter painter(&exact);
        // Not enlarged: a blurred 16-pixel icon reads worse than a sharp one with a margin.
        const QSize shown = rendered->width() <= size.width() && rendered->height() <= size.height()
                                ? rendered->size()
                                : rendered->size().scaled(size, Qt::KeepAspectRatio);
        // A 16x16 icon asked for at 24x24 keeps its size and starts at (4, 4). One of 32x16 asked
        // for at 18x18 is scaled to 18x9 and starts at (0, 4).
        const QRect target(QPoint((size.width() - shown.width()) / 2,
                                  (size.height() - shown.height()) / 2),
                           shown);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawPixmap(target, *rendered);
        painter.end();
        *rendered = exact;
    }
    // Taken before the move, which leaves rendered empty. The registry stays the owner, and
    // callers asking for the same name and size share the pixmap, so they must neither delete nor
    // alter it.
    QPixmap *kept = rendered.get();
    sizes.emplace(size, std::move(rendered));
    return kept;
}

void greyImage(QImage &image)
{
    // Not the premultiplied format: premultiplied channels would give a darker grey for
    // partly transparent pixels.
    image = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = line[x];
            // The weights add up to 32, so the result stays within 0 to 255: white gives 255, pure
            // red 11 * 255 / 32 = 87, pure green 127 and pure blue 39.
            const int grey = (11 * qRed(pixel) + 16 * qGreen(pixel) + 5 * qBlue(pixel)) / 32;
            line[x] = qRgba(grey, grey, grey, qAlpha(pixel));
        }
    }
}

void greyPixmap(QPixmap &pixmap)
{
    if (pixmap.isNull())
        return;
    // A QPixmap gives no access to its pixels, so the work is done on a QImage and the result
    // converted back.
    QImage image = pixmap.toImage();
    greyImage(image);
    pixmap = QPixmap::fromImage(image);
}
