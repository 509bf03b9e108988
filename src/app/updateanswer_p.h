#pragma once

#include <QByteArray>
#include <QString>

// The deciding line of the update server's answer: plain text read as Latin-1 up to its
// first NUL byte, lines at LF, fields at "," with empty fields dropped. A line counts when it
// has at least four fields and the first two read as the decimal integer 2; the first such
// line decides and later lines are not read.
//
// Accepted on purpose: CR LF line ends (one trailing CR is dropped, or it would enter the
// remembered version text and the change-log URL and make every later start announce the
// same version again), and a version field that is not a number (it reads as 0).
struct VersionOffer
{
    bool found = false;   // some line decided
    double version = 0;   // field 3, comparable with versionNumber()
    QString text;         // field 4, shown and remembered
};

VersionOffer parseVersionAnswer(const QByteArray &body);

// Whether offered is a later version than running. Both come from decimal texts
// ("2.60.1" computed as 2 + 60/100 + 1/100000 against "2.60001" read directly) and
// may differ in their last bits; versions step by 0.00001, so anything closer is equal.
bool isNewerVersion(double offered, double running);
