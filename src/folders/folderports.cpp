/*
 * Defines one port for each interface the folders call on, and a function that returns a reference
 * to it. Every caller of a function gets the same port object.
 */
#include "folders/folderports.h"

// Each port is made as the folders' library loads, so the program's start-up check finds it.
namespace {
// The order of construction across source files is not fixed, so static initialisers elsewhere
// must not count on these ports existing yet.
Port<ListComposing> listComposingPort("ListComposing");
Port<ListTemplates> listTemplatesPort("ListTemplates");
Port<FilterCommands> filterCommandsPort("FilterCommands");
Port<GroupFilters> groupFiltersPort("GroupFilters");
Port<ListContacts> listContactsPort("ListContacts");
Port<ViewerWindows> viewerWindowsPort("ViewerWindows");
Port<AccountEditing> accountEditingPort("AccountEditing");
Port<IdentitySignatures> identitySignaturesPort("IdentitySignatures");
Port<ListCommandDialogs> listCommandDialogsPort("ListCommandDialogs");
} // namespace

// The ports have internal linkage, so other files reach them by name only through these functions.
Port<ListComposing> &listComposing() { return listComposingPort; }
Port<ListTemplates> &listTemplates() { return listTemplatesPort; }
Port<FilterCommands> &filterCommands() { return filterCommandsPort; }
Port<GroupFilters> &groupFilters() { return groupFiltersPort; }
Port<ListContacts> &listContacts() { return listContactsPort; }
Port<ViewerWindows> &viewerWindows() { return viewerWindowsPort; }
Port<AccountEditing> &accountEditing() { return accountEditingPort; }
Port<IdentitySignatures> &identitySignatures() { return identitySignaturesPort; }
Port<ListCommandDialogs> &listCommandDialogs() { return listCommandDialogsPort; }
