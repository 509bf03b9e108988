#pragma once

#include <QList>

// One prompt the user may silence: its check-list text (untranslated; "%1" stands for the
// program's name) and its bit in "DisabledWarnings" or "DisabledConfirmations". The prompts
// themselves set the same bits from their "Don't ask me this again" boxes, so these tables
// are the one vocabulary both sides share.
struct PromptBitItem
{
    const char *text;
    int bit;
};

// The compose window's warnings ("DisabledWarnings"), top to bottom as listed.
const QList<PromptBitItem> &netiquetteItems();
// The questions asked before destructive or risky steps ("DisabledConfirmations").
const QList<PromptBitItem> &confirmationItems();

// The bit set rebuilt from nothing: the bit of every item not asked, all others clear.
// asked runs parallel to items.
int silencedBits(const QList<PromptBitItem> &items, const QList<bool> &asked);
// Whether the item's prompt is asked under that bit set.
bool isAsked(const PromptBitItem &item, int disabledBits);
