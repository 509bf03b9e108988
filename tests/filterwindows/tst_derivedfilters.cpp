// Filters made from stored messages: criteria from what they share, kill filters on one
// header or on a message's followups, each opened in the filter editor unsaved.
#include "windowfixture.h"

#include "filterwindows/filtercriterialist_p.h"
#include "filterwindows/filteractionlist_p.h"
#include "filterwindows/filtereditor_p.h"

#include "message/message.h"
#include "message/messageref.h"
#include "store/group.h"
#include "toolkit/util/appinfo.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QSpinBox>
#include <QTabWidget>

using namespace windowfixture;
using namespace maintenancefixture;

// Turns stored messages into filters through filterCommands() and checks what the resulting editor
// shows. stored() loads a fixture file into a mail folder or a newsgroup, the command under test
// gets that message together with the parent widget, and openedEditor() then finds the editor
// below that parent. The tests read the clauses, actions, boxes and expiry from the editor's own
// widgets. The filter store stays empty until OK is pressed, which only kill() does.
class TestDerivedFilters : public QObject, private WindowTest
{
    Q_OBJECT

private slots:
    void initTestCase() { startWindowProcess(); }
    void init();
    void cleanup();

    void shared_data();
    void shared();
    void nothingShared();
    void kill_data();
    void kill();
    void killDescendants();
    void noMessageIdNoFilter();

private:
    // The fixture message stored in the mail folder, or in the newsgroup for an article.
    MessageRef stored(const char *file);
    FilterEditor *openedEditor() const;
    static QStringList clauseTexts(const FilterClauseList &clauses);

    Group *mail = nullptr;
    Group *news = nullptr;
    QWidget *parent = nullptr;
};

void TestDerivedFilters::init()
{
    startWindowTest();
    mail = keep(new Group(QStringLiteral("Mail"), GroupType::Folder));
    news = keep(new Group(QStringLiteral("comp.example"), GroupType::Newsgroup));
    // A new parent for each row means that a search below it finds only editors opened by that
    // row.
    parent = new QWidget;
}

void TestDerivedFilters::cleanup()
{
    // Deleting the parent takes the editors below it along, and this happens while the window test
    // is still running.
    delete parent;
    endWindowTest();
}

// Gives back a default reference when the file cannot be opened; shared() checks for this through
// the message number.
MessageRef TestDerivedFilters::stored(const char *file)
{
    QFile source(QStringLiteral(SORVELLE_SOURCE_DIR "/tests/filterwindows/messages/") + QLatin1String(file));
    if (!source.open(QIODevice::ReadOnly))
        return {};
    const QByteArray raw = source.readAll();
    // The group decides later which receiving box is ticked. The search needs a line break before
    // the name, so a fixture article must not have Newsgroups as its very first line, and a mail
    // must not have a line starting that way in its body.
    Group *group = raw.contains("\nNewsgroups:") ? news : mail;
    return MessageRef{group, storeOn(group, 0, raw)};
}

// Gives the editor only if there is exactly one and it is visible. A null result therefore means
// none, several or a hidden one, and a caller that verifies the pointer has checked all three.
FilterEditor *TestDerivedFilters::openedEditor() const
{
    const QList<FilterEditor *> editors = parent->findChildren<FilterEditor *>();
    return editors.size() == 1 && editors.first()->isVisible() ? editors.first() : nullptr;
}

QStringList TestDerivedFilters::clauseTexts(const FilterClauseList &clauses)
{
    QStringList texts;
    for (const FilterClause &c : clauses)
        texts << QStringLiteral("%1 %2 %3 %4").arg(c.conjunction).arg(c.field).arg(c.op).arg(c.value);
    return texts;
}

