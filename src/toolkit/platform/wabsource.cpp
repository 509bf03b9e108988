/*
 * Chooses the address book source that callers get from wabSource: the one last given to
 * setWabSource, or else a built-in one that opens nothing.
 */
#include "toolkit/platform/wabsource.h"

#include "toolkit/platform/registry.h"

namespace {

// The Windows Address Book is a Windows library: nothing here opens it.
class SystemWab : public WabSource
{
public:
    std::unique_ptr<WabAddressBook> open(const QString &) override { return nullptr; }
};

WabSource *installedSource = nullptr;

} // namespace

QString WabSource::libraryPath()
{
    QString path;
    if (!readRegistryString(RegistryRoot::LocalMachine, QStringLiteral("Software\\Microsoft\\WAB\\DLLPath"),
                            QString(), path))
        return QString();
    return path;
}

WabSource &wabSource()
{
    static SystemWab system;
    return installedSource ? *installedSource : system;
}

void setWabSource(WabSource *source)
{
    // Only the pointer is kept, so the source must outlive its use; null restores the built-in
    // one.
    installedSource = source;
}
