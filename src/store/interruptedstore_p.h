#pragma once

#include "store/indexrecord.h"

#include <QList>

class Group;

// A process killed inside a store leaves that message's bin entry, and perhaps its Overview
// line, behind the last record of the Index. The store never reported it stored, so the
// fetch that gave it gives it again; the repair must not bring back a second copy. At the
// group's first open in a run the leftover is taken back when nothing else can explain it:
// an entry no Overview line names, or one whose Overview line has no Message-ID log line
// (the store writes that before it reports the message stored). Whatever stays, no number
// a bin entry already carries is given out again: a second message under one number would
// make the repair renumber one of them away from where its Message-ID points.
//
// records: the Index as just read, ascending.
void settleInterruptedStore(Group *group, const QList<IndexRecord> &records);