void TestDerivedFilters::shared_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("clauses");
    QTest::addColumn<bool>("receivingMail");
    QTest::addColumn<bool>("receivingNews");
    // Date, Message-ID and Subject appear in the next row for minutes.eml alone but not here, as
    // they differ between the two messages. A header that occurs more than once gives one clause
    // for each shared value, hence two for X-Team. The comparison also fixes the order, which
    // follows the header names.
    QTest::newRow("two from one sender") << QStringList{"minutes.eml", "agenda.eml"}
        << QStringList{"1 Content-Type 3 text/plain; charset=us-ascii", "1 From 3 Ann Example <ann@example.org>",
                       "1 To 3 bob@example.net", "1 X-Team 3 build", "1 X-Team 3 release"}
        << true << false;
    // A single message shares everything with itself, so this row shows what is left once the
    // headers that are never used have been dropped.
    QTest::newRow("one message, all but the ten") << QStringList{"minutes.eml"}
        << QStringList{"1 Content-Type 3 text/plain; charset=us-ascii", "1 Date 3 Tue, 14 Dec 2010 05:15:28 +0000",
                       "1 From 3 Ann Example <ann@example.org>", "1 Message-ID 3 <minutes@example.org>",
                       "1 Subject 3 Minutes of Monday", "1 To 3 bob@example.net", "1 X-Team 3 build",
                       "1 X-Team 3 release"}
        << true << false;
    // Header names are compared with their case here, so a header spelled differently in the
    // second message counts as absent and yields no clause.
    QTest::newRow("a name in another case is missing") << QStringList{"minutes.eml", "lowercase.eml"}
        << QStringList{"1 Date 3 Tue, 14 Dec 2010 05:15:28 +0000", "1 From 3 Ann Example <ann@example.org>",
                       "1 To 3 bob@example.net"}
        << true << false;
    // One message lies in a folder and the other in a newsgroup, so both receiving boxes are
    // ticked.
    QTest::newRow("mail and news") << QStringList{"minutes.eml", "article.eml"}
        << QStringList{"1 From 3 Ann Example <ann@example.org>"} << true << true;
}

void TestDerivedFilters::shared()
{
    QFETCH(QStringList, files);
    QFETCH(QStringList, clauses);
    QFETCH(bool, receivingMail);
    QFETCH(bool, receivingNews);
    QList<QPair<Group *, int>> refs;
    for (const QString &file : files) {
        const MessageRef ref = stored(file.toLatin1().constData());
        // Stops the row at a fixture that could not be stored, before a wrong clause list hides
        // the cause.
        QVERIFY(ref.number > 0);
        refs.append({ref.group, ref.number});
    }
    filterCommands()->deriveFilter(refs, parent);
    FilterEditor *editor = openedEditor();
    QVERIFY(editor);
    QCOMPARE(clauseTexts(editor->criteriaList()->criteria()), clauses);
    // The user still has to choose what the filter does: no action and no name are proposed,
    // whereas a kill filter comes with both.
    QVERIFY(editor->actionList()->actions().isEmpty());
    QCOMPARE(editor->nameEdit()->text(), QString());
    QCOMPARE(editor->flagBox(FilterEditor::ReceivingMailBox)->isChecked(), receivingMail);
    QCOMPARE(editor->flagBox(FilterEditor::ReceivingNewsBox)->isChecked(), receivingNews);
    QVERIFY(editor->flagBox(FilterEditor::ChainBox)->isChecked());
    QCOMPARE(editor->expiryCombo()->currentIndex(), 0);
    QCOMPARE(editor->tabWidget()->currentWidget(), editor->criteriaPage());
    // Nothing is stored until the user applies.
    QVERIFY(filterStore().filters().isEmpty());
}

void TestDerivedFilters::nothingShared()
{
    const MessageRef a = stored("minutes.eml");
    const MessageRef b = stored("stranger.eml");
    filterCommands()->deriveFilter({{a.group, a.number}, {b.group, b.number}}, parent);
    QVERIFY(!openedEditor());
    QCOMPARE(reports(), QStringList{appName() + QStringLiteral(" is unable to find any characteristics that these messages share")});
    // An empty selection also ends in a report, not in an editor. Reports add up within a test, so
    // the count goes from one to two.
    filterCommands()->deriveFilter({}, parent);
    QCOMPARE(reports().size(), qsizetype(2));
}

void TestDerivedFilters::kill_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("header");
    QTest::addColumn<bool>("byAddress");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("newsFilter");
    // With byAddress set only the address is taken from the header, without name or comments, and
    // its capitals are kept.
    QTest::newRow("sender's bare address") << "commented.eml" << "From" << true << "Ann@Example.org" << false;
    QTest::newRow("sender between two comments") << "two-comments.eml" << "From" << true << "Ann@Example.org" << false;
    // Without byAddress the value is used whole, including "Re:" and the bracketed tag.
    QTest::newRow("subject as it is") << "commented.eml" << "Subject" << false << "Re: [build] Broken again" << false;
    QTest::newRow("newsgroups of an article") << "article.eml" << "Newsgroups" << false << "comp.example" << true;
    // A header the message lacks does not prevent the filter: the editor opens with an empty
    // value.
    QTest::newRow("missing header") << "commented.eml" << "CC" << true << "" << false;
}

