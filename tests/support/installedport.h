#pragma once

#include "toolkit/util/port.h"

// A test's fake answering a port for the life of this object; whatever the port held before
// is back afterwards, so one test function's fake never answers the next one's calls.
template <class Interface>
class InstalledPort
{
public:
    InstalledPort(Port<Interface> &port, Interface &fake)
        : port(port)
        , previous(port.installed())
    {
        port.install(fake);
    }
    InstalledPort(const InstalledPort &) = delete;
    InstalledPort &operator=(const InstalledPort &) = delete;
    ~InstalledPort()
    {
        if (previous)
            port.install(*previous);
        else
            port.uninstall();
    }

private:
    Port<Interface> &port;
    Interface *previous;
};
