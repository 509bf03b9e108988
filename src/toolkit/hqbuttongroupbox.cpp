/*
 * Passes each signal of the inner button group on as the box's own, once with the button and once
 * with its id.
 */
#include "toolkit/hqbuttongroupbox.h"

#include <QButtonGroup>
#include <QVBoxLayout>

hQButtonGroupBox::hQButtonGroupBox(const QString &title, QWidget *parent)
    : QGroupBox(title, parent), column(new QVBoxLayout), group(new QButtonGroup(this))
{
    auto *layout = new QVBoxLayout(this);
    // The column was made without a parent; adding it here gives it to the outer layout.
    layout->addLayout(column);

    using Box = hQButtonGroupBox;
    // The box's signals are overloaded, so qOverload has to name the one meant.
    connect(group, &QButtonGroup::buttonClicked, this,
            qOverload<QAbstractButton *>(&Box::buttonClicked));
    connect(group, &QButtonGroup::idClicked, this, qOverload<int>(&Box::buttonClicked));
    connect(group, &QButtonGroup::buttonPressed, this,
            qOverload<QAbstractButton *>(&Box::buttonPressed));
    connect(group, &QButtonGroup::idPressed, this, qOverload<int>(&Box::buttonPressed));
    connect(group, &QButtonGroup::buttonReleased, this,
            qOverload<QAbstractButton *>(&Box::buttonReleased));
    connect(group, &QButtonGroup::idReleased, this, qOverload<int>(&Box::buttonReleased));
}
