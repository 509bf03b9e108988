#include "program/ports.h"

#include "compose/composeregistration.h"
#include "compose/templatesregistration.h"
#include "contacts/contactsregistration.h"
#include "filterwindows/filterwindowsregistration.h"
#include "viewer/viewerports.h"

void installPorts()
{
    composeWindows().install(composeWindowsForViewer());
    spellChecking().install(spellCheckingForEditor());
    sentMailGroups().install(identitySentMailGroups());
    senderApproval().install(approvedSenderPrompts());
    addressBook().install(contactEditorsForViewer());
}
