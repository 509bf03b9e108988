#pragma once

#include <QList>
#include <QWidget>

class Group;
class QLineEdit;

// Stands in for the group picker field until that field exists: a read-only line that
// shows one group and hands it back. The allowed group types are kept for the picker; this
// stand-in offers no way to choose another group.
class SentFolderField : public QWidget
{
    Q_OBJECT
public:
    SentFolderField(const QList<int> &allowedTypes, QWidget *parent = nullptr);

    void setGroup(Group *group);
    // The field's first (here: only) group; null when it holds none.
    Group *firstGroup() const { return shown; }
    QList<int> allowedTypes() const { return types; }
    QString text() const;

private:
    QList<int> types;
    Group *shown = nullptr;
    QLineEdit *line = nullptr;
};
