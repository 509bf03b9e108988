// The clause editor: where to look, the refusals, the flags texts and what it writes back.
#include "windowfixture.h"

#include "filterwindows/filterclauseeditor_p.h"
#include "filterwindows/filtercriterialist_p.h"
#include "filterwindows/flagedit_p.h"

#include "accounts/account.h"
#include "accounts/accountlist.h"
#include "folders/groupedit.h"
#include "store/group.h"
#include "toolkit/accountedit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>

using namespace windowfixture;

// Drives the clause editor and its flags widget through their buttons and fields, then compares
// the complaints raised and the clause written back. The refusal and preset tests open the editor
// from a FilterCriteriaList, press OK and read reports() and list.criteria(). The conjunction test
// builds the editor itself and catches its signal, and the two flags tests use a FlagEdit alone.
// Functions ending in _data feed rows to the test of the same name, and init and cleanup run
// around each row, so no row may count on state left by another.
class TestClauseEditor : public QObject, private WindowTest
{
    Q_OBJECT

private slots:
    void initTestCase() { startWindowProcess(); }
    void init() { startWindowTest(); }
    void cleanup()
    {
        endWindowTest();
        // Accounts are removed after every row, so one created by a test cannot turn up in the
        // next. accountGoneIsRefused has already made this call by then, so it must also work with
        // no accounts left.
        deleteAllAccounts();
    }

    void refusals_data();
    void refusals();
    void flagsText_data();
    void flagsText();
    void setFlags_data();
    void setFlags();
    void presetFromClause_data();
    void presetFromClause();
    void groupGoneIsRefused();
    void accountGoneIsRefused();
    void conjunctionAndOperator_data();
    void conjunctionAndOperator();
};

namespace {

// Clicks the real OK button, so the editor's own checks run as they do for a user. The click is
// synchronous: reports and list contents can be compared as soon as this returns. The dialog must
// have a button box with an OK button, as neither lookup is checked for null.
void pressOk(QDialog *dialog)
{
    dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
}

// The editor the list opens on its one row.
FilterClauseEditor *editRow(FilterCriteriaList &list, int row = 0)
{
    // The selection has to come first, because the edit button opens an editor for each selected
    // row.
    selectRows(list.listView(), {row});
    list.editButton()->click();
    // Gives null when no editor was opened.
    return list.findChild<FilterClauseEditor *>();
}

} // namespace

void TestClauseEditor::refusals_data()
{
    // The place travels as an int because the same number is the argument of placeButton().
    QTest::addColumn<int>("place");
    QTest::addColumn<QString>("header");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("message");
    using E = FilterClauseEditor;
    // The value is filled in, so the blank header name is the one ground left for refusal. Two
    // blanks count as no name.
    QTest::newRow("header name blank") << int(E::SpecificHeaderPlace) << "  " << "x"
                                       << "You have not specified a header field";
    QTest::newRow("no group") << int(E::GroupPlace) << "" << "" << "You have not specified a group to match";
    QTest::newRow("no account") << int(E::AccountPlace) << "" << ""
                                << "You have not specified an account to match";
    QTest::newRow("no identity") << int(E::IdentityPlace) << "" << ""
                                 << "You have not specified an identity to match";
    QTest::newRow("no flags") << int(E::FlagsPlace) << "" << "" << "You have not specified any flags to match";
    // A value of nothing but blanks is refused like an empty one, yet blanks in front of real text
    // are stored, as the "leading blanks kept" row of presetFromClause shows.
    QTest::newRow("body of blanks") << int(E::BodyPlace) << "" << "   " << "You have not specified a value to match";
    QTest::newRow("empty subject") << int(E::SubjectPlace) << "" << "" << "You have not specified a value to match";
    QTest::newRow("empty sender") << int(E::FromPlace) << "" << "" << "You have not specified a value to match";
    QTest::newRow("empty header") << int(E::HeaderPlace) << "" << "" << "You have not specified a value to match";
    // With a header name given, the check passes on to the value and the message changes
    // accordingly.
    QTest::newRow("specific header, no value") << int(E::SpecificHeaderPlace) << "List-ID" << " "
                                               << "You have not specified a value to match";
}

void TestClauseEditor::refusals()
{
    QFETCH(int, place);
    QFETCH(QString, header);
    QFETCH(QString, value);
    QFETCH(QString, message);
    // Starting from an empty list makes the final check simple: any clause found there must have
    // come from the refused editor.
    FilterCriteriaList list({}, nullptr);
    list.addButton()->click();
    auto *editor = list.findChild<FilterClauseEditor *>();
    QVERIFY(editor);
    editor->placeButton(place)->click();
    // Both texts are set for every place, including those that take their value from another
    // widget, such as the group or account chooser.
    editor->headerCombo()->setEditText(header);
    editor->valueEdit()->setText(value);
    pressOk(editor);
    // Comparing the whole list also proves that one press of OK raises one complaint and not
    // several.
    QCOMPARE(reports(), QStringList{message});
    // A refusal must leave the editor open, so that the entry can be corrected, and must leave the
    // list as it was.
    QVERIFY(editor->isVisible());
    QVERIFY(list.criteria().isEmpty());
}

