#pragma once

// The housekeeping pass over every group marked NeedsRepair (when "AutoRepairs" is set):
// local groups are rebuilt from their bin files, IMAP groups emptied to be fetched again.
// False when a repair failed; the pass goes on with the other groups.
bool repairDamagedGroups();
