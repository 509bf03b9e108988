#include "message/headerfields.h"
#include "message/message.h"
#include "messageportfakes.h"
#include "toolkit/settings/config.h"

#include <QTest>

class Group
{
public:
    bool listFolder = false;
    QString name;
};

static Group listGroup{true, QString()};
static Group plainGroup{false, QString()};
// The group's address is its identity: findNewsgroup returns a pointer to this object and xref
// uses the same pointer as map key. That is why these objects are static and not created per test.
static Group newsA{false, QStringLiteral("comp.lang.c")};
static Group newsB{false, QStringLiteral("de.test")};

namespace {

class StandInGroups final : public FakeMessageGroups
{
public:
    bool isMailingListFolder(Group &group) override { return group.listFolder; }
    Group *findNewsgroup(const QString &name) override
    {
        if (name == newsA.name)
            return &newsA;
        if (name == newsB.name)
            return &newsB;
        // Null stands for a group that is not known; xref relies on it for unknown.group.
        return nullptr;
    }
};

class StandInLists final : public FakeListMembership
{
public:
    QString stripListSubjectTag(Group &, const QString &subject) override
    {
        // QString::remove changes the string in place, so a copy is needed. It takes out each
        // occurrence of the tag together with the blank after it.
        QString text = subject;
        return text.remove(QStringLiteral("[list] "));
    }
    bool hasMailingListAddress(const QString &list) override
    {
        // The argument may be a whole address line, so this searches for a substring and does not
        // compare for equality.
        return list.contains(QStringLiteral("list@lists.org"));
    }
};

class StandInIdentities final : public FakeOwnIdentities
{
public:
    bool hasIdentityAddress(const QString &list) override { return list.contains(QStringLiteral("me@home.org")); }
};

} // namespace

class TestHeaderFields : public QObject
{
    Q_OBJECT
private slots:
    void compare_data();
    void compare();
    void trim_data();
    void trim();
    void trimLong();
    void subject_data();
    void subject();
    void referenceIds_data();
    void referenceIds();
    void xref();
    void addressedToMe_data();
    void addressedToMe();

private:
    // These live as long as the test object, so they exist before the first row runs and outlast
    // the last. The pointers that xref expects can only come from StandInGroups.
    StandInGroups groups;
    StandInLists lists;
    StandInIdentities identities;
};

void TestHeaderFields::compare_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("sign");
    // Without its prefix the reply equals the other subject, and the prefix then breaks the tie.
    // In the last row the texts differ, so apple stays before banana whichever of them is a reply.
    QTest::newRow("reply sorts after") << "Hello" << "Re: Hello" << -1;
    QTest::newRow("reply after, reversed") << "re:  hello" << "Hello" << 1;
    QTest::newRow("case and blanks ignored") << "HELLO   World" << "hello world" << 0;
    QTest::newRow("both replies") << "Re: x" << "RE: x" << 0;
    QTest::newRow("only one prefix removed") << "Re: Re: x" << "Re: x" << -1; // "re: x" against "x"
    QTest::newRow("different texts") << "apple" << "Re: banana" << -1;
}

void TestHeaderFields::compare()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, sign);
    const int result = compareSubjects(a, b);
    // Only the sign of the result is fixed, so it is reduced to -1, 0 or 1 before comparing.
    QCOMPARE(result < 0 ? -1 : result > 0 ? 1 : 0, sign);
}

void TestHeaderFields::trim_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("result");
    QTest::newRow("ids joined") << "<a@x>\n\t<b@y>   <c@z>" << "<a@x> <b@y> <c@z>";
    // A bracketed word counts as an id only if it holds an at sign.
    QTest::newRow("ids without at sign dropped") << "<a@x> <junk> <b@y>" << "<a@x> <b@y>";
    QTest::newRow("quoted bracket ignored") << "\"<q@x>\" <a@x>" << "<a@x>";
    QTest::newRow("text between ids dropped") << "foo <a@x> bar" << "<a@x>";
    QTest::newRow("empty") << "" << "";
}

void TestHeaderFields::trim()
{
    QFETCH(QString, text);
    QFETCH(QString, result);
    QCOMPARE(trimReferences(text), result);
}

// Builds an id of exactly the given length, which must be at least 9. For index 0 and length 60,
// "<00@" takes 4 characters and ".org>" 5, which leaves 51 x to fill in.
static QString makeId(int index, int length)
{
    QString id = QStringLiteral("<%1@").arg(index, 2, 10, QLatin1Char('0'));
    id += QString(length - id.size() - 5, QLatin1Char('x')) + QStringLiteral(".org>");
    return id;
}

