// The store's ports of the libFuzzer programs from the store up: a fuzz run has nothing
// above the store, and no application object to install the tests' answers as it is made.
// Installed before libFuzzer runs the first input (the store library is initialised before
// this program's objects). A target that installs answers of its own replaces these.
#include "storeportfakes.h"

namespace {

// Never freed: what the program frees as it ends may still ask the store's ports.
[[maybe_unused]] FakeStorePorts *const nothingAboveTheStore = new FakeStorePorts;

} // namespace
