/*
 * Takes one snapshot of the classifier's counters and derives from them the share of junk that
 * neither test found.
 */
#include "filterwindows/junkstatistics_p.h"

#include "filters/junkfilter.h"

JunkStatistics junkStatistics()
{
    const JunkState &state = junkState();
    JunkStatistics s;
    s.junkReceived = junkMessageCount(true);
    s.goodReceived = goodMessageCount(true);
    s.falsePositives = state.correctedToGood;
    s.falseNegatives = state.correctedToJunk;
    s.byAdaptive = state.junkByAdaptive;
    s.byBasic = state.junkByBasic;
    // The 64-bit sum cannot wrap: 10 received, 4 adaptive and 3 basic leave 3, while a sum above
    // the total gives 0.
    const quint64 found = quint64(s.byAdaptive) + s.byBasic;
    s.byUser = found < s.junkReceived ? quint32(s.junkReceived - found) : 0;
    return s;
}
