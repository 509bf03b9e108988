/*
 * Loads message text into the editor and decides, image by image, what the document may show.
 * While reading or laying out HTML the document calls loadResource, which answers with a cached
 * picture or a placeholder and, where needed, emits needImage, queues a fetch or has the user
 * asked. Finished fetches pass through addImage into the document and the shared cache, and each
 * ending starts the next in the queue. The flags and URL sets that steer this belong to the
 * current message, and clear() resets them.
 */
#include "viewer/messageedit.h"

#include "accounts/disableconfirmation.h"
#include "toolkit/hqpromptbox.h"
#include "toolkit/settings/config.h"
#include "toolkit/util/appinfo.h"
#include "toolkit/util/globallog.h"
#include "toolkit/util/htmlnesting.h"
#include "toolkit/util/showmessage.h"
#include "viewer/imagecache_p.h"
#include "viewer/messageeditimagerequest_p.h"
#include "viewer/messagehighlighter.h"

#include <QImage>
#include <QMetaObject>
#include <QNetworkAccessManager>
#include <QTextDocument>

namespace {

} // namespace

MessageEdit::MessageEdit(QWidget *parent)
    : QTextEdit(parent)
{
    highlighter = new MessageHighlighter(this);
    viewport()->setMouseTracking(true);
    // Beyond emptying the text, this reads the image settings into displayImages and fetchImages.
    clear();
}

MessageEdit::~MessageEdit()
{
    cancelImport();
    abortImageRequests();
}

// Made on first use and owned by the editor. A manager given to setNetwork is used instead, and
// its ownership is not taken.
QNetworkAccessManager *MessageEdit::network()
{
    if (!networkManager)
        networkManager = new QNetworkAccessManager(this);
    return networkManager;
}

void MessageEdit::setNetwork(QNetworkAccessManager *manager)
{
    networkManager = manager;
}

void MessageEdit::clear()
{
    displayImages = !Config::getBool(ConfigKey::DisableImageDisplay);
    fetchImages = !Config::getBool(ConfigKey::DisableImageFetches);
    fetchAsked = false;
    fetchApproved = false;
    blockedImages.clear();
    requestedImages.clear();
    imageQueue.clear();
    abortImageRequests();
    cancelImport();
    isHtml = false;
    QTextEdit::clear();
    document()->clear();
}

void MessageEdit::abortImageRequests()
{
    // Only requests still listed are running; each is unlisted by its own completion.
    const QList<MessageEditImageRequest *> running = imageRequests;
    // Emptied before the deletions, so imageFetchComplete would ignore a request that is on its
    // way out.
    imageRequests.clear();
    for (MessageEditImageRequest *request : running) {
        request->disconnect(this);
        delete request;
    }
}

void MessageEdit::setPlainText(const QString &text)
{
    cancelImport();
    fetchAsked = false;
    fetchApproved = false;
    isHtml = false;
    if (!startPlainText(text))
        QTextEdit::setPlainText(text);
}

void MessageEdit::setHtml(const QString &html)
{
    QString cleaned = html;
    // Under an unknown name the element's attributes no longer affect how Qt reads the text.
    cleaned.replace(QLatin1String("<META "), QLatin1String("<XXXX "), Qt::CaseInsensitive);
    // After the renaming: the reader gives an element it does not know children.
    cleaned = boundHtmlNesting(cleaned);
    // Consent holds for one message: the next one has to ask again.
    fetchAsked = false;
    fetchApproved = false;
    isHtml = true;
    startHtml(cleaned);
}

void MessageEdit::importHtml(const QString &html)
{
    // Without a page size the document's layout ignores the importer's changes; setting the
    // size back lays the new document out from the start, lazily, as a fresh one would be.
    QTextDocument *doc = document();
    const QSizeF page = doc->pageSize();
    doc->setPageSize(QSizeF(0, 0));
    QTextEdit::setHtml(html);
    doc->setPageSize(page);
}

