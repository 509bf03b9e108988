/*
 * Passes the read-only flag on while the line edit is built.
 */
#include "toolkit/hqlineedit_p.h"

hQLineEdit::hQLineEdit(bool readOnly, QWidget *parent) : QLineEdit(parent)
{
    setReadOnly(readOnly);
}
