/*
 * Keeps a process-wide list of port addresses that each constructor extends, and filters it for
 * ports still lacking an implementation. Nothing leaves the list, so a port must stay alive until
 * the last lookup.
 */
#include "toolkit/util/port.h"

#include <QtGlobal>

namespace {

// Constructed by the first port that registers, so it outlives every port.
QList<const PortSlot *> &registeredPorts()
{
    static QList<const PortSlot *> ports;
    return ports;
}

} // namespace

PortSlot::PortSlot(const char *name)
    : interfaceName(name)
{
    registeredPorts().append(this);
}

QList<const PortSlot *> PortSlot::all()
{
    return registeredPorts();
}

void PortSlot::reportMissing() const
{
    qFatal("%s was asked before anything was installed in its port", interfaceName);
}

QList<const char *> portsNotInstalled()
{
    QList<const char *> missing;
    for (const PortSlot *port : std::as_const(registeredPorts()))
        if (!port->isInstalled())
            missing.append(port->name());
    return missing;
}