void TestClauseEditor::flagsText_data()
{
    QTest::addColumn<QList<int>>("states");
    QTest::addColumn<QString>("text");
    // A flag box has three states: checked asks for the flag, unchecked asks for its absence, and
    // the middle state leaves it out of the match.
    const int on = Qt::Checked, off = Qt::Unchecked, any = Qt::PartiallyChecked;
    // Boxes 0 to 3 stand for the letters R, A, F and T in that order. Checked gives the capital,
    // unchecked the small letter, and the middle state gives nothing, so on, off, any, any becomes
    // "Ra".
    QTest::newRow("read, not replied") << QList<int>{on, off, any, any} << "Ra";
    QTest::newRow("all middle") << QList<int>{any, any, any, any} << "";
    QTest::newRow("flagged with attachments") << QList<int>{any, any, on, on} << "FT";
    QTest::newRow("none of them") << QList<int>{off, off, off, off} << "raft";
}

void TestClauseEditor::flagsText()
{
    QFETCH(QList<int>, states);
    QFETCH(QString, text);
    FlagEdit edit(nullptr);
    for (int i = 0; i < 4; ++i)
        edit.box(i)->setCheckState(Qt::CheckState(states.at(i)));
    QCOMPARE(edit.flags(), text);
}

void TestClauseEditor::setFlags_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("states");
    const int on = Qt::Checked, off = Qt::Unchecked, any = Qt::PartiallyChecked;
    // When a text holds both cases of one letter, the capital decides: "rR" leaves box 0 checked.
    QTest::newRow("upper case wins") << "rR" << QList<int>{on, any, any, any};
    QTest::newRow("Ra") << "Ra" << QList<int>{on, off, any, any};
    QTest::newRow("empty") << "" << QList<int>{any, any, any, any};
    // Unknown letters are skipped without disturbing the rest, so "xyT" still checks box 3.
    QTest::newRow("other letters ignored") << "xyT" << QList<int>{any, any, any, on};
}

void TestClauseEditor::setFlags()
{
    QFETCH(QString, text);
    QFETCH(QList<int>, states);
    FlagEdit edit(nullptr);
    // Box 0 starts unchecked so that setFlags() has an earlier state to clear. For the empty text
    // it must return to the middle state, not merely be left alone.
    edit.box(0)->setCheckState(Qt::Unchecked);
    edit.setFlags(text);
    for (int i = 0; i < 4; ++i)
        QCOMPARE(int(edit.box(i)->checkState()), states.at(i));
}

void TestClauseEditor::presetFromClause_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("place");
    QTest::addColumn<QString>("headerText");
    using E = FilterClauseEditor;
    // Field names are matched with their case. "subject" therefore opens as a specific header,
    // because opening it under the Subject button would write back a different name.
    QTest::newRow("subject in lower case") << "subject" << "Minutes" << int(E::SpecificHeaderPlace) << "subject";
    QTest::newRow("Subject") << "Subject" << "Minutes" << int(E::SubjectPlace) << "";
    QTest::newRow("From") << "From" << "ann" << int(E::FromPlace) << "";
    QTest::newRow("Body") << "Body" << "word" << int(E::BodyPlace) << "";
    QTest::newRow("Header") << "Header" << "x-spam" << int(E::HeaderPlace) << "";
    QTest::newRow("leading blanks kept") << "Body" << "  two blanks" << int(E::BodyPlace) << "";
    // The blanks around the name belong to the stored clause and must survive, although a name
    // made up of blanks alone is refused.
    QTest::newRow("header name with blanks") << " List-ID " << "dev" << int(E::SpecificHeaderPlace) << " List-ID ";
    // This field name selects the flags place, and its value goes through the flag boxes: "Rf"
    // checks box 0, unchecks box 2 and reads back as "Rf".
    QTest::newRow("flags") << "X-Orvane-Flags" << "Rf" << int(E::FlagsPlace) << "";
}

// A clause opens as stored and, with nothing changed, is written back exactly.
void TestClauseEditor::presetFromClause()
{
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(int, place);
    QFETCH(QString, headerText);
    // Operator 2 is stored so that the round trip would show an editor that falls back to the
    // first operator.
    const FilterClause stored{FilterConj::And, field, 2, value};
    FilterCriteriaList list({stored}, nullptr);
    FilterClauseEditor *editor = editRow(list);
    QVERIFY(editor);
    QVERIFY(editor->placeButton(place)->isChecked());
    // The header name can be edited only for the specific header place; the other places have a
    // fixed field.
    QCOMPARE(editor->headerCombo()->isEnabled(), place == FilterClauseEditor::SpecificHeaderPlace);
    if (place == FilterClauseEditor::SpecificHeaderPlace)
        QCOMPARE(editor->headerCombo()->currentText(), headerText);
    // Comparing two truth values covers both directions: the flag boxes are shown for the flags
    // place and for no other row.
    QCOMPARE(editor->valueStack()->currentWidget() == editor->flagEdit(),
             place == FilterClauseEditor::FlagsPlace);
    pressOk(editor);
    QCOMPARE(reports(), QStringList());
    QCOMPARE(list.criteria(), FilterClauseList{stored});
}

