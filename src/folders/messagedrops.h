#pragma once

class Group;
class QDropEvent;
class QWidget;

// Drops of messages onto a message list or a folder-tree row.
// Message files (".eml", ".nws", in any case) of the drop are stored in target; an
// unreadable one is reported and skipped, other files are ignored.
void dropMessageFiles(QDropEvent *event, Group *target);
// The "message/rfc822" bytes of the drop, when not empty, stored in target.
void dropRawMessage(QDropEvent *event, Group *target);
// Messages of the program dragged from a list: copied, or moved for a move drop.
void dropMessageList(QDropEvent *event, Group *target, QWidget *parent);
