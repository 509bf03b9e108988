#pragma once

#include <QString>

// Names of senders and recipients as the windows show them. A display name is the
// sender's own text: it may hold another address, or characters that hide or reorder
// what stands around them.

// Control characters and the bidirectional embedding, override, isolate and mark
// characters written as "[U+XXXX]"; joiners and other format characters stay, as
// scripts need them.
QString visibleControls(const QString &text);

// One entry's display name (its address when it has none), made visible as above, with
// the real address in angle brackets after it when the name holds an address other than
// the real one.
QString shownName(const QString &entry);

// shownName of every entry of a list, joined by ", ".
QString shownNames(const QString &list);
