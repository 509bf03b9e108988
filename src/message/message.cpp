#include "message/message.h"

#include "message/addresses.h"
#include "message/addressheaders_p.h"
#include "message/addressreader_p.h"
#include "message/headerend_p.h"
#include "message/headerindex_p.h"
#include "message/headertext.h"
#include "message/headerwords.h"
#include "message/messageports.h"
#include "message/mimestructure.h"
#include "toolkit/util/escaping.h"

#include <QRegularExpression>

#include <cstring>

namespace {

constexpr int GroupTypeNews = 97;

bool isMailGroupType(int type)
{
    return type == 1 || type == 2 || type == 25 || type == 80 || type == 81 || type == 88;
}

// Overview fields keep names without their quotes, unless dropping them would change
// which addresses the message list reads there (a quoted name holding "<...>" or a comma).
QString overviewAddresses(const QString &text)
{
    // Without a quote the two readings are the same text: no need to parse it twice.
    if (!text.isEmpty() && !text.contains(QLatin1Char('"')))
        return text;
    const QString unquoted = removeQuotes(text);
    return extractAddress(unquoted, true) == extractAddress(text, true) ? unquoted : text;
}

// The name lowered into out, as toLower() would; false (out left as it is) for a name with
// a character outside ASCII, whose lowering toLower() must do.
bool lowerAsciiName(const QString &name, QString &out)
{
    const qsizetype size = name.size();
    const QChar *in = name.constData();
    for (qsizetype i = 0; i < size; ++i) {
        if (in[i].unicode() >= 0x80)
            return false;
    }
    out.resize(size);
    QChar *to = out.data();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = in[i].unicode();
        to[i] = QChar(c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c);
    }
    return true;
}

// An ASCII text's bytes written into out, which comes back.
const QByteArray &latin1Into(const QString &ascii, QByteArray &out)
{
    const qsizetype size = ascii.size();
    out.resize(size);
    const QChar *in = ascii.constData();
    char *to = out.data();
    for (qsizetype i = 0; i < size; ++i)
        to[i] = char(in[i].unicode());
    return out;
}

// unfoldHeaders of a header block. Most blocks hold no folded line (an LF with a blank
// after it), and unfolding gives those back as they are: a memchr for each line finds that
// without the byte-by-byte pass that tracks quotes.
QByteArray unfoldedHeaderBlock(const QByteArray &block)
{
    const char *data = block.constData();
    const char *end = data + block.size();
    for (const char *at = data; at < end;) {
        const void *lf = std::memchr(at, '\n', size_t(end - at));
        if (!lf)
            return block;
        const char *found = static_cast<const char *>(lf);
        if (found + 1 < end && (found[1] == ' ' || found[1] == '\t'))
            return unfoldHeaders(block);
        at = found + 1;
    }
    return block;
}

// What a header absent from the block reads as, decoded as a present one is; the name's
// kind is asked only if the two decodings of nothing differ.
const QString &absentHeaderValue(QByteArrayView field)
{
    static const QString address = decodeAddressHeader(QByteArray()).trimmed();
    static const QString text = decodeEncodedWords(QByteArray()).trimmed();
    static const bool alike = address == text && address.isNull() == text.isNull();
    return alike || !isAddressHeaderName(field) ? text : address;
}

} // namespace

Message::Message(const QByteArray &rawBytes, Group *group_, int number_, Account *account_)
    : group(group_), number(number_), account(account_)
{
    raw = rawBytes;
    // Most stored messages hold no CR at all: a memchr finds that without a copy, where
    // the general replace runs a pattern search over every byte.
    if (raw.contains('\r'))
        raw.removeIf([](char c) { return c == '\r'; });
    content = raw;
    if (!account && group)
        account = messageGroups()->groupAccount(*group);
    splitHeaderBlock();
}

Message::Message(Group *group_, int number_)
    : Message(group_ ? messageGroups()->messageData(*group_, number_) : QByteArray(), group_, number_,
              nullptr)
{
}

Message::Message(const Message &other)
    : groupList(other.groupList), group(other.group), number(other.number),
      pgpSeen(other.pgpSeen), pgpVerified(other.pgpVerified), pgpGood(other.pgpGood),
      pgpSignedPart(other.pgpSignedPart),
      account(other.account), serverId(other.serverId), colour(other.colour),
      score(other.score), read(other.read), replied(other.replied),
      hasAttachments(other.hasAttachments), flagged(other.flagged), junk(other.junk),
      headerOnly(other.headerOnly), composed(other.composed), raw(other.raw),
      content(other.content), headerBlock(other.headerBlock), bodyOffset(other.bodyOffset),
      headerCache(other.headerCache), headerIndex(other.headerIndex)
{
    if (other.mime)
        mime = new MIMEStructure(*other.mime);
}

