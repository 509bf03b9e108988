#pragma once

#include <QString>

class Group;
class GroupEdit;
class QWidget;

// The compose window's group fields, kept behind these few calls so the window does not
// depend on how the group field is built.
enum class GroupFieldKind { Newsgroups, FileIn };

// Null when the group field is not available.
GroupEdit *makeGroupField(GroupFieldKind kind, bool mailWindow, QWidget *parent);
QWidget *groupFieldWidget(GroupEdit *field);
QString groupFieldText(GroupEdit *field);
void setGroupFieldText(GroupEdit *field, const QString &text);
Group *groupFieldFirstGroup(GroupEdit *field);
void setGroupFieldGroup(GroupEdit *field, Group *group);