void MessageEdit::reloadContent()
{
    displayImages = true;
    fetchImages = true;
    // toHtml() and toPlainText() see only what is already in the document, so pieces still pending
    // would be lost without this.
    finishImport();
    // Setting the text again makes the document ask for its images anew. It goes through
    // startHtml, because setHtml would reset fetchApproved and the question would come back.
    if (isHtml)
        startHtml(toHtml());
    else
        QTextEdit::setPlainText(toPlainText());
}

bool MessageEdit::isWebImage(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

void MessageEdit::addImage(const QUrl &url, const QByteArray &bytes)
{
    // Only what was fetched from the web is kept for other messages: a "cid:" name or a
    // part's location is the message's own, and another message may use the same one for
    // a picture of its own.
    if (isWebImage(url))
        cacheImage(url, bytes);
    setUpdatesEnabled(false);
    QImage image;
    // Bytes that cannot be decoded leave the image null, and it is stored all the same; showsImage
    // counts that as the message's own picture.
    image.loadFromData(bytes);
    document()->addResource(QTextDocument::ImageResource, url, image);
    // Layout does not ask again for a resource it once found missing.
    document()->markContentsDirty(0, document()->characterCount());
    setUpdatesEnabled(true);
    viewport()->update();
}

void MessageEdit::sendBlockedStatus(bool plural)
{
    const int n = int(blockedImages.size());
    if (plural)
        emit status(tr("Blocked %1 images").arg(n), false);
    else
        emit status(n == 1 ? tr("Blocked 1 image") : tr("Blocked %1 images").arg(n), false);
}

// The order of the checks matters. The display setting comes before everything that could supply a
// picture, and the cache before the fetch setting, so an image already fetched is shown even when
// fetching is off.
QVariant MessageEdit::loadResource(int type, const QUrl &name)
{
    // Anything not supplied here is answered all the same: given nothing, the document
    // reads a file of that name from the local disk (a picture, a style sheet, even a
    // device or a pipe that never ends).
    if (type != QTextDocument::ImageResource)
        return QString();
    // A blocked name is counted and reported once, however often the layout asks for it.
    if (blockedImages.contains(name))
        return missingImage();
    if (!displayImages) {
        blockedImages.insert(name);
        sendBlockedStatus(false);
        return missingImage();
    }
    if (!isWebImage(name)) {
        if (!requestedImages.contains(name)) {
            // Recorded before the signal, so a repeated call for the same name does not emit it
            // again.
            requestedImages.insert(name);
            emit needImage(name);
        }
        return missingImage();
    }
    if (const QByteArray *bytes = cachedImage(name)) {
        QImage image;
        image.loadFromData(*bytes);
        return image.isNull() ? missingImage() : image;
    }
    if (!fetchImages) {
        blockedImages.insert(name);
        sendBlockedStatus(true);
        return missingImage();
    }
    if (fetchApproved || isConfirmationSilenced(SilencedConfirmation::FetchImages)) {
        if (!requestedImages.contains(name)) {
            requestedImages.insert(name);
            imageQueue.append(name);
            fetchNextImage();
        }
        return missingImage();
    }
    // A message with ten remote images leads here ten times but to one question. The call is
    // queued because a modal box runs its own event loop, which must not start while the document
    // is in the middle of loading.
    if (!fetchAsked) {
        fetchAsked = true;
        QMetaObject::invokeMethod(this, &MessageEdit::askFetchImages, Qt::QueuedConnection);
    }
    return missingImage();
}

// Made once and shared, so showsImage can compare a resource with it to tell the placeholder from
// a real picture.
QImage MessageEdit::missingImage()
{
    // Qt's own picture for an image it cannot show, so a held-back image looks as before.
    static const QImage picture = [] {
        QImage image(QStringLiteral(":/qt-project.org/styles/commonstyle/images/file-16.png"));
        if (image.isNull()) {
            image = QImage(16, 16, QImage::Format_ARGB32);
            image.fill(Qt::transparent);
        }
        return image;
    }();
    return picture;
}

void MessageEdit::askFetchImages()
{
    const QString name = appName();
    const QString text =
        tr("<p>This message contains images that %1 needs to fetch from a web site.</p>"
           "<p>Since this may give away your e-mail or IP address details to an unknown party, "
           "%1 is not showing you the images by default.</p>"
           "<p>Please confirm that you wish to fetch the images in this message.</p>")
            .arg(name);
    bool ticked = false;
    const bool fetch = hQPromptBox::confirmWithCheck(this, text, tr("&Fetch Images"),
                                                     tr("&Don't Fetch Images"),
                                                     tr("Don't ask me this again"), &ticked, 2);
    fetchAsked = true;
    if (ticked) {
        disableConfirmation(SilencedConfirmation::FetchImages);
        // The ticked answer is kept for later messages. After "fetch", loadResource finds the
        // confirmation silenced and queues images without asking; after "don't fetch", clear()
        // reads the setting into fetchImages and they are blocked before that test.
        Config::setBool(ConfigKey::DisableImageFetches, !fetch);
    }
    fetchImages = fetch;
    if (fetch) {
        // Must be set before the reload, whose calls to loadResource then queue the images instead
        // of asking.
        fetchApproved = true;
        reloadContent();
    }
}

// Starts at most one request per call. It is called once for each image queued and once for each
// request ended, which keeps the slots filled: with a limit of 2 and five images, two run, three
// wait, and each ending lets one more start.
void MessageEdit::fetchNextImage()
{
    const int limit = qMax(1, Config::getInt(ConfigKey::ImageFetchConcurrency));
    if (imageRequests.size() >= limit || imageQueue.isEmpty())
        return;
    const QUrl url = imageQueue.takeFirst();
    emit status(tr("Fetching image '%1' (%2 remaining)...")
                    .arg(displayImageURL(url))
                    .arg(imageQueue.size()),
                false);
    globalLog(tr("Fetching image '%1'").arg(displayImageURL(url)));
    auto *request = new MessageEditImageRequest(url, network(), this);
    // An image larger than the whole cache could not be kept. The shift turns megabytes into
    // bytes: 8 becomes 8388608.
    request->maximumBody = qint64(qMax(0, Config::getInt(ConfigKey::ImageCacheSize))) << 20;
    imageRequests.append(request);
    connect(request, &MessageEditImageRequest::finished, this, &MessageEdit::imageFetchComplete);
}

void MessageEdit::imageFetchComplete(MessageEditImageRequest *request, const QUrl &url,
                                     const QByteArray &bytes)
{
    // A request no longer listed was given up by abortImageRequests or has already ended, so its
    // bytes must not reach the present message.
    if (!imageRequests.contains(request))
        return;
    if (!bytes.isEmpty()) {
        emit status(tr("Image fetch complete"), false);
        // Only a success removes the name. A failed one stays, so loadResource does not fetch it
        // again at every layout, until clear() empties the set.
        requestedImages.remove(url);
        addImage(url, bytes);
    } else {
        globalLog(tr("Image fetch failed: '%1'").arg(displayImageURL(url)));
    }
    endImageRequest(request);
}

void MessageEdit::endImageRequest(MessageEditImageRequest *request)
{
    imageRequests.removeAll(request);
    request->disconnect(this);
    // This runs inside the request's own finished signal, so deleting it directly would destroy
    // the sender during its call.
    request->deleteLater();
    fetchNextImage();
}

void showInformation(const QString &text, QWidget *parent)
{
    // Passed as an argument rather than as the format, so a percent sign in the text is shown as
    // it is.
    showMessageTo(parent, MessageInformation, "%s", text.toUtf8().constData());
}

bool MessageEdit::showsImage(const QUrl &url) const
{
    // resource() may itself call loadResource for a name not yet loaded; the placeholder it then
    // gets counts as not shown.
    const QVariant resource = document()->resource(QTextDocument::ImageResource, url);
    if (!resource.isValid())
        return false;
    const QImage image = resource.value<QImage>();
    return image.isNull() || image != missingImage();
}
