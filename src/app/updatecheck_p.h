#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class QNetworkAccessManager;
class QNetworkReply;

// The update server's base URL: $SORVELLE_UPDATE_URL, else our own server. The request adds
// "/update/versions.phtml?product=orvane".
QString updateServerUrl();
// The download and change-log pages, over https (the plain-http pages could be swapped in
// transit for a page that offers something else to download).
QString downloadPageUrl();
QString changeLogPageUrl(const QString &versionText);

class Update;

// Starts a check while the program is online and returns it (it deletes itself when done);
// does nothing at all while offline, a manual check included, and returns null.
Update *checkForUpdates(bool manual);

// One check: one HTTPS request, the answer read, the user asked, then the object deletes
// itself. The server's certificate and host name are always verified; a failing check, an
// HTTP status outside 2xx included, is "The update check has failed" for a manual check and
// silence for an automatic one. An automatic check speaks only of a version it has not
// announced before ("LastKnownVersion").
class Update : public QObject
{
    Q_OBJECT
public:
    Update(double runningVersion, bool manual);

signals:
    // After the answer has been handled, just before the object goes.
    void finished();

private slots:
    void requestFinished();

private:
    void evaluate(const QByteArray &body);

    QNetworkAccessManager *network = nullptr;
    QNetworkReply *reply = nullptr;
    double runningVersion = 0;
    bool manual = false;
};
