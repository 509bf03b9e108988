#pragma once

#include <QString>

// Group names come from headers and servers, so they may hold TABs, line ends and
// backslashes that the groups file and the Group file cannot carry verbatim. They are
// written escaped (TAB, LF, CR and backslash; blanks stay) and read back with an unescape
// that keeps a backslash before any other character, so names written by older versions,
// which stored a lone backslash unescaped, read unchanged.
QString escapeGroupName(const QString &name);
QString unescapeGroupName(const QString &field);
