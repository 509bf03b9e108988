/*
 * Feeds made-up message facts to preSendWarnings and compares the whole list it returns with an
 * expected one. Two helpers supply facts for a plain mail and for a news article; the data
 * function changes single facts from there and adds a mask of silenced warnings. One newsgroup is
 * registered before the rows run, because the news rows depend on whether a named group is known.
 */
#include "composefixture.h"

#include "compose/presendchecks.h"

using namespace composefixture;

// QTest keeps table cells as QVariant, so both types must be declared as metatypes before
// addColumn and QFETCH can use them.
Q_DECLARE_METATYPE(PreSendFacts)
Q_DECLARE_METATYPE(QList<SendWarning>)

namespace {

// The baseline raises no warning, as the first row proves, so a finding in a later row comes from
// what that row changed.
PreSendFacts mailFacts()
{
    PreSendFacts facts;
    facts.mail = true;
    facts.from = QStringLiteral("Me <me@example.org>");
    facts.to = QStringLiteral("you@example.org");
    facts.subject = QStringLiteral("Subject");
    facts.body.newLineCount = 1;
    return facts;
}

// Starts from the mail baseline and clears To, so that only the newsgroups say where the article
// goes.
PreSendFacts newsFacts(const QString &newsgroups)
{
    PreSendFacts facts = mailFacts();
    facts.mail = false;
    facts.news = true;
    facts.to.clear();
    facts.newsgroups = newsgroups;
    return facts;
}

} // namespace

// The checks' findings without a window or a prompt: which warnings, in which order, where
// a Stop ends the list and which a silenced bit leaves out.
class TestPreSendChecks : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        startProcess();
        resetAll();
        // Only this group exists. The four-group rows also name three unregistered ones and expect
        // no NotSubscribed, so one known group in the list is enough.
        new Group(QStringLiteral("alt.known"), GroupType::Newsgroup);
    }

    void warnings_data()
    {
        QTest::addColumn<PreSendFacts>("facts");
        QTest::addColumn<quint32>("silenced");
        QTest::addColumn<QList<SendWarning>>("expected");

        QTest::newRow("clean mail") << mailFacts() << 0u << QList<SendWarning>{};

        // f is changed in steps and copied into each row, so a row inherits what was set since the
        // last fresh assignment. The empty subject and tabs here would raise warnings if
        // InvalidFrom did not end the list.
        PreSendFacts f = mailFacts();
        f.from = QStringLiteral("not an address");
        f.subject.clear();
        f.body.hasTabs = true;
        QTest::newRow("invalid from stops before everything")
            << f << 0u << QList<SendWarning>{SendWarning::InvalidFrom};

        f = mailFacts();
        // Separators and spaces alone must count as no recipient, although the string is not
        // empty.
        f.to = QStringLiteral(" , ");
        f.body.hasTabs = true;
        QTest::newRow("no recipients stops the rest")
            << f << 0u << QList<SendWarning>{SendWarning::NoRecipients};

        f = mailFacts();
        f.subject.clear();
        f.body.hasTabs = true;
        QTest::newRow("questions in order")
            << f << 0u << QList<SendWarning>{SendWarning::NoMailSubject, SendWarning::Tabs};
        // Same facts as the row above: the silenced bit removes NoMailSubject and Tabs stays.
        QTest::newRow("a silenced question is left out")
            << f << quint32(SilencedWarning::NoSubject) << QList<SendWarning>{SendWarning::Tabs};

        f = mailFacts();
        f.body.newLineCount = 0;
        f.attachments = true;
        f.reply = true;
        f.untouched = true;
        QTest::newRow("attachment only, untouched reply")
            << f << 0u << QList<SendWarning>{SendWarning::MailNotModified};
        // The body still has no lines, so dropping the attachment turns MailNotModified into
        // NoMailContent; the two are not reported together.
        f.attachments = false;
        QTest::newRow("no content is asked instead of not modified")
            << f << 0u << QList<SendWarning>{SendWarning::NoMailContent};

        QTest::newRow("news to a known group") << newsFacts(QStringLiteral("alt.known")) << 0u
                                               << QList<SendWarning>{};
        QTest::newRow("four groups, no follow-ups")
            << newsFacts(QStringLiteral("alt.known, b.b, c.c, d.d")) << 0u
            << QList<SendWarning>{SendWarning::ManyNewsgroups, SendWarning::CrossPostNoFollowups};
        QTest::newRow("cross-posting asked once the count is silenced")
            << newsFacts(QStringLiteral("alt.known, b.b, c.c, d.d")) << quint32(SilencedWarning::ManyNewsgroups)
            << QList<SendWarning>{SendWarning::CrossPostNoFollowups};
        f = newsFacts(QStringLiteral("x.unknown"));
        // The tabs set next never show up in the expected list, because ControlSubject ends it.
        f.subject = QStringLiteral("cmsg cancel");
        f.body.hasTabs = true;
        QTest::newRow("a control subject stops after the subscription question")
            << f << 0u << QList<SendWarning>{SendWarning::NotSubscribed, SendWarning::ControlSubject};

        f = mailFacts();
        f.body.hasLongLines = true;
        f.body.hasOverlongLines = true;
        QTest::newRow("overlong mail with MIME") << f << 0u << QList<SendWarning>{SendWarning::LongLines};
        // Both length flags stay set. Without MIME the overlong warning replaces the long one, and
        // silencing it brings LongLines back.
        f.mime = false;
        QTest::newRow("overlong mail without MIME") << f << 0u << QList<SendWarning>{SendWarning::OverlongLines};
        QTest::newRow("overlong silenced, long asked")
            << f << quint32(SilencedWarning::OverlongLines) << QList<SendWarning>{SendWarning::LongLines};
        f = newsFacts(QStringLiteral("alt.known"));
        f.body.hasLongLines = true;
        f.body.hasOverlongLines = true;
        QTest::newRow("overlong news with MIME") << f << 0u << QList<SendWarning>{SendWarning::OverlongNewsLines};

        f = mailFacts();
        f.richText = true;
        f.mime = false;
        f.body.hasTabs = true;
        QTest::newRow("rich text without MIME comes last")
            << f << 0u << QList<SendWarning>{SendWarning::Tabs, SendWarning::RichTextWithoutMime};
    }

    void warnings()
    {
        QFETCH(PreSendFacts, facts);
        QFETCH(quint32, silenced);
        QFETCH(QList<SendWarning>, expected);
        // Comparing whole lists also fails on an extra, missing or misplaced warning.
        QCOMPARE(preSendWarnings(facts, silenced), expected);
    }
};

QTEST_MAIN(TestPreSendChecks)
#include "tst_presendchecks.moc"
