#include "program/programseams.h"

#include "accounts/accountkeptsessions.h"
#include "accounts/accountnewssessions.h"
#include "accounts/accounttypes.h"
#include "app/panes.h"
#include "compose/sendwindow.h"
#include "program/programurlhooks.h"
#include "store/keptconnection.h"
#include "store/overview.h"
#include "store/threadmenu.h"
#include "toolkit/util/lifecycle.h"

#include <iterator>
#include <type_traits>

namespace {

// Whether Implementation overrides the virtual member of Interface that member points to:
// taken by its own class, a member it does not override names the interface as its class.
template <class Interface, class Class, class Result, class... Arguments>
constexpr bool overridesMember(Result (Class::*)(Arguments...))
{
    return !std::is_same_v<Class, Interface>;
}
template <class Interface, class Class, class Result, class... Arguments>
constexpr bool overridesMember(Result (Class::*)(Arguments...) const)
{
    return !std::is_same_v<Class, Interface>;
}

// Each member of an interface the program installs as "Interface.member", filled when the
// program's own implementation is the one installed and overrides it.
class InterfaceSeams
{
public:
    InterfaceSeams(QList<ProgramSeam> &seams, const QString &interfaceName, bool installed)
        : seams(seams), prefix(interfaceName + QLatin1Char('.')), installed(installed)
    {
    }
    void add(const char *member, bool overridden)
    {
        seams.append({prefix + QLatin1String(member), installed && overridden});
    }

private:
    QList<ProgramSeam> &seams;
    QString prefix;
    bool installed;
};

void addUrlSeams(QList<ProgramSeam> &seams)
{
    const bool installed = dynamic_cast<ProgramUrlHooks *>(&urlHooks()) != nullptr;
    using P = ProgramUrlHooks;
    using I = UrlHooks;
    InterfaceSeams members(seams, QStringLiteral("UrlHooks"), installed);
    const auto add = [&](const char *name, bool overridden) { members.add(name, overridden); };
    // The desktop's opener, the input box and the main window are answers of the shell's
    // own; these two reach above it.
    add("composeMailTo", overridesMember<I>(&P::composeMailTo));
    add("viewMessageById", overridesMember<I>(&P::viewMessageById));
}

const char *const startStepNames[] = {
    "PluginPath", "SingleInstance", "ForegroundLock", "ConfigDirectories", "Settings",
    "Images", "WindowIcon", "Identities", "Accounts", "GroupsAndMessageIds", "Filters",
    "JunkFilter", "Contacts", "MailingLists", "SavedUrls", "Calendar", "Pgp", "MainWindow",
    "TransferStatus", "NewMailNotifier", "CheckImapFolders", "DefaultClient"};
static_assert(std::size(startStepNames) == std::size_t(StartStep::Count));

const char *const tickStepNames[] = {
    "RepairGroups", "Alarms", "Groups", "Accounts", "Identities", "Settings", "Filters",
    "MailingLists", "Contacts", "Calendar", "SavedUrls", "JunkFilter", "TidyGroups",
    "NewGroupLists"};
static_assert(std::size(tickStepNames) == std::size_t(TickStep::Count));

const char *const quitStepNames[] = {
    "Groups", "Accounts", "Identities", "Settings", "Filters", "MailingLists", "Contacts",
    "Calendar", "SavedUrls", "JunkFilter", "TemporaryFiles", "SpellingWords",
    "ForegroundLock", "TrayIcons"};
static_assert(std::size(quitStepNames) == std::size_t(QuitStep::Count));

void addLifecycleSeams(QList<ProgramSeam> &seams)
{
    // The application object fills the steps of its own before start-up runs; the
    // subsystems' slots are what the registration answers for.
    const Lifecycle &sequence = lifecycle();
    for (int i = 0; i < int(StartStep::Count); ++i)
        seams.append({QStringLiteral("start.") + QLatin1String(startStepNames[i]),
                      sequence.hasStartStep(StartStep(i))});
    for (int i = 0; i < int(TickStep::Count); ++i)
        seams.append({QStringLiteral("tick.") + QLatin1String(tickStepNames[i]),
                      sequence.hasTickStep(TickStep(i))});
    for (int i = 0; i < int(QuitStep::Count); ++i)
        seams.append({QStringLiteral("quit.") + QLatin1String(quitStepNames[i]),
                      sequence.hasQuitStep(QuitStep(i))});
}

} // namespace

QList<ProgramSeam> programSeams()
{
    QList<ProgramSeam> seams{
        ProgramSeam{QStringLiteral("setGroupListFactory"), hasGroupListFactory()},
        ProgramSeam{QStringLiteral("setGroupViewerFactory"), hasGroupViewerFactory()},
        ProgramSeam{QStringLiteral("setMsgViewerFactory"), hasMsgViewerFactory()},
        ProgramSeam{QStringLiteral("setOverviewRecordLookup"), hasOverviewRecordLookup()},
        ProgramSeam{QStringLiteral("setOverviewJunkLookup"), hasOverviewJunkLookup()},
        ProgramSeam{QStringLiteral("setMessageFetchRequest"), hasMessageFetchRequest()},
        ProgramSeam{QStringLiteral("setKeptSessionRoute.Imap"),
                    hasKeptSessionRoute(KeptSession::Imap)},
        ProgramSeam{QStringLiteral("setKeptSessionRoute.Pop"),
                    hasKeptSessionRoute(KeptSession::Pop)},
        ProgramSeam{QStringLiteral("setKeptSessionRoute.Nntp"),
                    hasKeptSessionRoute(KeptSession::Nntp)},
        ProgramSeam{QStringLiteral("setGroupListRoute.OfflineIMAP"),
                    hasGroupListRoute(AccountType::OfflineIMAP)},
        ProgramSeam{QStringLiteral("setGroupListRoute.OnlineIMAP"),
                    hasGroupListRoute(AccountType::OnlineIMAP)},
    };
    addUrlSeams(seams);
    addLifecycleSeams(seams);
    return seams;
}
