// Linked into the tests of every subsystem but the program (whose tests install the real
// answers and check that none is missing): a test starts as a program with nothing above the
// toolkit, and installs a fake of its own or the real
// implementation for whatever it asks about.
#include "toolkitportfakes.h"

namespace {

void answerAsNothingAboveTheToolkit()
{
    // Never freed: a window freed as the program ends may still ask its fields' ports.
    static FakeToolkitPorts *const nothing = new FakeToolkitPorts;
    Q_UNUSED(nothing)
}

} // namespace

// Run as the application object is made: the ports are made as their libraries load, and
// only after that may anything be installed in them.
Q_COREAPP_STARTUP_FUNCTION(answerAsNothingAboveTheToolkit)