Message &Message::operator=(const Message &other)
{
    if (this == &other)
        return *this;
    setMimeStructure(other.mime ? new MIMEStructure(*other.mime) : nullptr);
    groupList = other.groupList;
    group = other.group;
    number = other.number;
    pgpSeen = other.pgpSeen;
    pgpVerified = other.pgpVerified;
    pgpGood = other.pgpGood;
    pgpSignedPart = other.pgpSignedPart;
    account = other.account;
    serverId = other.serverId;
    colour = other.colour;
    score = other.score;
    read = other.read;
    replied = other.replied;
    hasAttachments = other.hasAttachments;
    flagged = other.flagged;
    junk = other.junk;
    headerOnly = other.headerOnly;
    composed = other.composed;
    raw = other.raw;
    content = other.content;
    headerBlock = other.headerBlock;
    bodyOffset = other.bodyOffset;
    headerCache = other.headerCache;
    headerIndex = other.headerIndex;
    return *this;
}

Message::~Message()
{
    setMimeStructure(nullptr);
}

void Message::setMimeStructure(MIMEStructure *structure)
{
    if (mime == structure)
        return;
    delete mime;
    mime = structure;
}

bool Message::parseMIME(bool reparse, bool handlePGP)
{
    if (mime && !reparse)
        return true;
    auto *structure = new MIMEStructure;
    structure->parse(content);
    setMimeStructure(structure);
    return handlePGP ? unwrapPGP() : true;
}

void Message::splitHeaderBlock()
{
    // Every change of the content comes here (added headers, an unwrapped PGP message): a
    // header read before must not answer for the new block.
    headerCache.clear();
    headerIndex.reset();
    // A header without its blank line ends where the MIME parser ends it, so that no body
    // text is read as header and no header line as body.
    const qsizetype early = headerEndWithoutBlankLine(content);
    if (early >= 0) {
        headerBlock = unfoldedHeaderBlock(content.left(early));
        bodyOffset = int(early);
        return;
    }
    const qsizetype end = indexOfEmptyLine(content);
    if (end >= 0) {
        headerBlock = unfoldedHeaderBlock(content.left(end + 1));
        bodyOffset = int(end + 2);
    } else {
        headerBlock = unfoldedHeaderBlock(content);
        bodyOffset = -1;
    }
}

void Message::setContent(const QByteArray &text)
{
    content = text;
    content.replace('\r', QByteArray());
    splitHeaderBlock();
}

QString Message::header(const QString &name, bool stripComments) const
{
    // Every store asks for a dozen headers, most of them twice: a look-up that finds its
    // entry lowers an ASCII name into a kept buffer instead of a new string each time.
    static thread_local QString lowered;
    QString nonAscii;
    const QString *key = &lowered;
    if (!lowerAsciiName(name, lowered)) {
        nonAscii = name.toLower();
        key = &nonAscii;
    }
    auto found = headerCache.constFind(*key);
    if (found == headerCache.constEnd()) {
        // The search is case-blind: the lowered ASCII name serves as its bytes, in a kept
        // buffer, with no new array for each header a store asks for.
        static thread_local QByteArray asciiField;
        const QByteArray field = key == &lowered ? latin1Into(lowered, asciiField) : name.toLatin1();
        QByteArray value;
        if (key == &lowered && HeaderIndex::answersFor(field)) {
            // Most names a message is asked for are absent: the index tells so at once, so
            // an absent one takes no room in the cache.
            if (!fieldIndex().find(field, value)) {
                const QString &absent = absentHeaderValue(field);
                return stripComments ? withoutComments(absent) : absent;
            }
        } else {
            value = findHeader(headerBlock, field);
        }
        // An address header keeps its structure through decoding, so that no encoded word
        // can stand in for an address or move one.
        found = headerCache.insert(QString(key->constData(), key->size()),
                                   isAddressHeaderName(field) ? decodeAddressHeader(value).trimmed()
                                                              : decodeEncodedWords(value).trimmed());
    }
    if (!stripComments)
        return *found;
    // Each comment on its own: a span from the first "(" to the last ")" would take the
    // address between two comments with it.
    return withoutComments(*found);
}

const HeaderIndex &Message::fieldIndex() const
{
    if (!headerIndex)
        headerIndex = std::make_shared<const HeaderIndex>(headerBlock);
    return *headerIndex;
}

QByteArray Message::rawHeader(const QString &name, bool stripComments) const
{
    return rawHeaderValue(raw, name.toLatin1(), stripComments);
}

QByteArray Message::headerBytes() const
{
    return bodyOffset < 0 ? QByteArray() : content.left(bodyOffset);
}

QByteArray Message::bodyBytes() const
{
    return bodyOffset < 0 ? content : content.mid(bodyOffset);
}

QMap<QString, QString> Message::headerFields(const QStringList &excluded) const
{
    QMap<QString, QString> fields;
    for (const QByteArray &line : headerBlock.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon < 0)
            continue;
        const QString name = QString::fromLatin1(line.left(colon)).trimmed();
        if (excluded.contains(name, Qt::CaseInsensitive))
            continue;
        const QString value = QString::fromLatin1(line.mid(colon + 1)).trimmed();
        auto existing = fields.find(name);
        if (existing == fields.end())
            fields.insert(name, value);
        else
            *existing += QLatin1Char('\n') + value;
    }
    return fields;
}

