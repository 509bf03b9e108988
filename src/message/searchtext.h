#pragma once

#include "message/mimestructure.h"

#include <QSet>
#include <QString>
#include <QStringList>

// Appends the junk-filter tokens of text, each with prefix in front, to list unless seen
// already holds them. Every character above 127 ends a token, so tokens are ASCII.
void tokenizeText(const QString &text, const QString &prefix, QStringList &list, QSet<QString> &seen);

// Whether the body text that filters and the junk filter read takes in a part of this kind.
bool isSearchedTextKind(MIMEKind kind);
