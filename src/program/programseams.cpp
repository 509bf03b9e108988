#include "program/programseams.h"

#include "accounts/accountkeptsessions.h"
#include "accounts/accountnewssessions.h"
#include "accounts/accounttypes.h"
#include "app/panes.h"
#include "compose/identityfilterhook.h"
#include "compose/sendwindow.h"
#include "folders/folderhooks.h"
#include "program/programfieldhooks.h"
#include "program/programoptionshooks.h"
#include "program/programurlhooks.h"
#include "store/keptconnection.h"
#include "store/overview.h"
#include "store/threadmenu.h"
#include "toolkit/fieldhooks.h"
#include "toolkit/options/optionshooks.h"
#include "toolkit/util/lifecycle.h"

#include <iterator>

namespace {

template <class Record>
HookMembers recordMembers(const QString &name, const Record &record, std::size_t baseSize = 0)
{
    HookMembers members(name, sizeof(Record), baseSize);
    record.listMembers(members);
    return members;
}

HookMembers optionsMembers()
{
    // Only the program's own implementation counts: another one installed would hide it.
    const bool installed = dynamic_cast<ProgramOptionsHooks *>(&optionsHooks()) != nullptr;
    using P = ProgramOptionsHooks;
    using I = OptionsHooks;
    HookMembers members(QStringLiteral("OptionsHooks"), 0);
    const auto add = [&](const char *name, bool overridden) {
        members.addOverride(name, installed && overridden);
    };
    add("createMainWindow", overridesMember<I>(&P::createMainWindow));
    add("updateMainWindowFonts", overridesMember<I>(&P::updateMainWindowFonts));
    add("setTrayIconsEnabled", overridesMember<I>(&P::setTrayIconsEnabled));
    add("msgViewerApplySettingsToAll", overridesMember<I>(&P::msgViewerApplySettingsToAll));
    add("groupListApplyColoursToAll", overridesMember<I>(&P::groupListApplyColoursToAll));
    add("groupViewerApplyColoursToAll", overridesMember<I>(&P::groupViewerApplyColoursToAll));
    add("sendWindowApplySettingsToAll", overridesMember<I>(&P::sendWindowApplySettingsToAll));
    add("chooseDictionaryLanguage", overridesMember<I>(&P::chooseDictionaryLanguage));
    add("dictionaryLanguageName", overridesMember<I>(&P::dictionaryLanguageName));
    add("reloadDictionaries", overridesMember<I>(&P::reloadDictionaries));
    add("buildCharsetMenu", overridesMember<I>(&P::buildCharsetMenu));
    add("charsetName", overridesMember<I>(&P::charsetName));
    add("findGroupById", overridesMember<I>(&P::findGroupById));
    add("createGroupEdit", overridesMember<I>(&P::createGroupEdit));
    return members;
}

HookMembers fieldMembers()
{
    const bool installed = dynamic_cast<ProgramFieldHooks *>(&fieldHooks()) != nullptr;
    using P = ProgramFieldHooks;
    using I = FieldHooks;
    HookMembers members(QStringLiteral("FieldHooks"), 0);
    const auto add = [&](const char *name, bool overridden) {
        members.addOverride(name, installed && overridden);
    };
    add("identityFromTexts", overridesMember<I>(&P::identityFromTexts));
    add("identityByFrom", overridesMember<I>(&P::identityByFrom));
    add("identityFromHeader", overridesMember<I>(&P::identityFromHeader));
    add("templatesMenu", overridesMember<I>(&P::templatesMenu));
    add("buildAccountMenu", overridesMember<I>(&P::buildAccountMenu));
    add("findAccount", overridesMember<I>(&P::findAccount));
    add("accountPixmap", overridesMember<I>(&P::accountPixmap));
    add("accountName", overridesMember<I>(&P::accountName));
    add("expandAliases", overridesMember<I>(&P::expandAliases));
    add("createAddressPicker", overridesMember<I>(&P::createAddressPicker));
    add("pickDate", overridesMember<I>(&P::pickDate));
    return members;
}

HookMembers urlMembers()
{
    const bool installed = dynamic_cast<ProgramUrlHooks *>(&urlHooks()) != nullptr;
    using P = ProgramUrlHooks;
    using I = UrlHooks;
    HookMembers members(QStringLiteral("UrlHooks"), 0);
    const auto add = [&](const char *name, bool overridden) {
        members.addOverride(name, installed && overridden);
    };
    // The desktop's opener, the input box and the main window are answers of the shell's
    // own; these two reach above it.
    add("composeMailTo", overridesMember<I>(&P::composeMailTo));
    add("viewMessageById", overridesMember<I>(&P::viewMessageById));
    return members;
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

HookMembers lifecycleMembers()
{
    // The application object fills the steps of its own before start-up runs; the
    // subsystems' slots are what the registration answers for.
    const Lifecycle &sequence = lifecycle();
    HookMembers members(QStringLiteral("Lifecycle"), 0);
    for (int i = 0; i < int(StartStep::Count); ++i)
        members.addOverride(qPrintable(QStringLiteral("start.") + QLatin1String(startStepNames[i])),
                            sequence.hasStartStep(StartStep(i)));
    for (int i = 0; i < int(TickStep::Count); ++i)
        members.addOverride(qPrintable(QStringLiteral("tick.") + QLatin1String(tickStepNames[i])),
                            sequence.hasTickStep(TickStep(i)));
    for (int i = 0; i < int(QuitStep::Count); ++i)
        members.addOverride(qPrintable(QStringLiteral("quit.") + QLatin1String(quitStepNames[i])),
                            sequence.hasQuitStep(QuitStep(i)));
    return members;
}

} // namespace

QList<HookMembers> programSeams()
{
    return {
        recordMembers(QStringLiteral("FolderHooks"), folderHooks()),
        optionsMembers(),
        fieldMembers(),
        urlMembers(),
        HookMembers::single(QStringLiteral("setGroupListFactory"), hasGroupListFactory()),
        HookMembers::single(QStringLiteral("setGroupViewerFactory"), hasGroupViewerFactory()),
        HookMembers::single(QStringLiteral("setMsgViewerFactory"), hasMsgViewerFactory()),
        HookMembers::single(QStringLiteral("setOverviewRecordLookup"), hasOverviewRecordLookup()),
        HookMembers::single(QStringLiteral("setOverviewJunkLookup"), hasOverviewJunkLookup()),
        HookMembers::single(QStringLiteral("setMessageFetchRequest"), hasMessageFetchRequest()),
        HookMembers::single(QStringLiteral("setFindFilterForIdentity"), hasFindFilterForIdentity()),
        HookMembers::single(QStringLiteral("setKeptSessionRoute.Imap"),
                            hasKeptSessionRoute(KeptSession::Imap)),
        HookMembers::single(QStringLiteral("setKeptSessionRoute.Pop"),
                            hasKeptSessionRoute(KeptSession::Pop)),
        HookMembers::single(QStringLiteral("setKeptSessionRoute.Nntp"),
                            hasKeptSessionRoute(KeptSession::Nntp)),
        HookMembers::single(QStringLiteral("setGroupListRoute.OfflineIMAP"),
                            hasGroupListRoute(AccountOfflineIMAP)),
        HookMembers::single(QStringLiteral("setGroupListRoute.OnlineIMAP"),
                            hasGroupListRoute(AccountOnlineIMAP)),
        lifecycleMembers(),
    };
}
