/*
 * Adds nothing to QMenu but a type of its own.
 */
#include "toolkit/hqpopupmenu.h"

hQPopupMenu::hQPopupMenu(QWidget *parent) : QMenu(parent) {}
