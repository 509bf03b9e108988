#pragma once

#include <QFrame>

// A sunken horizontal rule dividing the parts of a dialog.
class hQWindowLine : public QFrame
{
    Q_OBJECT

public:
    explicit hQWindowLine(QWidget *parent);
};
