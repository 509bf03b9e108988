/*
 * Finds a picture for a base name by three independent routes, each a search of a fixed table in
 * which the first matching row decides. One route asks the desktop theme, one loads an SVG from
 * the program's resources, and one lays small emblems over a base picture. An unknown name and a
 * missing picture both give a null icon, so a caller can try the routes one after another in its
 * own order. The composing route gets its parts through a function of the caller's and does not
 * depend on where they come from.
 */
#include "toolkit/imagepictures_p.h"

#include "toolkit/svgiconengine_p.h"
#include "toolkit/symboliciconengine_p.h"

#include <QFile>
#include <QIconEngine>
#include <QPainter>
#include <QPixmap>

#include <vector>

namespace {

// One base name with up to three theme names, in the order they are tried. A row that gives fewer
// leaves the remaining pointers null, and themePicture() stops at the first null.
struct ThemeNames
{
    const char *baseName;
    const char *iconNames[3];
};

// Standard icon names (freedesktop Icon Naming Specification first, common extensions
// after) for the pictures of the program.
constexpr ThemeNames themeNames[] = {
    {"add", {"list-add"}},
    {"backward", {"go-previous"}},
    {"bold", {"format-text-bold"}},
    {"bookmark", {"user-bookmarks", "bookmark-new"}},
    {"bouncemessage", {"send-to", "mail-forward"}},
    {"bulletlist", {"view-list-bullet", "format-list-unordered"}},
    {"cabinet", {"package-x-generic", "drive-multidisk"}},
    {"calendar", {"x-office-calendar", "office-calendar"}},
    {"catchup", {"mail-mark-read", "mail-read"}},
    {"copy", {"edit-copy"}},
    {"copymessage", {"edit-copy"}},
    {"createfolder", {"folder-new"}},
    {"cross", {"process-stop", "window-close"}},
    {"cut", {"edit-cut"}},
    {"deletemessage", {"edit-delete"}},
    {"editmessage", {"document-edit", "accessories-text-editor"}},
    {"encrypt", {"channel-secure", "security-high"}},
    {"envelope", {"mail-unread"}},
    {"fastforward", {"media-seek-forward"}},
    {"filter", {"view-filter", "edit-find-replace"}},
    {"folder", {"folder"}},
    {"forward", {"go-next"}},
    {"forwardmessage", {"mail-forward"}},
    {"highimportance", {"mail-mark-important", "emblem-important"}},
    {"identity", {"user-info", "avatar-default"}},
    {"italic", {"format-text-italic"}},
    {"justifycentre", {"format-justify-center"}},
    {"justifyfull", {"format-justify-fill"}},
    {"justifyleft", {"format-justify-left"}},
    {"justifyright", {"format-justify-right"}},
    {"letter", {"mail-read"}},
    {"letterenvelope", {"mail-mark-unread", "view-reveal"}},
    {"list", {"view-list"}},
    {"lowimportance", {"go-down"}},
    {"movemessage", {"go-jump"}},
    {"newevent", {"appointment-new"}},
    {"numberlist", {"view-list-ordered", "format-list-ordered"}},
    {"offline", {"network-offline"}},
    {"online", {"network-transmit-receive", "network-idle"}},
    {"openletter", {"mail-read"}},
    {"outbox", {"mail-send", "document-send"}},
    {"paperclip", {"mail-attachment"}},
    {"paste", {"edit-paste"}},
    {"people", {"x-office-address-book", "system-users"}},
    {"person", {"contact-new", "avatar-default"}},
    {"print", {"document-print"}},
    {"receipt", {"emblem-default", "object-select"}},
    {"redo", {"edit-redo"}},
    {"replied", {"mail-replied"}},
    {"replyall", {"mail-reply-all"}},
    {"replymail", {"mail-reply-sender"}},
    {"rewind", {"media-seek-backward"}},
    {"save", {"document-save"}},
    {"searchfolder", {"edit-find", "system-search"}},
    {"sign", {"application-certificate", "security-medium"}},
    {"signature", {"insert-text", "document-edit"}},
    {"snip", {"edit-cut"}},
    {"spelling", {"tools-check-spelling"}},
    {"subscription", {"bookmark-new", "list-add"}},
    {"template", {"text-x-generic-template", "x-office-document-template"}},
    {"thread", {"format-indent-more"}},
    {"today", {"appointment-soon", "x-office-calendar"}},
    {"transfer", {"mail-send-receive"}},
    {"underline", {"format-text-underline"}},
    {"undo", {"edit-undo"}},
    {"unreadallgroups", {"view-list", "view-filter"}},
    {"viewsource", {"text-x-script", "text-html"}},
    {"wastebasket", {"user-trash"}},
    {"warning", {"dialog-error", "dialog-warning"}},
    {"writemail", {"mail-message-new"}},
};

// Drawn for this program: no theme names these.
constexpr const char *drawnNames[] = {
    "blank", "dayview", "flag", "fortnightview", "monthview", "newsprint",
    "pgpamber", "pgpgreen", "pgpoff", "pgpred", "togglemailnews", "weekview",
};

// Names a picture and its parts, all by base name. None of the parts in the table is itself a
// composition, so the part function need not handle compositions.
struct Composition
{
    const char *baseName;
    const char *base;
    // The position fixes the corner, so a free corner before a later emblem needs an explicit
    // nullptr: two of them before "replied" put that mark at the bottom left alone.
    const char *emblems[3];
};

// Emblems take the corners in order: bottom right, top right, bottom left.
constexpr Composition compositions[] = {
    {"envelopeattachment", "envelope", {"paperclip"}},
    {"envelopeattachmentflagged", "envelope", {"paperclip", "flag"}},
    {"envelopeattachmentflaggedreplied", "envelope", {"paperclip", "flag", "replied"}},
    {"envelopeattachmentreplied", "envelope", {"paperclip", nullptr, "replied"}},
    {"envelopeflaggedreplied", "envelope", {nullptr, "flag", "replied"}},
    {"envelopereplied", "envelope", {nullptr, nullptr, "replied"}},
    {"flaggedenvelope", "envelope", {nullptr, "flag"}},
    {"flaggedletter", "letter", {nullptr, "flag"}},
    {"letterattachment", "letter", {"paperclip"}},
    {"letterattachmentflagged", "letter", {"paperclip", "flag"}},
    {"letterattachmentflaggedreplied", "letter", {"paperclip", "flag", "replied"}},
    {"letterattachmentreplied", "letter", {"paperclip", nullptr, "replied"}},
    {"letterflaggedreplied", "letter", {nullptr, "flag", "replied"}},
    {"letterreplied", "letter", {nullptr, nullptr, "replied"}},
    {"inbox", "folder", {"envelope"}},
    {"newspaper", "folder", {"newsprint"}},
    {"replynews", "newsprint", {"replied"}},
    {"writenews", "newsprint", {"add"}},
    {"offlineerror", "offline", {"warning"}},
    {"onlineerror", "online", {"warning"}},
};

QIcon exactThemeIcon(const QString &iconName)
{
    // fromTheme() may answer with the icon of a shortened name, such as mail-mark for
    // mail-mark-read. Testing the full name first keeps such a near match from hiding the next
    // candidate in the table.
    if (QIcon::hasThemeIcon(iconName))
        return QIcon::fromTheme(iconName);
    const QString symbolic = iconName + QStringLiteral("-symbolic");
    // The QIcon takes ownership of the engine.
    if (QIcon::hasThemeIcon(symbolic))
        return QIcon(new SymbolicIconEngine(QIcon::fromTheme(symbolic)));
    return QIcon();
}

// Draws the base at full size and each emblem at a little over half size in its corner,
// on a pale disc so that a dark emblem stays visible on a dark base.
class ComposedIconEngine : public QIconEngine
{
public:
    ComposedIconEngine(QIcon base, std::vector<QIcon> emblems)
        : base(std::move(base)), emblems(std::move(emblems))
    {
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        // The base is painted first so that the emblems lie over it.
        base.paint(painter, rect, Qt::AlignCenter, mode, state);
        // Nine sixteenths of the width: 18 pixels give 18 * 9 / 16 = 10, and 16 give 9. From a
        // width of 10 down the quotient is below 6 and the minimum applies.
        const int side = std::max(6, rect.width() * 9 / 16);
        // QRect's right() and bottom() are the last pixels inside, hence the + 1. In an 18-pixel
        // square at the origin, with side 10, the right-hand emblems start at 17 + 1 - 10 = 8 and
        // end at 17.
        const QPoint corners[] = {
            {rect.right() + 1 - side, rect.bottom() + 1 - side},
            {rect.right() + 1 - side, rect.top()},
            {rect.left(), rect.bottom() + 1 - side},
        };
        for (size_t i = 0; i < emblems.size() && i < std::size(corners); ++i) {
            // Null stands for a free corner or for an emblem whose picture was not found; neither
            // gets a disc.
            if (emblems[i].isNull())
                continue;
            const QRect place(corners[i], QSize(side, side));
            // Confines the pen, the brush and the antialiasing to the disc, so the emblem is
            // painted with the caller's settings.
            painter->save();
            painter->setRenderHint(QPainter::Antialiasing);
            painter->setPen(Qt::NoPen);
            painter->setBrush(QColor(255, 255, 255, 210));
            painter->drawEllipse(place);
            painter->restore();
            emblems[i].paint(painter, place, Qt::AlignCenter, mode, state);
        }
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        QPixmap result(size);
        // A new pixmap has undefined contents, which would show wherever the base is transparent.
        result.fill(Qt::transparent);
        QPainter painter(&result);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return result;
    }

