// The prompt service of the libFuzzer programs: a fuzz run has nobody to answer a box, and
// a box needs a running application the targets do not make. Installed before libFuzzer
// runs the first input (the toolkit library is initialised before this program's objects);
// reports are formatted and then dropped, every question comes back cancelled. A target
// that installs a service of its own replaces this one.
#include "toolkit/promptservice.h"

namespace {

class QuietPromptService : public PromptService
{
public:
    PromptAnswer answer(const PromptRequest &) override { return {}; }
};

QuietPromptService quietService;
[[maybe_unused]] const bool quietServiceInstalled = (setPromptService(&quietService), true);

} // namespace
