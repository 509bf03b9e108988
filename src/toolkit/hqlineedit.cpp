#include "toolkit/hqlineedit.h"

hQLineEdit::hQLineEdit(bool readOnly, QWidget *parent) : QLineEdit(parent)
{
    setReadOnly(readOnly);
}
