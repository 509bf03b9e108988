/*
 * Hooks the repair and the tidy into the housekeeping tick as two separate steps; registering them
 * runs neither.
 */
#include "store/storemaintenance.h"

#include "store/grouprepair.h"
#include "store/tidy.h"

#include "toolkit/util/lifecycle.h"

void registerStoreMaintenance()
{
    Lifecycle &sequence = lifecycle();
    sequence.setTickStep(TickStep::RepairGroups, QStringLiteral("repair"),
                         [] { repairDamagedGroups(); });
    sequence.setTickStep(TickStep::TidyGroups, QStringLiteral("tidy"),
                         [] { tidyAllGroups(false); });
}
