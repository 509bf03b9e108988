#pragma once

#include "toolkit/colourpicker.h"

// A colour field whose value is 0xRRGGBB, the form in which the settings and the calendar
// categories store colours.
class ColourEdit : public ColourPicker
{
    Q_OBJECT

public:
    explicit ColourEdit(QWidget *parent); // starts black
    ColourEdit(int rgb, QWidget *parent);

    // Sets the colour without emitting colourChanged, like the other fields' setters.
    void setColour(int rgb);
    int colour() const;

signals:
    void colourChanged();
};
