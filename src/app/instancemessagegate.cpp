#include "app/instancemessagegate.h"

void InstanceMessageGate::receive(const QString &message)
{
    // While the own message or the backlog is being handled (a box may spin an event loop),
    // newcomers queue behind the backlog so that arrival order holds.
    if (!opened || draining)
        queued.append(message);
    else
        handle(message);
}

void InstanceMessageGate::open(const QString &ownMessage)
{
    opened = true;
    draining = true;
    handle(ownMessage);
    while (!queued.isEmpty())
        handle(queued.takeFirst());
    draining = false;
}
