#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;

// One GET of a remote image. The request carries no credentials: the user info of the
// URL is stripped and authentication challenges get no answer. Every ending (success,
// error, empty body, abort) reaches the editor through finished exactly once.
class MessageEditImageRequest : public QObject
{
    Q_OBJECT

public:
    MessageEditImageRequest(const QUrl &url, QNetworkAccessManager *network, QObject *parent);
    ~MessageEditImageRequest() override;

    QUrl url;
    // Ends the transfer; finished follows with empty bytes.
    void abort();
    bool isRunning() const { return !done; }
    // Bodies beyond this many bytes are dropped (the cache could not keep them anyway).
    qint64 maximumBody = 0;

signals:
    // bytes empty when the fetch failed or returned nothing.
    void finished(MessageEditImageRequest *request, const QUrl &url, const QByteArray &bytes);

private:
    void readAvailable();
    void complete();

    QPointer<QNetworkReply> reply;
    QByteArray body;
    bool tooLarge = false;
    bool done = false;
};

// The URL as it may be shown in the status line or the log: no user name or password.
QString displayImageURL(const QUrl &url);
