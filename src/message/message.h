#pragma once

// The message layer's face, what the layers above include (the *_p.h headers beside them
// are its own):
//   message.h                   one message: its bytes, headers, parts and states
//   messageref.h, messageid.h   a stored message's reference; new Message-IDs
//   messagedrag.h               stored messages dragged or on the clipboard
//   mimestructure.h, mimecontenttype.h, parameters.h, transferencoding.h, contenttypes.h,
//   decodedsave.h               MIME parts, content types, encodings, saving decoded parts
//   headertext.h, headerfields.h, headerwords.h, addresses.h, shownnames.h, dates.h,
//   rawlines.h                  header texts, encoded words, addresses, names, dates, lines
//   charsets.h, charsetmenu.h   character sets and their menu
//   searchtext.h                the texts filters and the junk filter read
//   pgp.h, gpgstatus.h, passphrasecache.h, keyringwindow.h   PGP through gpg
//   batchfile.h                 batch files of messages
//   crammd5.h                   the answer to a CRAM-MD5 challenge
//   messageports.h, messagefileports.h, pgpports.h   what it asks of the layers above
//   messageevents.h             its notices (a batch import's progress)

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>

class Account;
class Group;
class HeaderIndex;
class Identity;
class MIMEStructure;
class QWidget;
struct MIMEBlock;
struct MIMEPart;
enum class MIMEKind : int;

// One e-mail message or news article, passed around by value. Raw text carries LF line
// ends only: the constructor drops every CR.
class Message
{
public:
    Message(const QByteArray &rawBytes = QByteArray(), Group *group = nullptr, int number = 0,
            Account *account = nullptr);
    // Reads the stored message quietly; a missing one gives an empty message.
    Message(Group *group, int number);
    Message(const Message &other);
    Message &operator=(const Message &other);
    ~Message();

    // Header access. Names match ASCII case-insensitively.
    QString header(const QString &name, bool stripComments = false) const;
    QByteArray rawHeader(const QString &name, bool stripComments = false) const;
    QByteArray rawData() const { return raw; }
    QByteArray headerBytes() const;
    QByteArray bodyBytes() const;
    QMap<QString, QString> headerFields(const QStringList &excluded = QStringList()) const;

    const QByteArray &contentBytes() const { return content; }
    const QByteArray &headerBlockBytes() const { return headerBlock; }
    int bodyStart() const { return bodyOffset; }
    // Replaces the text headers and parts are read from (the unwrapped text of a PGP
    // message); the raw bytes stay.
    void setContent(const QByteArray &text);

    QList<Group *> groups() const;
    void setGroups(const QList<Group *> &groups) { groupList = groups; }
    // 0 none, 1 signed or encrypted and not verified, 2 good, 3 failed. A good signature
    // that covers only one part reads 1 while other parts are listed beside it.
    int pgpStatus() const;
    // The state of part n as shown alone (0: the whole message): a part the signature does
    // not cover is never shown as good.
    int pgpStatusOfPart(int n) const;
    bool signatureCovers(int n) const;
    // Which part a good signature vouches for when it covers one part among others that are
    // listed beside it ("part 1 (text/plain)"); empty when it covers what is shown whole.
    QString signedPartLabel() const;
    bool isNews() const;
    bool isHighImportance() const;
    bool isLowImportance() const;
    QString overviewLine(int number) const;
    void addHeaders(const QByteArray &lines);

    // Address headers (and header() of any address header name): encoded words are
    // decoded in display names and comments only, and decoded text holding an
    // address-list special comes back quoted, so the list reads as the raw header does.
    QString from() const;
    QString sender() const;
    QString replyTo() const;
    QString to() const;
    QString cc() const;
    QString bcc() const;
    QString mailCopiesTo() const;
    QString receiptAddress() const;

    QString newsgroups() const;
    QString followupTo() const;
    QString messageId() const;
    QString references() const;
    QString inReplyTo() const;
    QString xref() const;
    QString contentType() const;
    QString organization() const;
    QString dateText() const;

    QString subject() const;
    QStringList referenceIds() const;
    QMap<Group *, int> xrefArticles() const;
    bool isAddressedToMe(bool includeMailingLists) const;

