/*
 * Shows a group id as a read-only name; the constructor sets 0, so the field reads "None" until
 * another id is given.
 */
#include "toolkit/options/groupnamefield_p.h"

#include "toolkit/changebutton_p.h"

#include <QHBoxLayout>
#include <QLineEdit>

GroupNameField::GroupNameField(std::function<QString(int)> nameOf, QWidget *parent)
    : GroupField(parent), nameOf(std::move(nameOf)), line(new QLineEdit(this)),
      button(new ChangeButton(false, this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    line->setReadOnly(true);
    layout->addWidget(line);
    layout->addWidget(button);
    button->setEnabled(false);
    setGroupId(0);
}

void GroupNameField::setGroupId(int id)
{
    chosen = id;
    if (id == 0) {
        line->setText(tr("None"));
        return;
    }
    // Calling an empty std::function throws, hence the test. Id 7 shows as "7" when there is no
    // function or the name is empty.
    const QString name = nameOf ? nameOf(id) : QString();
    line->setText(name.isEmpty() ? QString::number(id) : name);
}
