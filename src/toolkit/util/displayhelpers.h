#pragma once

#include <QColor>
#include <QRect>
#include <QString>

class QWidget;

// The translated name of a Qt standard colour, or "Custom".
QString colourName(const QColor &colour);

// Whether the widget or one of its parent widgets is of the class name (any case).
bool hasAncestorClass(const QWidget *widget, const char *className);

// Whether a rectangle at least one pixel wide and high meets the virtual desktop.
bool isOnScreen(const QRect &rect);
