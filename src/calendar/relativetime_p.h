#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

// Short texts for how far a moment or a day lies from another: "Now", "%1 mins",
// "%1 hours", "%1 days", with " ago" for the past.
QString relativeTimeText(const QDateTime &from, const QDateTime &to);
QString relativeDateText(const QDate &from, const QDate &to);
// The same from the clock's now and today.
QString timeFromNowText(const QDateTime &to);
QString dateFromTodayText(const QDate &to);