// The kill filter marks what it catches as read, lets later filters see it, and expires when
// unused for a week.
void TestDerivedFilters::kill()
{
    QFETCH(QString, file);
    QFETCH(QString, header);
    QFETCH(bool, byAddress);
    QFETCH(QString, value);
    QFETCH(bool, newsFilter);
    const MessageRef ref = stored(file.toLatin1().constData());
    // The message is built from the bytes read back out of the group, so the command sees it as
    // stored.
    const Message message(ref.group->messageData(ref.number), ref.group, ref.number);
    filterCommands()->createKillFilter(message, header, byAddress, parent);
    FilterEditor *editor = openedEditor();
    QVERIFY(editor);
    // Passing both texts to one arg() call fills the markers in a single pass, so a percent sign
    // in the header or value would not be taken for another marker.
    QCOMPARE(editor->nameEdit()->text(), QStringLiteral("Kill if '%1' contains '%2'").arg(header, value));
    // Operator 1 is "contains", in line with the filter's name; the clauses made by deriveFilter
    // use operator 3 instead.
    QCOMPARE(clauseTexts(editor->criteriaList()->criteria()), QStringList{QStringLiteral("1 %1 1 %2").arg(header, value)});
    QCOMPARE(editor->actionList()->actions(), (FilterActions{FilterAction{FilterActionType::MarkRead, {QString()}}}));
    QCOMPARE(editor->flagBox(FilterEditor::ReceivingMailBox)->isChecked(), !newsFilter);
    QCOMPARE(editor->flagBox(FilterEditor::ReceivingNewsBox)->isChecked(), newsFilter);
    QVERIFY(editor->flagBox(FilterEditor::ChainBox)->isChecked());
    QCOMPARE(editor->expiryCombo()->currentText(), QStringLiteral("Remove if not matched for"));
    QCOMPARE(editor->ageSpin()->value(), 7);
    QCOMPARE(editor->intervalCombo()->currentText(), QStringLiteral("Days"));
    // The proposed name, clause and action are enough for OK to be accepted with nothing typed in.
    // Only now does the filter reach the store.
    editor->okButton()->click();
    QCOMPARE(filterStore().filters().size(), qsizetype(1));
    QCOMPARE(filterStore().filters().first()->expiry(), int(FilterExpiry::WhenUnused));
}

// Followups cite the messages they descend from in their References header, so looking there for
// this article's Message-ID catches replies at any depth and not the article itself.
void TestDerivedFilters::killDescendants()
{
    const MessageRef ref = stored("article.eml");
    filterCommands()->createKillDescendantsFilter(Message(news->messageData(ref.number), news, ref.number), parent);
    FilterEditor *editor = openedEditor();
    QVERIFY(editor);
    QCOMPARE(editor->nameEdit()->text(), QStringLiteral("Kill descendants of '<article@example.org>'"));
    QCOMPARE(clauseTexts(editor->criteriaList()->criteria()),
             QStringList{"1 References 1 <article@example.org>"});
    QVERIFY(editor->flagBox(FilterEditor::ReceivingNewsBox)->isChecked());
    QVERIFY(!editor->flagBox(FilterEditor::ReceivingMailBox)->isChecked());
}

void TestDerivedFilters::noMessageIdNoFilter()
{
    // Has no Message-ID line, which leaves nothing to look for in References.
    const int number = storeOn(mail, 0, "From: ann@example.org\nSubject: No id\n\nBody.\n");
    filterCommands()->createKillDescendantsFilter(Message(mail->messageData(number), mail, number), parent);
    // Looks for any editor at all, since openedEditor() would also give null for a hidden one. The
    // command gives up silently, without a report.
    QVERIFY(parent->findChildren<FilterEditor *>().isEmpty());
    QVERIFY(reports().isEmpty());
}

QTEST_MAIN(TestDerivedFilters)
#include "tst_derivedfilters.moc"
