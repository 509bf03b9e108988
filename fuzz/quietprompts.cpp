// The prompt service of a libFuzzer build: a fuzz run has nobody to answer a box, and the
// real service would link every toolkit window into the targets. Reports are formatted
// (showmessage.cpp stays real) and then dropped; every question comes back cancelled.
#include "toolkit/promptservice.h"

namespace {

class QuietPromptService : public PromptService
{
public:
    PromptAnswer answer(const PromptRequest &) override { return {}; }
};

PromptService *&installedService()
{
    static PromptService *service = nullptr;
    return service;
}

} // namespace

PromptService &defaultPromptService()
{
    static QuietPromptService service;
    return service;
}

PromptService &promptService()
{
    PromptService *service = installedService();
    return service ? *service : defaultPromptService();
}

PromptService *setPromptService(PromptService *service)
{
    PromptService *previous = installedService();
    installedService() = service;
    return previous;
}
