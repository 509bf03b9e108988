#pragma once

#include <QList>

// A question or command that goes up: a lower subsystem declares a small pure-virtual
// interface and one Port for it, the layer that owns the answer implements the interface
// once, and the program installs that implementation at start-up (src/program/ports.cpp).
// A port has no default answer. The program refuses to start while a port of a linked
// subsystem is empty, and a port asked before anything is installed (a test that forgot
// its fake) ends the program naming the interface, never answering a silent no.
//
// Each port lives in the .cpp beside its interface, reached through a function:
//   Port<ComposeWindows> &composeWindows();
//   composeWindows()->composeFromMessage(...);
class PortSlot
{
public:
    PortSlot(const PortSlot &) = delete;
    PortSlot &operator=(const PortSlot &) = delete;

    // The interface's class name, for the start-up check and the seam test.
    const char *name() const { return interfaceName; }
    bool isInstalled() const { return implementation != nullptr; }

    // Every port of the subsystems linked into this program, installed or not: each
    // registers itself as its library loads, so no list of them is kept by hand.
    static QList<const PortSlot *> all();

protected:
    explicit PortSlot(const char *name);
    ~PortSlot() = default;
    [[noreturn]] void reportMissing() const;

    const char *interfaceName;
    void *implementation = nullptr;
};

template <class Interface>
class Port : public PortSlot
{
public:
    explicit Port(const char *name)
        : PortSlot(name)
    {
    }

    // The caller keeps the implementation alive for as long as it is installed.
    void install(Interface &answer) { implementation = &answer; }
    void uninstall() { implementation = nullptr; }
    Interface *installed() const { return static_cast<Interface *>(implementation); }

    Interface *operator->() const
    {
        if (!implementation)
            reportMissing();
        return static_cast<Interface *>(implementation);
    }
    Interface &operator*() const { return *operator->(); }
};

// The names of the ports nothing is installed in; start-up runs only when it is empty.
QList<const char *> portsNotInstalled();
