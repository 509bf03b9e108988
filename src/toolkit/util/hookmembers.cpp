/*
 * Collects a hook record's member names and fill states, adding up sizes for the coverage check.
 */
#include "toolkit/util/hookmembers.h"

HookMembers::HookMembers(const QString &record, std::size_t recordSize, std::size_t baseSize)
    : recordName(record), recordBytes(recordSize), covered(baseSize)
{
}

HookMembers HookMembers::single(const QString &name, bool filled)
{
    // With both sizes 0, coversRecord() holds for a lone seam.
    HookMembers seam(name, 0);
    seam.list.append({name, filled, false});
    return seam;
}

void HookMembers::addMember(const char *name, bool filled, bool fallback, std::size_t size)
{
    list.append({recordName + QLatin1Char('.') + QLatin1String(name), filled, fallback});
    covered += size;
}
