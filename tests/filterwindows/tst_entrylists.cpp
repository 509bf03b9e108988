// The criteria and action lists: the conjunction each row shows as rows are added, moved and
// removed, the removal questions with their shared silencing bit, and the buttons' states.
#include "windowfixture.h"

#include "filterwindows/filteractioneditor_p.h"
#include "filterwindows/filteractionlist_p.h"
#include "filterwindows/filterclauseeditor_p.h"
#include "filterwindows/filtercriterialist_p.h"

#include "toolkit/settings/config.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

using namespace windowfixture;

// Checks the criteria and action lists as rows are added, moved, edited and removed through their
// buttons. Each test fills a list, selects rows with selectRows() and clicks, then compares both
// the data read back and the text of the rows. Removal asks a question during the click, so its
// answers are queued in prompts beforehand. The two kinds of list share one setting that silences
// this question.
class TestEntryLists : public QObject, private WindowTest
{
    Q_OBJECT

private slots:
    void initTestCase() { startWindowProcess(); }
    // The removal row that sets the silencing bit is followed by one that expects to be asked, so
    // the setting has to be clear again at the start of every row.
    void init() { startWindowTest(); }
    void cleanup() { endWindowTest(); }

    void conjunctions_data();
    void conjunctions();
    void firstNewClauseHasNoConjunction();
    void removal_data();
    void removal();
    void silencedBitIsShared();
    void buttonsFollowSelection();
    void editorOfRemovedRowCloses();
    void actionsReadBackInOrder();
};

namespace {

// Field and operator are fixed, so clauses differ only in conjunction and value, and the
// one-letter value serves to identify the row.
FilterClause clause(int conjunction, const char *value)
{
    return FilterClause{conjunction, QStringLiteral("Subject"), 1, QString::fromLatin1(value)};
}

// Each row's text before the field: "Match if" for the first, the conjunction for the rest.
QStringList openings(QTreeWidget *view)
{
    // Cuts each row at its first quotation mark: "Match if 'Subject' contains 'a'" becomes "Match
    // if".
    QStringList texts;
    for (const QString &text : rowTexts(view))
        texts << text.section(QLatin1Char('\''), 0, 0).trimmed();
    return texts;
}

QStringList values(const FilterClauseList &clauses)
{
    QStringList texts;
    for (const FilterClause &c : clauses)
        texts << c.value;
    return texts;
}

} // namespace

void TestEntryLists::conjunctions_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QStringList>("order");
    QTest::addColumn<QStringList>("shown");
    // Rows a (first), b (Or) and c (And).
    QTest::newRow("as filled") << "" << QStringList{"a", "b", "c"}
                               << QStringList{"Match if", "OR", "AND"};
    // Now b stands first and its Or is hidden, while a moves to second place and shows the And it
    // had stored all along.
    QTest::newRow("second moved up") << "up 1" << QStringList{"b", "a", "c"}
                                     << QStringList{"Match if", "AND", "AND"};
    QTest::newRow("first moved down") << "down 0" << QStringList{"b", "a", "c"}
                                      << QStringList{"Match if", "AND", "AND"};
    // The row that becomes first loses its visible conjunction, so b opens with "Match if" and c
    // keeps its And.
    QTest::newRow("first removed") << "remove 0" << QStringList{"b", "c"}
                                   << QStringList{"Match if", "AND"};
    QTest::newRow("middle removed") << "remove 1" << QStringList{"a", "c"}
                                    << QStringList{"Match if", "AND"};
    QTest::newRow("first row cannot move up") << "up 0" << QStringList{"a", "b", "c"}
                                              << QStringList{"Match if", "OR", "AND"};
    // The down button is enabled for any single selected row, the last included, so the list
    // itself must ignore this move.
    QTest::newRow("last row cannot move down") << "down 2" << QStringList{"a", "b", "c"}
                                               << QStringList{"Match if", "OR", "AND"};
}

