#pragma once

#include <QMenu>

// The charset popup menu: every item carries its charset's MIB as data, and a choice in
// the menu or any of its submenus arrives as one activated(mib) of the top menu.
class CharsetMenu : public QMenu
{
    Q_OBJECT

public:
    explicit CharsetMenu(QWidget *parent = nullptr);

signals:
    void activated(int mib);
};

// Fills menu (cleared first), or a new menu made with parent when menu is null, and
// checks the item of checkedMib. Returns the filled menu.
CharsetMenu *buildCharsetMenu(CharsetMenu *menu, int checkedMib, QWidget *parent);

class CharsetChoices;
// The options dialog's character sets, for the program to install in the toolkit's port.
CharsetChoices &charsetsForOptions();
