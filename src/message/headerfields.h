#pragma once

#include <QString>

// Sort order of two subjects: case and white space ignored, a reply ("Re:") after the
// subject it answers.
int compareSubjects(const QString &a, const QString &b);

// The Message-IDs of a References text joined by one blank, shortened to the 998-octet
// line limit where possible; the first id stays while more than two remain.
QString trimReferences(const QString &text);
