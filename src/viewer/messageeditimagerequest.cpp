/*
 * Fetches one image over the network and hands its bytes on in a single signal. Chunks gather in
 * body as they arrive; the end of the reply, an abort or an oversized body all lead to complete,
 * where the done flag lets just the first call through.
 */
#include "viewer/messageeditimagerequest_p.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

QString displayImageURL(const QUrl &url)
{
    return url.toDisplayString(QUrl::RemoveUserInfo);
}

MessageEditImageRequest::MessageEditImageRequest(const QUrl &url, QNetworkAccessManager *network,
                                                 QObject *parent)
    : QObject(parent), url(url)
{
    QUrl target = url;
    target.setUserInfo(QString());
    QNetworkRequest request(target);
    request.setAttribute(QNetworkRequest::AuthenticationReuseAttribute,
                         QNetworkRequest::Manual);
    // Cookies are neither sent with the request nor stored from its answer.
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    reply = network->get(request);
    connect(reply, &QNetworkReply::readyRead, this, &MessageEditImageRequest::readAvailable);
    connect(reply, &QNetworkReply::finished, this, &MessageEditImageRequest::complete);
}

MessageEditImageRequest::~MessageEditImageRequest()
{
    // Disconnected first, because abort emits finished, which would call into an object being
    // destroyed.
    if (reply) {
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
}

void MessageEditImageRequest::abort()
{
    if (reply && !done)
        reply->abort(); // emits finished, which completes
    if (!done)
        complete();
}

void MessageEditImageRequest::readAvailable()
{
    if (!reply || !reply->isOpen())
        return;
    // Read even when the body is already too large, so that the reply's buffer is emptied.
    const QByteArray chunk = reply->readAll();
    if (tooLarge)
        return;
    // A limit of 0 means none. With a limit of 100, 80 bytes plus a chunk of 20 are kept, plus 21
    // are dropped.
    if (maximumBody > 0 && body.size() + chunk.size() > maximumBody) {
        tooLarge = true;
        body.clear();
        reply->abort();
        return;
    }
    body += chunk;
}

void MessageEditImageRequest::complete()
{
    if (done)
        return;
    // Set before anything else, as the last read below may abort the reply and so re-enter this
    // method.
    done = true;
    QByteArray bytes;
    if (reply) {
        readAvailable();
        // Stays 0 for replies without an HTTP status, which are accepted if no error is set.
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (reply->error() == QNetworkReply::NoError && !tooLarge
            && (status == 0 || (status >= 200 && status < 300)))
            bytes = body;
        reply->disconnect(this);
        reply->deleteLater();
        reply = nullptr;
    }
    body.clear();
    emit finished(this, url, bytes);
}
