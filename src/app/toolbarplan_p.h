#pragma once

#include "toolkit/toolbarlayout.h"

#include <QList>
#include <QString>
#include <functional>

// What a toolbar shows for a layout text read from the settings: the codes the window can
// place, in order, with one separator wherever blanks stood between two placed items. A
// blank at either end adds nothing, a run of blanks counts once, and a code that places
// nothing neither adds nor uses up a separator. canPlace is asked once per code, in order.
QList<ToolbarLayoutEntry> toolbarPlan(const QString &layoutText,
                                      const std::function<bool(char code)> &canPlace);
