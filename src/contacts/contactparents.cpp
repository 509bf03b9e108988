/*
 * Walks upwards from each stored contact through its parents and mends every chain that would not
 * end at the top level. A walk stops at a contact that an earlier walk settled, so no contact is
 * walked twice, and a contact met again on the current path marks a cycle.
 */
#include "contacts/contactsfile_p.h"

#include "contacts/contact.h"
#include "contacts/contactstore.h"

#include <QHash>

void repairContactParents()
{
    // Positions in the list: a cycle's first member in list order is the one cut loose.
    QHash<const Contact *, qsizetype> position;
    const QList<Contact *> &contacts = contactStore().contacts();
    position.reserve(contacts.size());
    for (qsizetype i = 0; i < contacts.size(); ++i)
        position.insert(contacts.at(i), i);

    enum State : char { Unseen, OnPath, Done };
    QHash<const Contact *, State> state;
    state.reserve(contacts.size());
    for (Contact *start : contacts) {
        if (state.value(start, Unseen) != Unseen)
            continue;
        QList<Contact *> path;
        Contact *c = start;
        while (c && state.value(c, Unseen) == Unseen) {
            state.insert(c, OnPath);
            path << c;
            if (c->parentId() == 0)
                break;
            Contact *parent = findContactById(c->parentId());
            if (!parent) {
                c->setParentIdQuietly(0);
                break;
            }
            if (state.value(parent, Unseen) == OnPath) {
                // The walk came back to itself: the cycle runs from parent to c.
                Contact *first = parent;
                // With the list A, B, C and the parents A to C, C to B and B to C, the path is A,
                // C, B and the scan starts at C. B comes first in the list and is cut loose; A,
                // outside the cycle, keeps its parent.
                for (qsizetype i = path.indexOf(parent); i < path.size(); ++i) {
                    if (position.value(path.at(i)) < position.value(first))
                        first = path.at(i);
                }
                first->setParentIdQuietly(0);
                break;
            }
            c = parent;
        }
        for (Contact *walked : std::as_const(path))
            state.insert(walked, Done);
    }
}
