#pragma once

#include <QString>

#include <functional>

class Identity;

// The filters know which filter refers to an identity; they sit below this subsystem's
// windows only through this hook. The name of the first such filter, empty when none (and
// always empty while no hook is installed).
using FilterForIdentity = std::function<QString(const Identity *identity)>;
void setFindFilterForIdentity(FilterForIdentity hook);
bool hasFindFilterForIdentity();
QString findFilterForIdentity(const Identity *identity);
