/*
 * Hooks creation of the PGP driver into start-up as a step returning true.
 */
#include "message/pgpregistration.h"

#include "message/pgp.h"
#include "toolkit/util/lifecycle.h"

void registerPGPLifecycle(Lifecycle &hooks)
{
    hooks.setStartStep(StartStep::Pgp, QStringLiteral("PGP"), [] {
        createPGP();
        return true;
    });
}
