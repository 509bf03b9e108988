#pragma once

#include <QPushButton>

// The button beside a field's value: "Change..." at its natural size, or compact "..." in a
// square just wide enough for the dots.
class ChangeButton : public QPushButton
{
    Q_OBJECT

public:
    ChangeButton(bool compact, QWidget *parent);
};
