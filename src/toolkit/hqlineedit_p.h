#pragma once

#include <QLineEdit>

// A line edit that can be made read-only as it is built.
class hQLineEdit : public QLineEdit
{
    Q_OBJECT

public:
    hQLineEdit(bool readOnly, QWidget *parent);
};
