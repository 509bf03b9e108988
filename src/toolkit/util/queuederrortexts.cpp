#include "toolkit/util/queuederrortexts.h"

QStringList queuedErrorTexts;
