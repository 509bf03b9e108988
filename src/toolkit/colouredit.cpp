/*
 * Converts between a packed integer and the QColor held by the base picker, and passes the base's
 * signal on without its argument.
 */
#include "toolkit/colouredit.h"

ColourEdit::ColourEdit(QWidget *parent) : ColourEdit(0x000000, parent) {}

ColourEdit::ColourEdit(int rgb, QWidget *parent) : ColourPicker(parent)
{
    insertStandardColours();
    setColour(rgb);
    connect(this, &ColourPicker::colourChanged, this, qOverload<>(&ColourEdit::colourChanged));
}

void ColourEdit::setColour(int rgb)
{
    ColourPicker::setColour(QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF));
}

int ColourEdit::colour() const
{
    const QColor c = currentColour();
    // The inverse of setColour: 0x336699 gives 51 * 65536 + 102 * 256 + 153 = 3368601.
    return c.red() * 65536 + c.green() * 256 + c.blue();
}
