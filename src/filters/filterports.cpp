#include "filters/filterports.h"

// Each port is made as the filters' library loads, so the program's start-up check finds it.
namespace {
Port<ContactAddresses> contactAddressesPort("ContactAddresses");
Port<ComposeService> composeServicePort("ComposeService");
Port<ReplyTemplates> replyTemplatesPort("ReplyTemplates");
Port<MessageBouncing> messageBouncingPort("MessageBouncing");
Port<IdentityDirectory> identityDirectoryPort("IdentityDirectory");
} // namespace

Port<ContactAddresses> &contactAddresses() { return contactAddressesPort; }
Port<ComposeService> &composeService() { return composeServicePort; }
Port<ReplyTemplates> &replyTemplates() { return replyTemplatesPort; }
Port<MessageBouncing> &messageBouncing() { return messageBouncingPort; }
Port<IdentityDirectory> &identityDirectory() { return identityDirectoryPort; }
