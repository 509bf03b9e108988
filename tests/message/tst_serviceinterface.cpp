// What the store, the transfers, the filters, the windows, the compose window and the
// address book take from the message library, each with the signature they call it by.
// Mostly a compile-time check: a changed signature or a missing function breaks the
// build here first, before the subsystem that calls it. Qt 6 forms stand in for the old
// containers (QList for linked lists, qint64 for time_t, CharsetMenu for the popup menu,
// an owning pointer for the icon the caller deletes).
#include "message/addresses.h"
#include "message/charsetmenu.h"
#include "message/charsets.h"
#include "message/contenttypes.h"
#include "message/crammd5.h"
#include "message/dates.h"
#include "message/decodedsave.h"
#include "message/headerfields.h"
#include "message/headertext.h"
#include "message/headerwords.h"
#include "message/message.h"
#include "message/messageid.h"
#include "message/mimestructure.h"
#include "message/parameters.h"
#include "message/rawlines.h"
#include "message/transferencoding.h"

#include <QPixmap>
#include <QtTest>

#include <memory>
#include <type_traits>

namespace {

// Compiles only if the named function has exactly the type given as template argument, which also
// picks one overload where a name has several. Default arguments are not part of a function's
// type, so each parameter must be written out even where callers leave some off. The address of a
// function is not null, so the run-time check passes whenever the build does; taking the address
// also makes the linker ask for the definition.
template<class Function>
bool present(Function function)
{
    return function != nullptr;
}

} // namespace

// Each slot covers one group of the library's functions. Most lines only take addresses; the few
// real calls check a result where the argument types or a null argument matter.
class TestServiceInterface : public QObject
{
    Q_OBJECT

private slots:
    void messageClass();
    void headerAndAddressFunctions();
    void datesAndIds();
    void codecs();
    void charsetsAndTypes();
    void mimeRecords();
    void headerValueByTextName_data();
    void headerValueByTextName();
};

void TestServiceInterface::messageClass()
{
    // Construction as the store (with group, number, account), the compose window (raw
    // bytes alone) and the message list (group and number) do it; copies by value.
    static_assert(std::is_constructible_v<Message, const QByteArray &, Group *, int, Account *>);
    static_assert(std::is_constructible_v<Message, const QByteArray &>);
    static_assert(std::is_constructible_v<Message, Group *, int>);
    static_assert(std::is_copy_constructible_v<Message> && std::is_copy_assignable_v<Message>);

    // State the store, the filters, the classifier and the senders read and set.
    Message message(QByteArray("From: a@b.example\nSubject: s\n\nbody\n"));
    message.group = nullptr;
    message.number = 7;
    message.account = nullptr;
    message.serverId = 3;
    message.read = message.replied = message.flagged = message.junk = true;
    message.headerOnly = message.composed = message.hasAttachments = true;
    message.score = 10;
    message.colour = 0xFF0000;

    QString (Message::*text)() const = &Message::from;
    // One element type for the whole list: an accessor that gains a parameter, loses const or
    // returns another type no longer fits and stops the build.
    const QList<QString (Message::*)() const> texts = {
        &Message::from, &Message::to, &Message::cc, &Message::bcc, &Message::replyTo, &Message::sender,
        &Message::followupTo, &Message::mailCopiesTo, &Message::receiptAddress, &Message::newsgroups,
        &Message::xref, &Message::messageId, &Message::references, &Message::inReplyTo,
        &Message::contentType, &Message::organization, &Message::dateText, &Message::subject};
    for (auto accessor : texts)
        QVERIFY(present(accessor));
    // The one accessor that is really run here; it reads the From line of the raw bytes given
    // above, although headerOnly and the other flags have been set since.
    QCOMPARE((message.*text)(), QStringLiteral("a@b.example"));

    QVERIFY(present<QString (Message::*)(const QString &, bool) const>(&Message::header));
    QVERIFY(present<QByteArray (Message::*)() const>(&Message::rawData));
    QVERIFY(present<QByteArray (Message::*)() const>(&Message::headerBytes));
    QVERIFY(present<QByteArray (Message::*)() const>(&Message::bodyBytes));
    using FieldMap = QMap<QString, QString>;
    // The alias is needed because the preprocessor splits macro arguments at commas outside
    // parentheses, and angle brackets do not shield the one in QMap<QString, QString>. ArticleMap
    // below serves the same end.
    QVERIFY(present<FieldMap (Message::*)(const QStringList &) const>(&Message::headerFields));
    QVERIFY(present<void (Message::*)(const QList<Group *> &)>(&Message::setGroups));
    QVERIFY(present<QList<Group *> (Message::*)() const>(&Message::groups));
    QVERIFY(present<void (Message::*)(const QByteArray &)>(&Message::addHeaders));
    QVERIFY(present<QStringList (Message::*)() const>(&Message::referenceIds));
    using ArticleMap = QMap<Group *, int>;
    QVERIFY(present<ArticleMap (Message::*)() const>(&Message::xrefArticles));
    QVERIFY(present<bool (Message::*)() const>(&Message::isHighImportance));
    QVERIFY(present<bool (Message::*)() const>(&Message::isLowImportance));
    QVERIFY(present<bool (Message::*)() const>(&Message::isNews));
    QVERIFY(present<bool (Message::*)(bool) const>(&Message::isAddressedToMe));
    QVERIFY(present<qint64 (Message::*)() const>(&Message::date));
    QVERIFY(present<qint64 (Message::*)() const>(&Message::receivedDate));
    QVERIFY(present<QString (Message::*)(int) const>(&Message::overviewLine));
    QVERIFY(present<int (Message::*)() const>(&Message::pgpStatus));
    // This, junkTokens and parseMIME are not const, so a caller holding a const Message cannot use
    // them; the four references are filled in by the call.
    QVERIFY(present<bool (Message::*)(QByteArray &, QByteArray &, QString &, QByteArray &)>(&Message::searchTexts));
    QVERIFY(present<QStringList (Message::*)(const QSet<QString> &)>(&Message::junkTokens));
    QVERIFY(present<bool (Message::*)(bool, bool)>(&Message::parseMIME));
}

