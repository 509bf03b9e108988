#include "compose/spell.h"

#include "toolkit/promptservice.h"

#include <QAction>
#include <QCursor>
#include <QMenu>

// The options dialog's language button: every language of the table, whether or not its
// dictionary is installed.
QString chooseDictionaryLanguage(const QString &current)
{
    QMenu menu;
    for (const QString &code : dictionaryLanguages()) {
        QAction *item = menu.addAction(dictionaryLanguageName(code));
        item->setData(code);
        item->setCheckable(true);
        item->setChecked(code == current);
    }
    QAction *chosen = execPopupMenu(&menu, QCursor::pos());
    return chosen ? chosen->data().toString() : current;
}
