#include "toolkit/options/optionsports.h"

// Each port is made as the toolkit's library loads, so the program's start-up check finds it.
namespace {
Port<LanguageChoices> languageChoicesPort("LanguageChoices");
Port<CharsetChoices> charsetChoicesPort("CharsetChoices");
Port<GroupChoices> groupChoicesPort("GroupChoices");
} // namespace

Port<LanguageChoices> &languageChoices() { return languageChoicesPort; }
Port<CharsetChoices> &charsetChoices() { return charsetChoicesPort; }
Port<GroupChoices> &groupChoices() { return groupChoicesPort; }
