#pragma once

#include <QtGlobal>

// The "Message Counts" of the junk filter's Statistics page, from the classifier's counters.
struct JunkStatistics
{
    quint32 junkReceived = 0;
    quint32 goodReceived = 0;
    quint32 falsePositives = 0;
    quint32 falseNegatives = 0;
    quint32 byAdaptive = 0;
    quint32 byBasic = 0;
    // What the user's filters and training found: the rest of the junk received.
    quint32 byUser = 0;
};

JunkStatistics junkStatistics();