    // QIcon clones the engine when a shared icon detaches. The parts are implicitly shared, so no
    // pixels are copied.
    QIconEngine *clone() const override { return new ComposedIconEngine(base, emblems); }
    QString key() const override { return QStringLiteral("ComposedIconEngine"); }
    // The base alone decides, since a composition can be shown without its emblems.
    bool isNull() override { return base.isNull(); }

private:
    QIcon base;
    std::vector<QIcon> emblems;
};

} // namespace

QIcon themePicture(const QString &baseName)
{
    for (const ThemeNames &entry : themeNames) {
        if (baseName != QLatin1String(entry.baseName))
            continue;
        // For "calendar" the tries are x-office-calendar, x-office-calendar-symbolic,
        // office-calendar and office-calendar-symbolic, ending at the first one the theme has.
        for (const char *iconName : entry.iconNames) {
            if (!iconName)
                break;
            const QIcon icon = exactThemeIcon(QLatin1String(iconName));
            if (!icon.isNull())
                return icon;
        }
        return QIcon();
    }
    return QIcon();
}

QIcon drawnPicture(const QString &baseName)
{
    for (const char *name : drawnNames) {
        if (baseName != QLatin1String(name))
            continue;
        const QString path = QStringLiteral(":/builtin/icons/drawn/%1.svg").arg(baseName);
        // A listed name whose resource is absent gives null too, so the caller can go on to its
        // next source.
        return QFile::exists(path) ? QIcon(new SvgIconEngine(path)) : QIcon();
    }
    return QIcon();
}

QIcon composedPicture(const QString &baseName, QIcon (*partPicture)(const QString &baseName))
{
    for (const Composition &entry : compositions) {
        if (baseName != QLatin1String(entry.baseName))
            continue;
        const QIcon base = partPicture(QLatin1String(entry.base));
        // Without a base there is no picture at all, whereas a missing emblem only leaves its
        // corner empty.
        if (base.isNull())
            return QIcon();
        std::vector<QIcon> emblems;
        // A null icon is stored for a free corner, because paint() reads the corner from the index
        // in this vector.
        for (const char *emblem : entry.emblems)
            emblems.push_back(emblem ? partPicture(QLatin1String(emblem)) : QIcon());
        return QIcon(new ComposedIconEngine(base, std::move(emblems)));
    }
    return QIcon();
}