void TestClauseEditor::groupGoneIsRefused()
{
    Group *folder = keep(new Group(QStringLiteral("Gone soon"), GroupType::Folder));
    // The clause refers to the group by its id as decimal text, so the id has to be read before
    // the group is deleted.
    const FilterClause stored{FilterConj::And, QStringLiteral("Group"), 3, QString::number(folder->id)};
    FilterCriteriaList list({stored}, nullptr);
    // The group goes after the list is filled but before the editor opens. The editor still
    // recognises the place from the field name, but finds no group for the id.
    delete folder;
    FilterClauseEditor *editor = editRow(list);
    QVERIFY(editor->placeButton(FilterClauseEditor::GroupPlace)->isChecked());
    QVERIFY(editor->groupEdit()->groups().isEmpty());
    pressOk(editor);
    QCOMPARE(reports(), QStringList{"You have not specified a group to match"});
}

// The account chooser keeps a plain pointer; an account removed meanwhile counts as none.
void TestClauseEditor::accountGoneIsRefused()
{
    auto *account = new Account(QStringLiteral("Work"), AccountType::POP3, QStringLiteral("127.0.0.1"),
                                110, QString(), QString(), 0, 0, 0, 0, 0, 0, 0, 0, 0, QString(),
                                QString(), 0, 0, 0, 0);
    const FilterClause stored{FilterConj::And, QStringLiteral("Account"), 3, QString::number(account->id())};
    FilterCriteriaList list({stored}, nullptr);
    FilterClauseEditor *editor = editRow(list);
    QVERIFY(editor->placeButton(FilterClauseEditor::AccountPlace)->isChecked());
    QCOMPARE(editor->accountEdit()->account(), account);
    // The first pass, with the account still there, shows that the clause is accepted unchanged,
    // so the later refusal can only come from the removal.
    pressOk(editor);
    QCOMPARE(list.criteria(), FilterClauseList{stored});

    editor = editRow(list);
    // Here the account goes while the editor is open, unlike the group above. The chooser must
    // notice this by itself when OK is pressed.
    deleteAllAccounts();
    pressOk(editor);
    // One entry in all also confirms that the first press of OK reported nothing.
    QCOMPARE(reports(), QStringList{"You have not specified an account to match"});
}

void TestClauseEditor::conjunctionAndOperator_data()
{
    QTest::addColumn<bool>("first");
    QTest::addColumn<bool>("chooseOr");
    QTest::addColumn<int>("conjunction");
    QTest::newRow("later clause, Or") << false << true << int(FilterConj::Or);
    QTest::newRow("later clause, And") << false << false << int(FilterConj::And);
    // Or is asked for in this row, but a first clause has no button to choose it with, so And is
    // stored.
    QTest::newRow("first clause is always And") << true << true << int(FilterConj::And);
}

// The operator is stored as chosen, also for the flags place, where matching reads only some.
void TestClauseEditor::conjunctionAndOperator()
{
    QFETCH(bool, first);
    QFETCH(bool, chooseOr);
    QFETCH(int, conjunction);
    FilterCriteriaList list({}, nullptr);
    // Declared after the list it refers to, so that it is destroyed before it.
    FilterClauseEditor editor(nullptr, &list, first);
    // For a first clause andButton() is null, which is why the click below is guarded.
    QCOMPARE(editor.andButton() != nullptr, !first);
    if (!first)
        (chooseOr ? editor.orButton() : editor.andButton())->click();
    editor.placeButton(FilterClauseEditor::FlagsPlace)->click();
    QCOMPARE(editor.valueStack()->currentWidget(), static_cast<QWidget *>(editor.flagEdit()));
    editor.flagEdit()->box(2)->setCheckState(Qt::Checked);
    // Operators are numbered from 1 and the combo from 0, so index 8 is stored as operator 9.
    editor.operatorCombo()->setCurrentIndex(8);
    FilterClause sent;
    // Must be connected before OK is pressed, because the signal is sent during the click.
    connect(&editor, &FilterClauseEditor::clauseChanged, this,
            [&sent](FilterClauseListItem *, const FilterClause &clause) { sent = clause; });
    pressOk(&editor);
    // The extra parentheses keep the commas inside the braces from being read as macro arguments.
    QCOMPARE(sent, (FilterClause{conjunction, QStringLiteral("X-Orvane-Flags"), 9, QStringLiteral("F")}));
}

// Supplies main() with a QApplication, which widgets need. The moc file is included after it
// because the class with Q_OBJECT is declared in this source file.
QTEST_MAIN(TestClauseEditor)
#include "tst_clauseeditor.moc"