    qint64 date() const;
    qint64 receivedDate() const;
    // The same, given date()'s answer: a caller that needs both parses the Date header once.
    qint64 receivedDate(qint64 sentDate) const;

    bool searchTexts(QByteArray &headers, QByteArray &partHeaders, QString &text, QByteArray &body);
    QString junkText();
    QStringList junkTokens(const QSet<QString> &ignored);
    // The first tokens of junkTokens, at most limit of them (-1: all).
    QStringList junkTokens(const QSet<QString> &ignored, int limit);

    // The MIME structure, built by the MIME parser through its hook.
    bool parseMIME(bool reparse, bool handlePGP);
    MIMEStructure *mimeStructure() const { return mime; }
    // Takes ownership; the previous structure is deleted.
    void setMimeStructure(MIMEStructure *structure);

    // Derived messages, message files and parts (receipts, cancels, quoting, mbox and
    // message files, part access and saving, PGP unwrapping).
    Identity *identity(bool preferSender) const;
    QByteArray createReadReceipt() const;
    QByteArray createCancel() const;
    QString attribution(bool personal) const;
    QString quoteHeader() const;
    QList<QPair<QString, QString>> displayHeaders() const;

    QByteArray mboxEntry() const;
    bool appendToMbox(const QString &fileName) const;
    bool saveAsText(const QString &fileName, bool crlf, int part);

    bool verifySignature(QWidget *parent);
    int partCount() const;
    bool isSinglePart() const;
    bool getPart(int n, MIMEPart &part, MIMEBlock &block, bool &isMimePart) const;
    MIMEKind partKind(int n) const;
    QString partName(int n) const;
    QString partContentType(int n, bool asDeclared = false) const;
    QString partCharset(int n) const;
    QString partContentId(int n) const;
    QString partContentLocation(int n) const;
    QByteArray partData(int n) const;
    QString partUnicodeText(int n) const;
    QString partText(int n, bool preferPlain, bool htmlToText) const;
    QString bodyText(int &n, bool preferPlain, bool htmlToText) const;
    int displayPart(bool preferPlain) const;
    bool isHtmlPart(int n) const;
    bool isTextPart(int n) const;
    bool isImagePart(int n) const;
    int partForContentId(const QString &id) const;
    int partForLocation(const QString &location) const;
    bool savePart(int n, const QString &fileName, QWidget *parent) const;
    bool saveAttachments(const QString &directory) const;

    // The PGP step of parseMIME with handlePGP, run on a freshly parsed structure:
    // verifies or decrypts and re-parses the unwrapped content.
    bool unwrapPGP();

    QList<Group *> groupList;
    Group *group = nullptr;
    int number = 0;
    bool pgpSeen = false;
    bool pgpVerified = false;
    bool pgpGood = false;
    // What the signature covers: 0 the whole content, n only MIME part n (a clear-signed
    // part among others) and the inline blocks inside it.
    int pgpSignedPart = 0;
    Account *account = nullptr;
    int serverId = 0;
    int colour = 0;
    int score = 0;
    bool read = false;
    bool replied = false;
    bool hasAttachments = false;
    bool flagged = false;
    bool junk = false;
    bool headerOnly = false;
    // Recorded as the index flag 0x40 (no sent copy) on messages the compose window queues.
    bool composed = false;

private:
    void splitHeaderBlock();
    bool unsignedPartsShown() const;
    QString firstHeader(std::initializer_list<const char *> names) const;
    const HeaderIndex &fieldIndex() const;

    QByteArray raw;
    QByteArray content;
    QByteArray headerBlock;
    int bodyOffset = -1;
    MIMEStructure *mime = nullptr;
    // Decoded values by lower-cased name; implicitly shared between copies. Cleared
    // with the index whenever the content changes (PGP unwrapping, addHeaders).
    mutable QMap<QString, QString> headerCache;
    // The fields of headerBlock, made at the first look-up the cache cannot answer and
    // shared between copies.
    mutable std::shared_ptr<const HeaderIndex> headerIndex;
};
