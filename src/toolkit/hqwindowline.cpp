/*
 * Draws a horizontal line by means of the frame style alone.
 */
#include "toolkit/hqwindowline.h"

hQWindowLine::hQWindowLine(QWidget *parent) : QFrame(parent)
{
    setFrameStyle(QFrame::HLine | QFrame::Sunken);
}
