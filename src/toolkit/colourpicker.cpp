/*
 * Keeps a current colour and a list of named ones; the button's icon shows the former and its text
 * the name found for it in the list. Pressing the button builds a menu from the list, and the
 * entry picked there or the result of the colour dialog becomes the current colour. The list
 * starts empty, so until colours are inserted the menu offers "More..." alone and the text reads
 * "Custom".
 */
#include "toolkit/colourpicker.h"

#include "toolkit/promptservice.h"

#include <QAction>
#include <QMenu>
#include <QPainter>

ColourPicker::ColourPicker(QWidget *parent) : QPushButton(parent)
{
    connect(this, &QPushButton::clicked, this, &ColourPicker::choose);
    updateSwatch();
}

void ColourPicker::setColour(const QColor &colour)
{
    // An invalid colour is ignored and the former one stays.
    if (!colour.isValid())
        return;
    current = colour;
    updateSwatch();
}

QString ColourPicker::colourName() const
{
    for (const NamedColour &entry : colours)
        if (entry.colour.rgb() == current.rgb())
            return entry.name;
    return tr("Custom");
}

void ColourPicker::insertStandardColours()
{
    insertColour(Qt::black, tr("Black"));
    insertColour(Qt::white, tr("White"));
    insertColour(Qt::red, tr("Red"));
    insertColour(Qt::darkRed, tr("Dark red"));
    insertColour(Qt::green, tr("Green"));
    insertColour(Qt::darkGreen, tr("Dark green"));
    insertColour(Qt::blue, tr("Blue"));
    insertColour(Qt::darkBlue, tr("Dark blue"));
    insertColour(Qt::cyan, tr("Cyan"));
    insertColour(Qt::darkCyan, tr("Dark cyan"));
    insertColour(Qt::magenta, tr("Magenta"));
    insertColour(Qt::darkMagenta, tr("Dark magenta"));
    insertColour(Qt::yellow, tr("Yellow"));
    insertColour(Qt::darkYellow, tr("Dark yellow"));
    insertColour(Qt::gray, tr("Gray"));
    insertColour(Qt::darkGray, tr("Dark gray"));
    insertColour(Qt::lightGray, tr("Light gray"));
}

void ColourPicker::insertColour(const QColor &colour, const QString &name)
{
    // The first name given to a colour wins; inserting it again under another name does nothing.
    for (const NamedColour &entry : colours)
        if (entry.colour.rgb() == colour.rgb())
            return;
    colours.append({colour, name});
    // The new entry may name the current colour: the initial black reads "Custom" until black is
    // inserted.
    updateSwatch();
}

void ColourPicker::choose()
{
    QMenu menu(this);
    for (const NamedColour &entry : colours) {
        QPixmap swatch(16, 16);
        swatch.fill(entry.colour);
        QAction *action = menu.addAction(QIcon(swatch), entry.name);
        action->setData(entry.colour);
    }
    menu.addSeparator();
    QAction *more = menu.addAction(tr("More..."));
    QAction *chosen = execPopupMenu(&menu, mapToGlobal(rect().bottomLeft()));
    if (!chosen)
        return;
    QColor colour;
    if (chosen == more) {
        // A cancelled dialog gives an invalid colour, which must not replace the current one.
        colour = promptColour(current, this, tr("Select Colour"));
        if (!colour.isValid())
            return;
    } else {
        colour = chosen->data().value<QColor>();
    }
    current = colour;
    updateSwatch();
    emit colourChanged(current);
}

void ColourPicker::updateSwatch()
{
    QPixmap swatch(16, 16);
    swatch.fill(current);
    QPainter painter(&swatch);
    painter.setPen(Qt::black);
    // A one-pixel outline covers one pixel more than the given width, so 15 reaches the last
    // column and row of the 16 x 16 swatch.
    painter.drawRect(0, 0, 15, 15);
    // The painter has to let go of the pixmap before the icon takes it.
    painter.end();
    setIcon(QIcon(swatch));
    setText(colourName());
}
