#include "contacts/contactsfile.h"

#include "contacts/contact.h"
#include "contacts/contactstore.h"

#include <QHash>

void repairContactParents()
{
    // Positions in the list: a cycle's first member in list order is the one cut loose.
    QHash<const Contact *, qsizetype> position;
    position.reserve(contactList.size());
    for (qsizetype i = 0; i < contactList.size(); ++i)
        position.insert(contactList.at(i), i);

    enum State : char { Unseen, OnPath, Done };
    QHash<const Contact *, State> state;
    state.reserve(contactList.size());
    for (Contact *start : std::as_const(contactList)) {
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
