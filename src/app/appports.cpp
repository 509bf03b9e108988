/*
 * Holds the ports through which the main window reaches the subsystems above it, and hands each
 * out by reference. Installing and asking therefore meet at the same object.
 */
#include "app/appports.h"

// Each port is made as the application's library loads, so the program's start-up check
// finds it.
namespace {
// The ports are constructed during static initialisation. Code in another file's static
// initialiser may run earlier, so it must not count on them being ready.
Port<MessageComposing> messageComposingPort("MessageComposing");
Port<IdentityWindows> identityWindowsPort("IdentityWindows");
Port<MessageTemplates> messageTemplatesPort("MessageTemplates");
Port<AccountWindows> accountWindowsPort("AccountWindows");
Port<AddressBookWindow> addressBookWindowPort("AddressBookWindow");
Port<CalendarWindowOpener> calendarWindowOpenerPort("CalendarWindowOpener");
Port<FilterWindows> filterWindowsPort("FilterWindows");
Port<FolderWindows> folderWindowsPort("FolderWindows");
Port<ContactSounds> contactSoundsPort("ContactSounds");
} // namespace

// The accessors keep the port objects private to this file; a new port needs an object above and
// an accessor here.
Port<MessageComposing> &messageComposing() { return messageComposingPort; }
Port<IdentityWindows> &identityWindows() { return identityWindowsPort; }
Port<MessageTemplates> &messageTemplates() { return messageTemplatesPort; }
Port<AccountWindows> &accountWindows() { return accountWindowsPort; }
Port<AddressBookWindow> &addressBookWindow() { return addressBookWindowPort; }
Port<CalendarWindowOpener> &calendarWindowOpener() { return calendarWindowOpenerPort; }
Port<FilterWindows> &filterWindows() { return filterWindowsPort; }
Port<FolderWindows> &folderWindows() { return folderWindowsPort; }
Port<ContactSounds> &contactSounds() { return contactSoundsPort; }
