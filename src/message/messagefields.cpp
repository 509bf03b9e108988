// The displayed subject, the references and the cross-posting record of a message.
#include "message/message.h"

#include "message/messageports.h"
#include "toolkit/settings/config.h"

#include <QRegularExpression>

// Only a message kept in a mailing list's folder has its subject changed; without a group, or in
// an ordinary one, the header comes back as it stands.
QString Message::subject() const
{
    QString text = header(QStringLiteral("Subject"));
    if (!group || !messageGroups()->isMailingListFolder(*group))
        return text;
    text = listMembership()->stripListSubjectTag(*group, text);
    if (Config::getBool(ConfigKey::StripRe)) {
        static const QRegularExpression replyPrefix(QStringLiteral("[Rr][Ee]: *"));
        text.remove(replyPrefix);
    }
    return text;
}

// In-Reply-To is read only when there are no References. The ids keep their angle brackets, their
// order and duplicates; text between them is dropped.
QStringList Message::referenceIds() const
{
    QString text = references();
    if (text.isEmpty())
        text = inReplyTo();
    // The lazy match keeps ids without a blank between them apart: "<a@x><b@y>" gives two.
    static const QRegularExpression messageId(QStringLiteral("<.+?>"));
    QStringList ids;
    QRegularExpressionMatchIterator matches = messageId.globalMatch(text);
    while (matches.hasNext())
        ids.append(matches.next().captured(0));
    return ids;
}

QMap<Group *, int> Message::xrefArticles() const
{
    QMap<Group *, int> articles;
    static const QRegularExpression article(QStringLiteral("(.+):([0-9]+)"));
    // In "host alt.test:12 misc.test:7" the first piece has no colon and number and is skipped;
    // the others give articles 12 and 7.
    const QStringList pieces = xref().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString &piece : pieces) {
        const QRegularExpressionMatch match = article.match(piece);
        if (!match.hasMatch())
            continue;
        Group *newsgroup = messageGroups()->findNewsgroup(match.captured(1));
        // toInt() gives 0 for a number too large for int, so the test below drops it.
        const int articleNumber = match.captured(2).toInt();
        if (newsgroup && articleNumber != 0)
            articles.insert(newsgroup, articleNumber);
    }
    return articles;
}

bool Message::isAddressedToMe(bool includeMailingLists) const
{
    // The comma keeps the last To address apart from the first Cc address.
    const QString recipients = to() + QLatin1Char(',') + cc();
    if (ownIdentities()->hasIdentityAddress(recipients))
        return true;
    return includeMailingLists && listMembership()->hasMailingListAddress(recipients);
}
