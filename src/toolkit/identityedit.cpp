#include "toolkit/identityedit.h"

#include "toolkit/fieldports.h"
#include "toolkit/fieldpixmap.h"

#include <QFocusEvent>

IdentityEdit::IdentityEdit(bool allowNone, QWidget *parent)
    : QComboBox(parent), allowNone(allowNone)
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    if (allowNone)
        addItem(fieldPixmap(QStringLiteral("blankgroup")), tr("None"));
    QStringList froms = identityChoices()->identityFromTexts();
    froms.removeAll(QString());
    std::sort(froms.begin(), froms.end());
    const QPixmap pixmap = fieldPixmap(QStringLiteral("identity"));
    for (const QString &from : froms)
        addItem(pixmap, from);
    connect(this, &QComboBox::activated, this, &IdentityEdit::identitySelected);
    updateText();
}

void IdentityEdit::setIdentity(Identity *identity)
{
    chosen = identity;
    updateText();
}

void IdentityEdit::updateText()
{
    QString text;
    if (chosen)
        text = identityChoices()->identityFromHeader(chosen);
    else if (allowNone)
        text = tr("None");
    // The combo box activates the item matching its text when editing finishes with a text
    // that differs from the current item's; keeping the two in step stops the shown choice
    // from being reported as a new one.
    const int index = findText(text);
    if (index >= 0)
        setCurrentIndex(index);
    setEditText(text);
}

void IdentityEdit::identitySelected()
{
    Identity *found = identityChoices()->identityByFrom(currentText());
    if (found || allowNone) {
        chosen = found;
        emit identityChanged(found);
    }
    updateText();
}

void IdentityEdit::focusOutEvent(QFocusEvent *event)
{
    identitySelected();
    QComboBox::focusOutEvent(event);
}