void TestServiceInterface::headerAndAddressFunctions()
{
    QVERIFY(present<QByteArray (*)(const QByteArray &, const QString &, bool)>(&removeHeader));
    QVERIFY(present<QByteArray (*)(const QByteArray &, const QStringList &, bool)>(&removeHeaders));
    QVERIFY(present<QString (*)(const QByteArray &, const QString &, bool)>(&headerValue));
    QVERIFY(present<QStringList (*)(const QString &)>(&splitAddressList));
    QVERIFY(present<QStringList (*)(const QString &)>(&splitAddresses));
    QVERIFY(present<QString (*)(const QString &, bool)>(&extractAddress));
    QVERIFY(present<QString (*)(const QString &, bool, bool)>(&extractRealName));
    QVERIFY(present<bool (*)(const QString &)>(&isValidAddress));
    QVERIFY(present<QString (*)(const QString &)>(&removeQuotes));
    QVERIFY(present<int (*)(const QString &, const QString &)>(&compareSubjects));
    QVERIFY(present<QString (*)(const QString &)>(&trimReferences));
    QVERIFY(present<bool (*)(const QString &)>(&needsEncoding));
    QVERIFY(present<QByteArray (*)(const QString &, const QString &)>(&encodeHeaderWord));
    QVERIFY(present<QByteArray (*)(const QString &, const QString &)>(&encodeAddressList));
    QVERIFY(present<QByteArray (*)(const QString &, const QString &)>(&encodeParameterValue));
    // The SMTP login hands over byte arrays for the user and the password.
    const QByteArray user("tim");
    const QByteArray password("tanstaaftanstaaf");
    // CRAM-MD5 answers with the user name, a blank and the keyed digest in hex, all in base64: 3 +
    // 1 + 32 = 36 bytes give the 48 characters expected, without padding. The challenge goes in
    // still encoded in base64.
    QCOMPARE(cramMD5Response("PDY2DGMpFix0TPnrNPIhTVLsh8JtUaLuR4AokhKelE7gCb1ilT6sEPY+", user, password),
             QByteArray("dGltIGI5MTNhNjAyYzdlZGE3YTQ5NWI0ZTZlNzMzNGQzODkw"));
}

void TestServiceInterface::datesAndIds()
{
    QVERIFY(present<qint64 (*)(const QString &)>(&parseDate));
    QVERIFY(present<QString (*)()>(&rfc822DateNow));
    QVERIFY(present<QString (*)(const QDateTime &)>(&formatDisplayDate));
    // Same name as the line above with another argument; without the spelled-out type the address
    // would be ambiguous.
    QVERIFY(present<QString (*)(qint64)>(&formatDisplayDate));
    // The compose window passes time, ticks and serial; the bounce window only the first two.
    QVERIFY(present<QString (*)(const QString &, const Identity *, qint64, qint64, int)>(&generateMessageId));
    // A null identity must be accepted, and the arguments after it may be left off.
    QVERIFY(generateMessageId(QStringLiteral("a@b.example"), nullptr).startsWith(QLatin1Char('<')));
    // Passing a time_t variable shows that it converts to the qint64 overload; a QDateTime cannot
    // be made from a number, so the call is not ambiguous.
    const time_t when = 1292303728;
    QCOMPARE(formatDisplayDate(when).isEmpty(), false);
}

