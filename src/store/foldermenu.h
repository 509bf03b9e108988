#pragma once

class QMenu;
class QWidget;

// The folder menu of the copy and move commands: every group that can receive messages,
// by kind, each item's QAction::data the group's id. Fills menu (cleared first), or a new
// menu with that parent when menu is null. Groups in the waste basket are left out.
QMenu *buildGroupMenu(QMenu *menu, QWidget *parent);
