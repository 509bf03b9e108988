// Linked into the tests of the store and of every subsystem above it but the program (whose
// tests install the real answers and check that none is missing): a test starts as a
// program with nothing above the store, and installs a fake of its own or the real
// implementation for whatever it asks about.
#include "storeportfakes.h"

#include <QCoreApplication>

namespace {

void answerAsNothingAboveTheStore()
{
    // Never freed: what the program frees as it ends may still ask the store's ports.
    static FakeStorePorts *const nothing = new FakeStorePorts;
    Q_UNUSED(nothing)
}

} // namespace

// Run as the application object is made: the ports are made as their libraries load, and
// only after that may anything be installed in them.
Q_COREAPP_STARTUP_FUNCTION(answerAsNothingAboveTheStore)
