// Posting of the NNTP client: the outbox's articles of the account, before the groups.
#include "transfer/nntpfetcher.h"

#include "accounts/account.h"
#include "store/group.h"
#include "store/groupindex.h"
#include "store/grouplist.h"
#include "toolkit/settings/config.h"
#include "toolkit/util/texthelpers.h"
#include "transfer/osocket_p.h"

#include <QRandomGenerator>

// Leaves *ok untouched and the queue empty when the outbox or the account is gone; an outbox with
// nothing to post still sets it.
void NNTPFetcher::fillPostQueue(bool *ok)
{
    Account *a = account();
    postQueue.clear();
    if (!outbox || !a)
        return;
    postQueue = outbox->messageNumbers(a);
    // A Fisher-Yates shuffle: with three entries, i = 2 swaps with a place in 0..2, then i = 1
    // with one in 0..1.
    for (qsizetype i = postQueue.size() - 1; i > 0; --i)
        postQueue.swapItemsAt(i, qsizetype(QRandomGenerator::global()->bounded(quint32(i + 1))));
    postCount = int(postQueue.size());
    *ok = true;
}

void NNTPFetcher::nextPost()
{
    while (!postQueue.isEmpty()) {
        ++postIndex;
        const int number = postQueue.takeFirst();
        if (!outbox) {
            postQueue.clear();
            break;
        }
        if (indexIsDeleted(outbox, number, false) || indexIsLocked(outbox, number))
            continue;
        const QByteArray message = outbox->messageData(number, false);
        // An article that yields no data ends the posting, not just its own turn: the queue is
        // dropped and the groups follow.
        if (message.isEmpty()) {
            postQueue.clear();
            break;
        }
        written = 0;
        postData = dotStuffMessage(message);
        requestNumber = number;
        setStatus(tr("Posting article %1 of %2...").arg(postIndex).arg(postCount), true);
        send("POST", PostSent, &NNTPFetcher::onPostReply);
        return;
    }
    nextGroup();
}

// Writes from the offset in written for as long as the socket takes data, so a later call resumes
// there. The state becomes ArticlePosted only once all bytes are handed over, and from then on
// onPostReply() accepts the final reply.
void NNTPFetcher::writePostData()
{
    if (!connection())
        return;
    while (written < postData.size()) {
        const qint64 n = connection()->writeBlock(postData.constData() + written,
                                            unsigned(postData.size() - written));
        if (n <= 0)
            break;
        written += int(n);
    }
    state = written < postData.size() ? Posting : ArticlePosted;
    const int size = int(postData.size());
    // The percentage is worked out in 64 bits: 30000000 bytes times 100 would overflow an int.
    setStatus(tr("Posting article %1 of %2 (%3% of %4)...")
                  .arg(postIndex)
                  .arg(postCount)
                  .arg(size > 0 ? qint64(written) * 100 / size : 100)
                  .arg(formatSize(quint32(size))),
              false);
}

// Handles both replies to one POST, told apart by state: 340 asks for the article, 240 confirms
// it. A refused POST drops the whole queue; a rejected article is left in the outbox and the next
// one is tried.
void NNTPFetcher::onPostReply(const QByteArray &line, int code)
{
    if (state == PostSent) {
        if (code == 340) {
            state = Posting;
            writePostData();
            return;
        }
        postQueue.clear();
        const QString text = QString::fromLatin1(line);
        // A receiver of the signal may delete this client, so its members are touched afterwards
        // only if it still exists.
        QPointer<NNTPFetcher> self(this);
        emit fetchError(this, FetchUnexpectedResponse, text, false);
        if (self)
            nextGroup();
        return;
    }
    if (state == Posting)
        return; // the server answers only after the closing "."
    postData.clear();
    if (code == 240) {
        Group *sent = groupStore().sentNews();
        if (outbox) {
            if (Config::getBool(ConfigKey::KeepSentNews) && sent
                && !indexNoSentCopy(outbox, requestNumber))
                outbox->copyMessage(requestNumber, sent, true);
            else
                outbox->deleteMessage(requestNumber, false);
        }
    } else {
        QPointer<NNTPFetcher> self(this);
        emit fetchError(this, FetchPostRejected, QString::fromLatin1(line), false);
        if (!self)
            return;
    }
    nextPost();
}

