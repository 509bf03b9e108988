/*
 * Looks up a named image at one fixed size and returns it by value.
 */
#include "toolkit/fieldpixmap.h"

#include "toolkit/images.h"

QPixmap fieldPixmap(const QString &name)
{
    return *getPixmap(name, QSize(18, 18));
}
