/*
 * Asks the update server for the newest version and offers the user a download or the change log.
 * checkForUpdates makes an Update, whose constructor sends the request at once. When the reply is
 * complete, requestFinished hands a good body to evaluate, emits finished and schedules the
 * object's deletion. The manual flag decides whether a failure or the lack of a new version is
 * reported to the user.
 */
#include "app/updatecheck_p.h"

#include "app/updateanswer_p.h"
#include "app/urllaunch.h"
#include "toolkit/msgbox.h"
#include "toolkit/settings/config.h"
#include "toolkit/util/appinfo.h"
#include "toolkit/util/onlinestate.h"
#include "toolkit/util/showmessage.h"

#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

Q_LOGGING_CATEGORY(lcUpdate, "sorvelle.update", QtWarningMsg)

namespace {

const char *const defaultUpdateServer = "https://updates.sorvelle.invalid";
const char *const webSite = "https://www.sorvelle.invalid";

void openPage(const QString &url)
{
    launchURL(url, nullptr, nullptr, nullptr);
}

} // namespace

QString updateServerUrl()
{
    QString base = qEnvironmentVariable("SORVELLE_UPDATE_URL");
    if (base.isEmpty())
        base = QLatin1String(defaultUpdateServer);
    // Callers append a path that begins with a slash, so a base ending in "//" loses both here.
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base;
}

QString downloadPageUrl()
{
    return QLatin1String(webSite) + QStringLiteral("/download/orvane");
}

QString changeLogPageUrl(const QString &versionText)
{
    // The version comes from the server: it must stay one query value.
    return QLatin1String(webSite) + QStringLiteral("/update/changelog.php?product=orvane&version=")
        + QString::fromLatin1(QUrl::toPercentEncoding(versionText));
}

Update *checkForUpdates(bool manual)
{
    if (!isOnline())
        return nullptr;
    // The object has no parent and lives until requestFinished schedules its deletion; a caller
    // must not keep the pointer beyond finished().
    return new Update(versionNumber(), manual);
}

Update::Update(double running, bool isManual)
    : network(new QNetworkAccessManager(this)), runningVersion(running), manual(isManual)
{
    QNetworkRequest request(QUrl(updateServerUrl() + QStringLiteral("/update/versions.phtml?product=orvane")));
    request.setHeader(QNetworkRequest::UserAgentHeader, userAgent());
    reply = network->get(request);
    connect(reply, &QNetworkReply::finished, this, &Update::requestFinished);
}

void Update::requestFinished()
{
    // Without an HTTP response the attribute is empty and reads as 0, which the range test below
    // also counts as a failure.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // An error page is no answer: without this a 404 page would read as "no new version".
    const bool failed = reply->error() != QNetworkReply::NoError || status < 200 || status > 299;
    const QByteArray body = failed ? QByteArray() : reply->readAll();
    // Copied out now because the log line below needs it after reply has been given up.
    const QString error = reply->errorString();
    reply->deleteLater();
    reply = nullptr;
    if (failed) {
        if (manual)
            showMessage(MessageWarning, "The update check has failed");
    } else {
        evaluate(body);
    }
    qCDebug(lcUpdate) << "update check done:" << (failed ? "failed" : "answered") << "status" << status << error;
    emit finished();
    deleteLater();
}

void Update::evaluate(const QByteArray &body)
{
    const VersionOffer offer = parseVersionAnswer(body);
    // The remembered text holds back automatic checks only; a manual check offers the same version
    // again.
    const bool isNew = offer.found && isNewerVersion(offer.version, runningVersion)
        && (manual || Config::getString(ConfigKey::LastKnownVersion) != offer.text);
    if (!isNew) {
        if (manual)
            showMessage(MessageInformation, "There are no new updates available at this time");
        return;
    }

    // Stored before the question, so whatever the user answers, a later automatic check stays
    // silent about this text.
    Config::setString(ConfigKey::LastKnownVersion, offer.text);
    const QString text = QStringLiteral("There is a newer version of %1 available, V%2\n").arg(appName(), offer.text)
        + QStringLiteral("Would you like to download it?");
    const int choice = MsgBox::choose(nullptr, text, QStringLiteral("&Download"), QStringLiteral("&View Changes"),
                                      QStringLiteral("&No"), QString(), nullptr, 1);
    if (choice == 1)
        openPage(downloadPageUrl());
    else if (choice == 2)
        openPage(changeLogPageUrl(offer.text));
}
