#pragma once

#include "toolkit/options/silencedconfirmation.h"

// Records that the user ticked "Don't ask me this again" under a prompt: the prompt's bit is
// OR-ed into "DisabledConfirmations". The settings file is written with the next save, not
// at once, so a burst of silenced prompts costs one write.
void disableConfirmation(SilencedConfirmation confirmation);
