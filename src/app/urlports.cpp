#include "app/urlports.h"

// Each port is made as the application's library loads, so the program's start-up check
// finds it.
namespace {
Port<MailToComposing> mailToComposingPort("MailToComposing");
Port<MessageIdViewing> messageIdViewingPort("MessageIdViewing");
} // namespace

Port<MailToComposing> &mailToComposing() { return mailToComposingPort; }
Port<MessageIdViewing> &messageIdViewing() { return messageIdViewingPort; }
