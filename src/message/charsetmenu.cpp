/*
 * Fills the charset popup: two groups of common charsets at the top, then the submenus ISO,
 * Windows and Other. buildCharsetMenu empties or creates the top menu and calls addItems once for
 * each level. Items at both levels are connected to the top menu, so a listener needs just its
 * activated signal. The numbers are those of charsetTable(), which turns a choice back into a
 * charset name.
 */
#include "message/charsetmenu.h"

#include <QCoreApplication>

namespace {

// One line of the menu. The label is the untranslated source text, marked by QT_TRANSLATE_NOOP and
// looked up when the menu is filled.
struct MenuItem
{
    const char *label; // null for a separator
    int mib;
};

// Appends the items to menu, which is the top menu itself or one of its submenus; top is the
// object that emits the signal in both cases.
void addItems(CharsetMenu *top, QMenu *menu, std::initializer_list<MenuItem> items, int checkedMib)
{
    for (const MenuItem &item : items) {
        if (!item.label) {
            menu->addSeparator();
            continue;
        }
        // The context must stay the same as in the QT_TRANSLATE_NOOP marks below, or the
        // translation is not found.
        QAction *action = menu->addAction(QCoreApplication::translate("CharsetMenu", item.label));
        action->setData(item.mib);
        action->setCheckable(true);
        // The numbers in the menu are all different, so at most one item gets the mark. A MIB that
        // has no item, such as 10, leaves them all unmarked. Setting the mark does not emit
        // triggered, so filling the menu reports no choice.
        action->setChecked(item.mib == checkedMib);
        // The lambda outlives this loop and the list it walks, so it captures a copy of the
        // number. With top as the context object, the connection ends when top is destroyed.
        const int mib = item.mib;
        QObject::connect(action, &QAction::triggered, top, [top, mib] { emit top->activated(mib); });
    }
}

} // namespace

CharsetMenu::CharsetMenu(QWidget *parent)
    : QMenu(parent)
{
}

CharsetMenu *buildCharsetMenu(CharsetMenu *menu, int checkedMib, QWidget *parent)
{
    if (menu) {
        // The submenus of an earlier fill are children of the menu, not actions of it.
        const QList<QMenu *> submenus = menu->findChildren<QMenu *>(QString(), Qt::FindDirectChildrenOnly);
        // clear() removes the submenus' entries but leaves the submenu objects alive, so without
        // the deletion that follows they would pile up with each refill. The list is taken before
        // new submenus are added, so it holds old ones alone.
        menu->clear();
        qDeleteAll(submenus);
    }
    else
        menu = new CharsetMenu(parent);

    // Item labels stay as users know them, misspellings included.
    addItems(menu, menu,
             {{QT_TRANSLATE_NOOP("CharsetMenu", "Western European (ISO-8859-1)"), 4},
              {QT_TRANSLATE_NOOP("CharsetMenu", "Western European (ISO-8859-15)"), 111},
              {nullptr, 0},
              {QT_TRANSLATE_NOOP("CharsetMenu", "Unicode (UTF-8)"), 106},
              {QT_TRANSLATE_NOOP("CharsetMenu", "Unicode (UTF-16)"), 1000},
              {nullptr, 0}},
             checkedMib);

    // addMenu makes the submenu a direct child of menu, which is what the search at the next
    // refill relies on.
    QMenu *iso = menu->addMenu(QCoreApplication::translate("CharsetMenu", "ISO"));
    addItems(menu, iso,
             {{QT_TRANSLATE_NOOP("CharsetMenu", "Central Europe (ISO-8859-2)"), 5},
              {QT_TRANSLATE_NOOP("CharsetMenu", "Baltic (ISO-8859-3)"), 6},
              {QT_TRANSLATE_NOOP("CharsetMenu", "Cryillic (ISO-8859-4)"), 7},
              {QT_TRANSLATE_NOOP("CharsetMenu", "Arabic (ISO-8859-5)"), 8},
              {QT_TRANSLATE_NOOP("CharsetMenu", "Hebrew (ISO-8859-8)"), 11},
              {QT_TRANSLATE_NOOP("CharsetMenu", "Hebrew (ISO-8859-8-i)"), 85},
              {QT_TRANSLATE_NOOP("CharsetMenu", "Turkish (ISO-8859-9)"), 12},
              {QT_TRANSLATE_NOOP("CharsetMenu", "Latin6 (ISO-8859-10)"), 13},
              {QT_TRANSLATE_NOOP("CharsetMenu", "Latin7 (ISO-8859-13)"), 109},
              {QT_TRANSLATE_NOOP("CharsetMenu", "Celtic (ISO-8859-14)"), 110}},
             checkedMib);

    QMenu *windows = menu->addMenu(QCoreApplication::translate("CharsetMenu", "Windows"));
    addItems(menu, windows,
             {{QT_TRANSLATE_NOOP("CharsetMenu", "Central European (CP1250)"), 2250},
              {QT_TRANSLATE_NOOP("CharsetMenu", "Cryillic (CP1251)"), 2251},
              {QT_TRANSLATE_NOOP("CharsetMenu", "Western European (CP1252)"), 2252},
              {QT_TRANSLATE_NOOP("CharsetMenu", "Greek (CP1253)"), 2253},
              {QT_TRANSLATE_NOOP("CharsetMenu", "Turkish (CP1254)"), 2254},
              {QT_TRANSLATE_NOOP("CharsetMenu", "Hebrew (CP1255)"), 2255},
              {QT_TRANSLATE_NOOP("CharsetMenu", "Arabic (CP1256)"), 2256},
              {QT_TRANSLATE_NOOP("CharsetMenu", "Baltic (CP1257)"), 2257},
              {nullptr, 0},
              {QT_TRANSLATE_NOOP("CharsetMenu", "Windows (CP1258)"), 2258}},
             checkedMib);

    QMenu *other = menu->addMenu(QCoreApplication::translate("CharsetMenu", "Other"));
    addItems(menu, other,
             {{QT_TRANSLATE_NOOP("CharsetMenu", "Chinese (Big5)"), 2026},
              {QT_TRANSLATE_NOOP("CharsetMenu", "Chinese (GBK)"), 2025},
              {nullptr, 0},
              {QT_TRANSLATE_NOOP("CharsetMenu", "Japanese (eucJP)"), 18},
              {QT_TRANSLATE_NOOP("CharsetMenu", "Japanese (JIS7)"), 16},
              {QT_TRANSLATE_NOOP("CharsetMenu", "Japanese (Shift-JIS)"), 17},
              {nullptr, 0},
              {QT_TRANSLATE_NOOP("CharsetMenu", "Korean (eucKR)"), 38},
              {nullptr, 0},
              {QT_TRANSLATE_NOOP("CharsetMenu", "Russian (KOI8-R)"), 2084},
              {QT_TRANSLATE_NOOP("CharsetMenu", "Ukranian (KOI8-U)"), 2088}},
             checkedMib);
    return menu;
}
