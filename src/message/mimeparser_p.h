#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

// Boundaries a multipart can declare at once; more (nesting this deep is only seen in
// hostile mail) are not registered, so a line is never tested against thousands of them.
inline constexpr int maxMIMEBoundaries = 64;

enum BoundaryMatch { BoundaryNone = 0, BoundarySeparator = 1, BoundaryClose = 2 };

// Tests a body line against the boundaries, the most recently declared first; index
// receives the position in the list of the one matched.
int matchBoundary(QByteArrayView line, const QList<QByteArray> &boundaries, QByteArray *matched = nullptr,
                  int *index = nullptr);
