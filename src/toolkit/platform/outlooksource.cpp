#include "toolkit/platform/outlooksource.h"

namespace {

// Outlook is a Windows program: here it is never there to start.
class SystemOutlook : public OutlookSource
{
public:
    std::unique_ptr<OutlookObject> application() override { return nullptr; }
};

OutlookSource *installedOutlook = nullptr;

} // namespace

OutlookSource &outlookSource()
{
    static SystemOutlook system;
    return installedOutlook ? *installedOutlook : system;
}

void setOutlookSource(OutlookSource *source)
{
    installedOutlook = source;
}
