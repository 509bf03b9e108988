#pragma once

#include "folders/messagerows.h"

#include <QString>

class MessageList;
class QCollator;

// What one sort key reads of a row: a number and its second (the number below equal dates),
// or a text compared as the locale collates it, already in the key's normal form.
struct RowSortValue
{
    qint64 number = 0;
    qint64 second = 0;
    QString text;
    bool hasText = false;
};

RowSortValue rowSortValue(const MessageList *list, MessageRows::Row row, int kind);

// The collator of the rows' texts, the user's locale.
const QCollator &rowCollator();
