#include "message/pgpports.h"

// Made as the message library loads, so the program's start-up check finds it.
namespace {
Port<PGPIdentities> pgpIdentitiesPort("PGPIdentities");
} // namespace

Port<PGPIdentities> &pgpIdentities() { return pgpIdentitiesPort; }
