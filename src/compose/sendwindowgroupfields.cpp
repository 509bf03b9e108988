/*
 * Builds the compose window's group pickers and moves text and groups in and out of them, so
 * callers handle a GroupEdit only as an opaque pointer.
 */
#include "compose/sendwindowgroupfields_p.h"

#include "folders/groupedit.h"
#include "store/grouptypes.h"

#include <QLineEdit>

GroupEdit *makeGroupField(GroupFieldKind kind, bool mailWindow, QWidget *parent)
{
    if (kind == GroupFieldKind::Newsgroups)
        return new GroupEdit(GroupPickerMode::PickGroups, true, {GroupType::Newsgroup}, parent);
    QList<GroupType> types{GroupType::Folder, GroupType::Inbox, GroupType::Mailbox,
                     GroupType::IMAPFolder, GroupType::IMAPInbox};
    // The sent folder type on offer follows the window: SentMail for mail, SentNews otherwise.
    types.append(mailWindow ? GroupType::SentMail : GroupType::SentNews);
    return new GroupEdit(GroupPickerMode::PickGroup, types, parent);
}

QWidget *groupFieldWidget(GroupEdit *field) { return field; }

QString groupFieldText(GroupEdit *field) { return field->lineEdit()->text(); }

void setGroupFieldText(GroupEdit *field, const QString &text) { field->setGroupNames(text); }

Group *groupFieldFirstGroup(GroupEdit *field)
{
    const QList<Group *> chosen = field->groups();
    return chosen.isEmpty() ? nullptr : chosen.first();
}

void setGroupFieldGroup(GroupEdit *field, Group *group)
{
    // A null group becomes an empty list, so the field is cleared instead of being handed a list
    // that holds null.
    field->setGroupList(group ? QList<Group *>{group} : QList<Group *>());
    field->updateDisplay();
}