// A row's text shows its conjunction only when it does not stand first; the conjunction it
// stores is not changed by the list.
void TestEntryLists::conjunctions()
{
    QFETCH(QString, operation);
    QFETCH(QStringList, order);
    QFETCH(QStringList, shown);
    FilterCriteriaList list({clause(FilterConj::And, "a"), clause(FilterConj::Or, "b"),
                             clause(FilterConj::And, "c")},
                            nullptr);
    // An operation is a verb and a row number, so "up 1" selects row 1 and clicks the up button.
    // An empty one leaves the list as filled.
    const QString verb = operation.section(QLatin1Char(' '), 0, 0);
    if (!verb.isEmpty()) {
        selectRows(list.listView(), {operation.section(QLatin1Char(' '), 1).toInt()});
        if (verb == QLatin1String("up"))
            list.moveUpButton()->click();
        else if (verb == QLatin1String("down"))
            list.moveDownButton()->click();
        else {
            // Queued before the click, because the question is asked and answered while the click
            // runs.
            prompts->button(1);
            list.removeButton()->click();
        }
    }
    QCOMPARE(values(list.criteria()), order);
    QCOMPARE(openings(list.listView()), shown);
    // b must still store Or even when it stands first and does not show it. The check is skipped
    // when b was removed, as indexOf() would give -1.
    if (order.contains(QStringLiteral("b")))
        QCOMPARE(list.criteria().at(order.indexOf(QStringLiteral("b"))).conjunction, int(FilterConj::Or));
}

void TestEntryLists::firstNewClauseHasNoConjunction()
{
    FilterCriteriaList list({}, nullptr);
    list.addButton()->click();
    auto *editor = list.findChild<FilterClauseEditor *>();
    QVERIFY(editor);
    // The conjunction buttons are not created for a first clause, so the pointer is null, not
    // merely a disabled button.
    QVERIFY(!editor->andButton());
    editor->valueEdit()->setText(QStringLiteral("invoice"));
    editor->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    QCOMPARE(list.criteria().size(), qsizetype(1));
    QCOMPARE(list.criteria().first().conjunction, int(FilterConj::And));
    QVERIFY(rowTexts(list.listView()).first().startsWith(QLatin1String("Match if")));

    // The next one is not first: it offers the choice.
    list.addButton()->click();
    QList<FilterClauseEditor *> editors = list.findChildren<FilterClauseEditor *>();
    // The editor accepted above may still be a child of the list until it is deleted, so only
    // visible editors are counted.
    editors.removeIf([](FilterClauseEditor *e) { return !e->isVisible(); });
    QVERIFY(editors.size() == 1 && editors.first()->andButton());
}

void TestEntryLists::removal_data()
{
    QTest::addColumn<QList<int>>("answers");  // button per question; ticked when negative
    QTest::addColumn<QStringList>("left");
    QTest::addColumn<int>("questions");
    QTest::addColumn<bool>("silenced");
    // Button 1 removes the clause, 2 removes it and all selected ones after it, 3 keeps it, and 0
    // stands for closing the box.
    QTest::newRow("remove each") << QList<int>{1, 1, 1} << QStringList{} << 3 << false;
    QTest::newRow("keep the second") << QList<int>{1, 3, 1} << QStringList{"b"} << 3 << false;
    QTest::newRow("all selected at the first") << QList<int>{2} << QStringList{} << 1 << false;
    // Keeping a with 3 and then answering 2 at b removes b and c, so c is never asked about.
    QTest::newRow("all selected at the second") << QList<int>{3, 2} << QStringList{"a"} << 2 << false;
    // The tick ends the questions but not the removal: a is kept by the answer, while b and c then
    // go without being asked about.
    QTest::newRow("don't ask, don't remove") << QList<int>{-3} << QStringList{"a"} << 1 << true;
    // Closing the box keeps only the clause in question, and the next one is still asked about.
    QTest::newRow("box closed keeps") << QList<int>{0, 0, 0} << QStringList{"a", "b", "c"} << 3 << false;
}

void TestEntryLists::removal()
{
    QFETCH(QList<int>, answers);
    QFETCH(QStringList, left);
    QFETCH(int, questions);
    QFETCH(bool, silenced);
    FilterCriteriaList list({clause(1, "a"), clause(2, "b"), clause(1, "c")}, nullptr);
    selectRows(list.listView(), {0, 1, 2});
    // One answer is queued for each expected question, in the order asked. The sign carries the
    // tick, so -3 is button 3 with the box ticked.
    for (int answer : answers)
        prompts->button(qAbs(answer), answer < 0);
    list.removeButton()->click();
    QCOMPARE(values(list.criteria()), left);
    const QList<PromptRequest> asked = prompts->requests(PromptKind::MsgBox);
    QCOMPARE(asked.size(), qsizetype(questions));
    QCOMPARE(asked.first().text,
             QStringLiteral("Please confirm that you wish to remove the clause \"Match if 'Subject' contains 'a'\"."));
    QCOMPARE(asked.first().buttons, (QStringList{"&Remove", "&All Selected", "&Don't Remove"}));
    QCOMPARE(asked.first().checkText, QStringLiteral("Don't ask me this again"));
    // The default is the button that keeps the clause, so a hasty Enter removes nothing.
    QCOMPARE(asked.first().defaultButton, 3);
    QCOMPARE(bool(Config::getInt(ConfigKey::DisabledConfirmations) & 0x80), silenced);
}