QList<Group *> Message::groups() const
{
    if (!groupList.isEmpty())
        return groupList;
    if (group)
        return {group};
    return {};
}

bool Message::isNews() const
{
    if (account)
        return accountKinds()->accountType(*account) == AccountType::News;
    if (group) {
        const int type = messageGroups()->groupType(*group);
        if (type == GroupTypeNews)
            return true;
        if (isMailGroupType(type))
            return false;
    }
    return !rawHeader(QStringLiteral("Newsgroups")).isEmpty();
}

bool Message::isHighImportance() const
{
    return header(QStringLiteral("Importance")).trimmed().toLower() == QLatin1String("high");
}

bool Message::isLowImportance() const
{
    return header(QStringLiteral("Importance")).trimmed().toLower() == QLatin1String("low");
}

QString Message::overviewLine(int number_) const
{
    static const QRegularExpression messageIdSpan(QStringLiteral("(<.+>)"));
    QString refs = removeQuotes(references());
    const QString replyTo_ = removeQuotes(inReplyTo());
    // Most messages have no In-Reply-To: no span without a "<" to start it, and no match
    // object (an allocation even when empty) to make and drop.
    if (replyTo_.contains(QLatin1Char('<'))) {
        const QRegularExpressionMatch match = messageIdSpan.match(replyTo_);
        if (match.hasMatch() && !refs.contains(match.captured(1))) {
            if (!refs.isEmpty())
                refs += QLatin1Char(' ');
            refs += match.captured(1);
        }
    }
    // Every store builds this line: its fields go into one string of the right size, not
    // through a new string for each "+".
    const QString fields[] = {escapeText(subject()),     escapeText(overviewAddresses(from())),
                              escapeText(messageId()),   escapeText(refs),
                              escapeText(overviewAddresses(to())),
                              escapeText(removeQuotes(newsgroups()))};
    // The tabs before each field: two before To and Newsgroups, whose neighbours are empty.
    const int tabsBefore[] = {1, 1, 1, 1, 2, 2};
    QString line = QString::number(number_);
    qsizetype size = line.size() + 8;
    for (const QString &field : fields)
        size += field.size();
    line.reserve(size);
    for (int i = 0; i < 6; ++i) {
        for (int tab = 0; tab < tabsBefore[i]; ++tab)
            line += QLatin1Char('\t');
        line += fields[i];
    }
    return line;
}

void Message::addHeaders(const QByteArray &lines)
{
    if (lines.isEmpty())
        return;
    QByteArray insert = lines;
    insert.replace('\r', QByteArray());
    if (!insert.endsWith('\n'))
        insert.append('\n');
    const qsizetype early = headerEndWithoutBlankLine(raw);
    if (early >= 0) {
        raw.insert(early, insert);
    } else if (raw.startsWith("\n\n")) {
        // An empty header block: the lines take its place, the body stays as it was.
        raw = insert + raw.mid(1);
    } else {
        const qsizetype end = indexOfEmptyLine(raw);
        raw.insert(end < 0 ? 0 : end + 1, insert);
    }
    content = raw;
    splitHeaderBlock();
    if (mime)
        parseMIME(true, true);
}

QString Message::firstHeader(std::initializer_list<const char *> names) const
{
    // The names are constants: one kept buffer takes each in turn, not a new string.
    static thread_local QString field;
    for (const char *name : names) {
        field = QLatin1String(name);
        const QString value = header(field);
        if (!value.isEmpty())
            return value;
    }
    return QString();
}

QString Message::from() const { return firstHeader({"From"}); }
QString Message::sender() const { return firstHeader({"Sender"}); }
QString Message::replyTo() const { return firstHeader({"Reply-To"}); }
QString Message::to() const { return firstHeader({"To"}); }
QString Message::cc() const { return firstHeader({"CC"}); }
QString Message::bcc() const { return firstHeader({"BCC"}); }
QString Message::mailCopiesTo() const { return firstHeader({"Mail-Copies-To"}); }
QString Message::receiptAddress() const
{
    return firstHeader({"Disposition-Notification-To", "Return-Receipt-To"});
}
QString Message::newsgroups() const { return firstHeader({"Newsgroups"}); }
QString Message::followupTo() const { return firstHeader({"Followup-To"}); }
QString Message::messageId() const { return firstHeader({"Message-ID"}); }
QString Message::references() const { return firstHeader({"References"}); }
QString Message::inReplyTo() const { return firstHeader({"In-Reply-To"}); }
QString Message::xref() const { return firstHeader({"XRef"}); }
QString Message::contentType() const { return firstHeader({"Content-Type"}); }
QString Message::organization() const { return firstHeader({"Organization", "X-Organization"}); }
QString Message::dateText() const { return firstHeader({"Date", "Resent-Date"}); }
