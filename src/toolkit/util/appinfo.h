#pragma once

#include <QString>

// The program's name and version as messages, boxes and the update check show them.
QString appName();
QString appVersion();
double versionNumber();
// The version text read as a + b / 100 + c / 100000; the fourth part does not count.
double versionNumberOf(const QString &version);
QString osName();
// "Sorvelle/2.60.1.3104 (Qt/6.4.2) (Linux)": the User-Agent of messages we write.
QString userAgent();
