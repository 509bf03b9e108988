#include "toolkit/util/passevents.h"

#include <QCoreApplication>
#include <QList>
#include <QObject>
#include <QPointer>

#include <utility>

namespace {

int servingDepth = 0;

QList<QPointer<QObject>> &heldForDeletion()
{
    static QList<QPointer<QObject>> objects;
    return objects;
}

} // namespace

void servePassEvents()
{
    ++servingDepth;
    QCoreApplication::processEvents();
    if (--servingDepth > 0)
        return;
    // Posted from the pass's own frame, the deletions wait for the loop that called the
    // pass, not for the pass's next turn.
    const QList<QPointer<QObject>> objects = std::exchange(heldForDeletion(), {});
    for (const QPointer<QObject> &object : objects) {
        if (object)
            object->deleteLater();
    }
}

bool servingPassEvents()
{
    return servingDepth > 0;
}

void deleteAfterPassEvents(QObject *object)
{
    if (servingDepth == 0) {
        object->deleteLater();
        return;
    }
    if (!heldForDeletion().contains(object))
        heldForDeletion().append(object);
}
