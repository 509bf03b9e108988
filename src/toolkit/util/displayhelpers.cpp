/*
 * Answers small questions about colours, widget ancestry and screen positions for the code that
 * displays them. The functions are independent and keep no state beyond a constant colour table.
 */
#include "toolkit/util/displayhelpers.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

QString colourName(const QColor &colour)
{
    struct Named
    {
        Qt::GlobalColor colour;
        const char *name;
    };
    // The names are only marked for translation here; the lookup below translates them on each
    // call, so a change of language needs no rebuilt table.
    static const Named names[] = {
        {Qt::black, QT_TRANSLATE_NOOP("extlib", "Black")},
        {Qt::white, QT_TRANSLATE_NOOP("extlib", "White")},
        {Qt::red, QT_TRANSLATE_NOOP("extlib", "Red")},
        {Qt::darkRed, QT_TRANSLATE_NOOP("extlib", "Dark red")},
        {Qt::green, QT_TRANSLATE_NOOP("extlib", "Green")},
        {Qt::darkGreen, QT_TRANSLATE_NOOP("extlib", "Dark green")},
        {Qt::blue, QT_TRANSLATE_NOOP("extlib", "Blue")},
        {Qt::darkBlue, QT_TRANSLATE_NOOP("extlib", "Dark blue")},
        {Qt::cyan, QT_TRANSLATE_NOOP("extlib", "Cyan")},
        {Qt::darkCyan, QT_TRANSLATE_NOOP("extlib", "Dark cyan")},
        {Qt::magenta, QT_TRANSLATE_NOOP("extlib", "Magenta")},
        {Qt::darkMagenta, QT_TRANSLATE_NOOP("extlib", "Dark magenta")},
        {Qt::yellow, QT_TRANSLATE_NOOP("extlib", "Yellow")},
        {Qt::darkYellow, QT_TRANSLATE_NOOP("extlib", "Dark yellow")},
        {Qt::gray, QT_TRANSLATE_NOOP("extlib", "Gray")},
        {Qt::darkGray, QT_TRANSLATE_NOOP("extlib", "Dark gray")},
        {Qt::lightGray, QT_TRANSLATE_NOOP("extlib", "Light gray")},
    };
    for (const Named &entry : names) {
        // QColor equality includes alpha, so a half-transparent red is "Custom".
        if (colour == QColor(entry.colour))
            return QCoreApplication::translate("extlib", entry.name);
    }
    return QCoreApplication::translate("extlib", "Custom");
}

bool hasAncestorClass(const QWidget *widget, const char *className)
{
    const QLatin1String wanted(className);
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        // This is the object's own class name, not those of its C++ base classes: a subclass with
        // its own Q_OBJECT does not match its base's name.
        if (QLatin1String(w->metaObject()->className()).compare(wanted, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool isOnScreen(const QRect &rect)
{
    if (rect.width() < 1 || rect.height() < 1)
        return false;
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return false;
    // One shared pixel is enough. The virtual geometry is a single rectangle around the screens,
    // so with screens of unequal size a rectangle in an uncovered corner still counts.
    return screen->virtualGeometry().intersects(rect);
}
