/*
 * Shows the name of one group in a read-only line and remembers the group, without owning it. The
 * name is copied when the group is set, so a later rename shows only after another setGroup.
 */
#include "compose/sentfolderfield.h"

#include "store/group.h"

#include <QHBoxLayout>
#include <QLineEdit>

SentFolderField::SentFolderField(const QList<int> &allowedTypes, QWidget *parent)
    : QWidget(parent), types(allowedTypes), line(new QLineEdit(this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    line->setReadOnly(true);
    layout->addWidget(line);
    setFocusProxy(line);
}

void SentFolderField::setGroup(Group *group)
{
    // Null or a type outside the allowed list empties the field instead of keeping the previous
    // group.
    shown = group && types.contains(group->type) ? group : nullptr;
    line->setText(shown ? shown->name() : QString());
}

QString SentFolderField::text() const
{
    return line->text();
}
