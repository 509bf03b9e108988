#pragma once

#include <QList>
#include <QStringList>

class OrvaneListView;
class QDialog;
class QPushButton;

// The frame the identities and templates windows share: a list with its column of buttons
// beside it, a line, and a Close button that accepts the dialog. Widgets are made in that
// order, so the focus moves through them so.
struct ManagerFrame
{
    OrvaneListView *list = nullptr;
    QList<QPushButton *> buttons; // one for each text given, in order
    QPushButton *close = nullptr;
};

ManagerFrame buildManagerFrame(QDialog *dialog, const QStringList &buttonTexts,
                               const QStringList &headers, const QList<int> &columnWidths);