// Bit 0x80 set under a clause's question silences the action list's question too.
void TestEntryLists::silencedBitIsShared()
{
    FilterCriteriaList criteria({clause(1, "a")}, nullptr);
    selectRows(criteria.listView(), {0});
    // The clause is kept although the question is silenced: the tick takes effect whichever button
    // is pressed.
    prompts->button(3, true);
    criteria.removeButton()->click();
    QCOMPARE(criteria.criteria().size(), qsizetype(1));

    FilterActionList actions({FilterAction{FilterActionType::MarkRead, {QString()}},
                              FilterAction{FilterActionType::Delete, {QString()}}},
                             nullptr);
    selectRows(actions.listView(), {0, 1});
    actions.removeButton()->click();
    QVERIFY(actions.actions().isEmpty());
    // Still the one question from the criteria list; both actions went without another.
    QCOMPARE(prompts->requests(PromptKind::MsgBox).size(), qsizetype(1));
}

void TestEntryLists::buttonsFollowSelection()
{
    FilterCriteriaList list({clause(1, "a"), clause(1, "b")}, nullptr);
    // Captures the list by reference, so each call reads the current states, in the order up,
    // down, add, remove, edit.
    const auto states = [&list] {
        return QList<bool>{list.moveUpButton()->isEnabled(), list.moveDownButton()->isEnabled(),
                           list.addButton()->isEnabled(), list.removeButton()->isEnabled(),
                           list.editButton()->isEnabled()};
    };
    QCOMPARE(states(), (QList<bool>{false, false, true, false, false}));
    selectRows(list.listView(), {1});
    QCOMPARE(states(), (QList<bool>{true, true, true, true, true}));
    selectRows(list.listView(), {0, 1});
    // Moving needs exactly one selected row, while removing and editing also work on several.
    QCOMPARE(states(), (QList<bool>{false, false, true, true, true}));
    // Two rows selected: two editors, one on each.
    list.editButton()->click();
    QCOMPARE(list.findChildren<FilterClauseEditor *>().size(), qsizetype(2));
}

// An editor whose row was removed closes, and nothing it held reaches the list.
void TestEntryLists::editorOfRemovedRowCloses()
{
    FilterActionList list({FilterAction{FilterActionType::SetTo, {QStringLiteral("5")}}}, nullptr);
    selectRows(list.listView(), {0});
    list.editButton()->click();
    // A QPointer turns null when its object is deleted, so the last check can ask whether the
    // editor is gone without touching freed memory.
    QPointer<FilterActionEditor> editor = list.findChild<FilterActionEditor *>();
    QVERIFY(editor && editor->isVisible());
    prompts->button(1);
    list.removeButton()->click();
    QVERIFY(list.actions().isEmpty());
    // Keeps the event loop running while it waits, as the editor may be deleted only after the
    // click has returned.
    QTRY_VERIFY(!editor);
}

void TestEntryLists::actionsReadBackInOrder()
{
    const FilterActions stored{FilterAction{FilterActionType::MarkRead, {QString()}},
                               FilterAction{FilterActionType::SetTo, {QStringLiteral("5")}},
                               FilterAction{FilterActionType::Delete, {QString()}}};
    FilterActionList list(stored, nullptr);
    selectRows(list.listView(), {2});
    list.moveUpButton()->click();
    // Moving row 2 up swaps it with row 1, so the stored order 0, 1, 2 reads back as 0, 2, 1, with
    // the argument "5" still on its own action.
    QCOMPARE(list.actions(), (FilterActions{stored.at(0), stored.at(2), stored.at(1)}));
    QCOMPARE(rowTexts(list.listView()).at(1), actionDescription(stored.at(2)));
}

QTEST_MAIN(TestEntryLists)
#include "tst_entrylists.moc"