void TestServiceInterface::codecs()
{
    QVERIFY(present<QByteArray (*)(const QByteArray &, bool)>(&encodeBase64));
    QVERIFY(present<QByteArray (*)(const QString &, QWidget *)>(&encodeBase64File));
    QVERIFY(present<QByteArray (*)(const QByteArray &, bool)>(&encodeQuotedPrintable));
    QVERIFY(present<QByteArray (*)(const QString &, bool, QWidget *)>(&encodeQuotedPrintableFile));
    // The uuencode and yEnc forms for memory take a name first, since both formats write one in
    // their opening line; the file forms have only the path to get it from.
    QVERIFY(present<QByteArray (*)(const QString &, const QByteArray &)>(&encodeUU));
    QVERIFY(present<QByteArray (*)(const QString &, QWidget *)>(&encodeUUFile));
    QVERIFY(present<QByteArray (*)(const QString &, const QByteArray &)>(&encodeYEnc));
    QVERIFY(present<QByteArray (*)(const QString &, QWidget *)>(&encodeYEncFile));
    QVERIFY(present<QByteArray (*)(const QByteArray &, bool)>(&decodeQuotedPrintable));
    QVERIFY(present<QByteArray (*)(const QByteArray &)>(&decodeQuotedPrintableValue));
    QVERIFY(present<bool (*)(const QByteArray &, QWidget *)>(&saveUUDecoded));
    QVERIFY(present<bool (*)(const QByteArray &, QWidget *)>(&saveYDecoded));
}

void TestServiceInterface::charsetsAndTypes()
{
    QVERIFY(present<CharsetMenu *(*)(CharsetMenu *, int, QWidget *)>(&buildCharsetMenu));
    QVERIFY(present<int (*)(const QString &)>(&charsetMib));
    QVERIFY(present<QString (*)(int)>(&charsetName));
    QVERIFY(present<int (*)(const QString &)>(&charsetForText));
    QVERIFY(present<QString (*)(const QString &)>(&contentTypeForExtension));
    QVERIFY(present<QString (*)(const QString &)>(&contentTypeForFile));
    QVERIFY(present<QString (*)(const QString &)>(&extensionForContentType));
    // The return type hands the pixmap to the caller, who need not delete it by hand. No pixmap is
    // made here.
    QVERIFY(present<std::unique_ptr<QPixmap> (*)(const QString &)>(&iconForContentType));
}

void TestServiceInterface::mimeRecords()
{
    // The viewer makes records of its own and reads every field.
    MIMEPart part;
    part.name = part.description = part.charset = part.contentId = part.contentLocation = QString();
    part.contentType.type = QStringLiteral("text/plain");
    // Stored in lower case and asked for in upper case below, so the lookup must not depend on the
    // case of the name it is given.
    part.contentType.parameters.insert(QStringLiteral("charset"), QStringLiteral("utf-8"));
    part.encoding = EncodingBase64;
    part.kind = MIMEKind::PlainText;
    part.headerOffset = part.bodyOffset = part.bodyLength = 0;
    MIMEBlock block;
    block.name = QStringLiteral("x");
    block.offset = block.length = 0;
    block.kind = MIMEBlockKind::UUEncode;
    QCOMPARE(part.contentType.parameter(QStringLiteral("CHARSET")), QStringLiteral("utf-8"));

    // The kinds the windows test for, by the codes they store.
    QCOMPARE(int(MIMEKind::PlainText), 0x101);
    // The numbers are written out because stored codes outlive a build: inserting an enumerator
    // that shifts the others would fail here.
    QCOMPARE(int(MIMEKind::HTML), 0x102);
    QCOMPARE(int(MIMEKind::VCard), 0x103);
    QCOMPARE(int(MIMEKind::Image), 0x300);
    QCOMPARE(int(MIMEKind::Alternative), 0x603);
    QCOMPARE(int(MIMEKind::Message), 0x701);
    QCOMPARE(int(MIMEKind::News), 0x703);
}

void TestServiceInterface::headerValueByTextName_data()
{
    QTest::addColumn<QByteArray>("block");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");

    QTest::newRow("any case") << QByteArray("message-id: <1@x.example>\nSubject: s\n") << QStringLiteral("Message-ID")
                              << QStringLiteral("<1@x.example>");
    // White space between two neighbouring encoded words is dropped, fold included, so the blank
    // before "aus" comes only from the leading underscore of the second word. C3 BC is ü and C3 9F
    // is ß in UTF-8.
    QTest::newRow("folded and encoded")
        << QByteArray("Subject: =?utf-8?q?Gr=C3=BC=C3=9Fe?=\n =?utf-8?q?_aus_Bonn?=\n\n") << QStringLiteral("subject")
        << QStringLiteral("Grüße aus Bonn");
    // A missing field gives an empty string; QString compares null and empty as equal, so the row
    // does not tell them apart.
    QTest::newRow("absent") << QByteArray("From: a@b.example\n") << QStringLiteral("Message-ID") << QString();
}

void TestServiceInterface::headerValueByTextName()
{
    QFETCH(QByteArray, block);
    QFETCH(QString, name);
    QFETCH(QString, expected);
    // The name is tried as text and as Latin-1 bytes, and both must find the same value.
    QCOMPARE(headerValue(block, name, false), expected);
    QCOMPARE(headerValue(block, name.toLatin1(), false), expected);
}

// QTEST_MAIN creates a GUI application object when the GUI or widgets module is linked, which
// pixmaps and widgets need before they can be made.
QTEST_MAIN(TestServiceInterface)
#include "tst_serviceinterface.moc"
