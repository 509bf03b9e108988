/*
 * Takes a snapshot of which installers and lifecycle slots are filled, as a flat list of names and
 * flags. programSeams() starts with the single installers and keyed routes, then
 * addLifecycleSeams() walks the start, tick and quit steps, naming each from a table indexed by
 * the step's enum value. Nothing is installed or changed here, so the answer holds only for the
 * moment of the call.
 */
#include "program/programseams.h"

#include "accounts/accountkeptsessions.h"
#include "accounts/accountnewssessions.h"
#include "accounts/accounttypes.h"
#include "app/panes.h"
#include "compose/sendwindow.h"
#include "store/keptconnection.h"
#include "store/overview.h"
#include "store/threadmenu.h"
#include "toolkit/util/lifecycle.h"

#include <iterator>

namespace {

// Entry i names StartStep(i), so the order must follow the enum: two names swapped would still
// compile and report the wrong slot.
const char *const startStepNames[] = {
    "PluginPath", "SingleInstance", "ForegroundLock", "ConfigDirectories", "Settings",
    "Images", "WindowIcon", "Identities", "Accounts", "GroupsAndMessageIds", "Filters",
    "JunkFilter", "Contacts", "MailingLists", "SavedUrls", "Calendar", "Pgp", "MainWindow",
    "TransferStatus", "NewMailNotifier", "CheckImapFolders", "DefaultClient"};
// The array takes its size from its initialisers, so a step added without a name stops the build
// instead of letting the loop read past the end.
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
    // The casts rely on the steps running from 0 to Count - 1 without gaps. With i = 1 the entry
    // is "start.SingleInstance", filled if hasStartStep(StartStep(1)) is true.
    for (int i = 0; i < int(StartStep::Count); ++i)
        seams.append({QStringLiteral("start.") + QLatin1String(startStepNames[i]),
                      sequence.hasStartStep(StartStep(i))});
    // The prefix keeps names apart that several tables share, such as "tick.Groups" and
    // "quit.Groups".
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
    // Routes are kept by session kind or account type, so each key has its own entry: a filled
    // Imap route says nothing about Pop. No assertion guards this list, so a new installer has to
    // be added by hand.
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
    addLifecycleSeams(seams);
    return seams;
}