void TestHeaderFields::trimLong()
{
    QStringList ids;
    for (int i = 0; i < 20; ++i)
        ids.append(makeId(i, 60));
    // 20 ids of 60 characters with 19 blanks make 1219. Each removal saves 61, so three leave
    // 1036, still above 998, and four leave 975.
    const QString result = trimReferences(ids.join(QLatin1Char(' ')));
    QVERIFY(result.size() <= 998);
    // The sixth id goes again and again: 20 ids of 61 columns need four removals.
    QStringList expected = ids;
    // Removing index 5 four times drops ids 05 to 08, since the rest move up. The first five and
    // the last eleven remain.
    for (int i = 0; i < 4; ++i)
        expected.removeAt(5);
    QCOMPARE(result, expected.join(QLatin1Char(' ')));

    // With no sixth id to drop, the older one goes: 1201 characters become 600, and the last id is
    // kept.
    QStringList two{makeId(1, 600), makeId(2, 600)};
    QCOMPARE(trimReferences(two.join(QLatin1Char(' '))), two.at(1));
    // A single id is returned whole even at 1200 characters, so the limit of 998 does not hold for
    // it.
    QStringList one{makeId(1, 1200)};
    QCOMPARE(trimReferences(one.at(0)), one.at(0));
}

void TestHeaderFields::subject_data()
{
    QTest::addColumn<bool>("list");
    QTest::addColumn<bool>("stripRe");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("subject");
    QTest::newRow("list folder strips tag and Re")
        << true << true << QByteArray("Subject: Re: [list] hello\n\n") << "hello";
    QTest::newRow("word ending in re loses letters")
        << true << true << QByteArray("Subject: Re: we are: here\n\n") << "we ahere";
    QTest::newRow("list without StripRe keeps Re") << true << false << QByteArray("Subject: Re: [list] hi\n\n") << "Re: hi";
    // StripRe has no effect outside a list folder, and the list tag stays too.
    QTest::newRow("no list keeps Re") << false << true << QByteArray("Subject: Re: [list] hi\n\n") << "Re: [list] hi";
    QTest::newRow("encoded") << false << false << QByteArray("Subject: =?utf-8?q?caf=C3=A9?=\n\n")
                             << QString::fromUtf8("café");
}

void TestHeaderFields::subject()
{
    QFETCH(bool, list);
    QFETCH(bool, stripRe);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, subject);
    // The setting is global and outlives the row, so each row sets it, be it true or false, before
    // the message is read.
    Config::setBool(ConfigKey::StripRe, stripRe);
    const Message message(bytes, list ? &listGroup : &plainGroup, 1);
    QCOMPARE(message.subject(), subject);
}

void TestHeaderFields::referenceIds_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("ids");
    QTest::newRow("references in order") << QByteArray("References: <a@x> <b@y>\n <c@z>\nIn-Reply-To: <d@w>\n\n")
                                         << QStringList{"<a@x>", "<b@y>", "<c@z>"};
    // In-Reply-To is used when References is absent; the row above has both and ignores <d@w>. The
    // note in parentheses is left out.
    QTest::newRow("in-reply-to fallback") << QByteArray("In-Reply-To: <d@w> (note)\n\n") << QStringList{"<d@w>"};
    // A greedy match from the first "<" to the last ">" would give one id, "<a@x><b@y>".
    QTest::newRow("lazy match splits adjacent ids") << QByteArray("References: <a@x><b@y>\n\n")
                                                    << QStringList{"<a@x>", "<b@y>"};
    QTest::newRow("none") << QByteArray("A: 1\n\n") << QStringList();
}

void TestHeaderFields::referenceIds()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, ids);
    QCOMPARE(Message(bytes).referenceIds(), ids);
}

void TestHeaderFields::xref()
{
    // The server name and junk have no number, and unknown.group finds no group, so none of them
    // makes an entry. For de.test the result is 77, although a 0 comes first.
    const Message message("Xref: news.server comp.lang.c:123 de.test:0 unknown.group:5 de.test:77 junk\n\n");
    const QMap<Group *, int> articles = message.xrefArticles();
    QCOMPARE(articles.size(), 2);
    QCOMPARE(articles.value(&newsA), 123);
    QCOMPARE(articles.value(&newsB), 77);
}

void TestHeaderFields::addressedToMe_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("lists");
    QTest::addColumn<bool>("result");
    QTest::newRow("to me") << QByteArray("To: Me <me@home.org>\n\n") << false << true;
    QTest::newRow("cc me") << QByteArray("To: a@b.c\nCc: me@home.org\n\n") << false << true;
    QTest::newRow("list without flag") << QByteArray("To: list@lists.org\n\n") << false << false;
    QTest::newRow("list with flag") << QByteArray("To: list@lists.org\n\n") << true << true;
    // The flag is on here, so this shows that it admits known list addresses and not just any
    // address.
    QTest::newRow("someone else") << QByteArray("To: a@b.c\n\n") << true << false;
}

void TestHeaderFields::addressedToMe()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, lists);
    QFETCH(bool, result);
    QCOMPARE(Message(bytes).isAddressedToMe(lists), result);
}

QTEST_GUILESS_MAIN(TestHeaderFields)
#include "tst_headerfields.moc"
