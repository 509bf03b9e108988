#include "toolkit/fieldports.h"

// Each port is made as the toolkit's library loads, so the program's start-up check finds it.
namespace {
Port<IdentityChoices> identityChoicesPort("IdentityChoices");
Port<TemplateChoices> templateChoicesPort("TemplateChoices");
Port<AccountChoices> accountChoicesPort("AccountChoices");
Port<AddressChoices> addressChoicesPort("AddressChoices");
Port<DateChoices> dateChoicesPort("DateChoices");
} // namespace

Port<IdentityChoices> &identityChoices() { return identityChoicesPort; }
Port<TemplateChoices> &templateChoices() { return templateChoicesPort; }
Port<AccountChoices> &accountChoices() { return accountChoicesPort; }
Port<AddressChoices> &addressChoices() { return addressChoicesPort; }
Port<DateChoices> &dateChoices() { return dateChoicesPort; }
