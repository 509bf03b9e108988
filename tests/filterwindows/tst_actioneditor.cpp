// The action editor: the argument field and text of every kind of action, its refusals, and
// what it reads from an action as stored.
#include "windowfixture.h"

#include "../toolkit/toolkitportfakes.h"

#include "filterwindows/filteractioneditor_p.h"
#include "filterwindows/filteractionlist_p.h"

#include "folders/groupedit.h"
#include "store/group.h"
#include "toolkit/addressedit.h"
#include "toolkit/colouredit.h"
#include "toolkit/fileedit.h"
#include "toolkit/sampleedit.h"
#include "toolkit/templateedit.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <optional>

using namespace windowfixture;
using enum FilterActionType;

namespace {

// Aliases as the address book expands them: "team" to two people, "nobody" to nothing.
class AliasHooks : public NoAddressChoices
{
public:
    // Other text comes back as it was given, so rows with plain addresses expect exactly what they
    // typed.
    QString expandAliases(const QString &addresses) override
    {
        if (addresses == QLatin1String("team"))
            return QStringLiteral("ann@example.org, bob@example.net");
        if (addresses == QLatin1String("nobody"))
            return QString();
        return addresses;
    }
};

// Clicks the real button, so the dialog's own checks run as they do for a user. The dialog must
// have a button box with an OK button, as neither pointer is tested.
void pressOk(QDialog *dialog)
{
    dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
}

} // namespace

// Drives the editor through its widgets in two ways: arguments builds it directly and catches the
// action it sends, while refusals and storedActionsOpen open it from a FilterActionList and look
// at the list afterwards.
class TestActionEditor : public QObject, private WindowTest
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        startWindowProcess();
        aliasesPort.emplace(addressChoices(), aliases);
    }
    // Qt Test runs init and cleanup around every data row, not just around each test function,
    // while initTestCase runs once.
    void init() { startWindowTest(); }
    void cleanup() { endWindowTest(); }

    void arguments_data();
    void arguments();
    void refusals_data();
    void refusals();
    void storedActionsOpen_data();
    void storedActionsOpen();
    void addressesKeptAcrossTypes();
    void newActionStartsAsJunk();

private:
    // The editor with the type chosen in its combo box, as the user does it.
    static void choose(FilterActionEditor &editor, FilterActionType type)
    {
        // Combo entries follow the enum's values, which start at 1: index 24, the last of 25,
        // stands for the type with value 25. Reordering either one alone makes the tests choose
        // the wrong type.
        editor.actionCombo()->setCurrentIndex(int(type) - 1);
        // QComboBox sends activated only when a user picks an entry, not for setCurrentIndex, so
        // it's sent by hand.
        emit editor.actionCombo()->activated(int(type) - 1);
    }

    // Declared before aliasesPort, so it's destroyed after it and outlives the port that was made
    // with it.
    AliasHooks aliases;
    // Optional because the port is made in initTestCase, after startWindowProcess, and not along
    // with the test object.
    std::optional<InstalledPort<AddressChoices>> aliasesPort;
};

void TestActionEditor::arguments_data()
{
    QTest::addColumn<FilterActionType>("type");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("argument");
    // A spin box clamps values outside its range, so this row also fails if the lowest score
    // allowed is above -1000000.
    QTest::newRow("set score to the lowest") << SetTo << "-1000000" << "Value:" << "-1000000";
    QTest::newRow("increase score") << IncreaseBy << "15" << "Value:" << "15";
    QTest::newRow("colour") << Colour << "16711680" << "Colour:" << "16711680";
    QTest::newRow("header as typed") << AddHeader << "X-Seen: yes" << "Header:" << "X-Seen: yes";
    QTest::newRow("address book header") << AddToAddressBook << "Reply-To" << "Header:" << "Reply-To";
    QTest::newRow("append to file") << AppendFile << "/tmp/log.txt" << "File:" << "/tmp/log.txt";
    QTest::newRow("extract to") << ExtractAttachments << "/tmp/parts" << "Extract To:" << "/tmp/parts";
    QTest::newRow("sound") << PlaySample << "/tmp/ding.wav" << "Sample:" << "/tmp/ding.wav";
    QTest::newRow("template") << Reply << "Thanks" << "Template:" << "Thanks";
    // The one row where the argument differs from what was typed: the action carries the expanded
    // addresses, not the alias.
    QTest::newRow("forward to an alias") << Forward << "team" << "Address:"
                                         << "ann@example.org, bob@example.net";
    QTest::newRow("bounce") << Bounce << "carol@example.com" << "Address:" << "carol@example.com";
    // Types without an argument have an empty label, and their action still carries a list of one
    // empty string, not an empty list.
    QTest::newRow("mark read") << MarkRead << "" << "" << "";
    QTest::newRow("delete") << Delete << "" << "" << "";
}

void TestActionEditor::arguments()
{
    QFETCH(FilterActionType, type);
    QFETCH(QString, typed);
    QFETCH(QString, label);
    QFETCH(QString, argument);
    FilterActionList list({}, nullptr);
    FilterActionEditor editor(nullptr, &list);
    choose(editor, type);
    QCOMPARE(editor.argumentLabel()->text(), label);
    // Each type is filled in through the widget that belongs to it, and some types share one. The
    // default is for MarkRead and Delete, which have nothing to type.
    switch (type) {
    case SetTo: case IncreaseBy: editor.scoreSpin()->setValue(typed.toInt()); break;
    case Colour: editor.colourEdit()->setColour(typed.toInt()); break;
    case AddHeader: case AddToAddressBook: editor.headerEdit()->setText(typed); break;
    case AppendFile: editor.fileEdit()->setText(typed); break;
    case ExtractAttachments: editor.dirEdit()->setText(typed); break;
    case PlaySample: editor.sampleEdit()->setText(typed); break;
    case Reply: editor.templateEdit()->setTemplateName(typed); break;
    case Forward: case Bounce: editor.addressEdit()->lineEdit()->setText(typed); break;
    default: break;
    }
    FilterAction sent;
    // Connected before OK is pressed, because the action arrives during that click.
    connect(&editor, &FilterActionEditor::actionChanged, this,
            [&sent](FilterActionListItem *, const FilterAction &action) { sent = action; });
    pressOk(&editor);
    // Compared before the action, so that a refusal shows up with its message and not just as an
    // action that never came.
    QCOMPARE(reports(), QStringList());
    QCOMPARE(sent, (FilterAction{type, {argument}}));
}

void TestActionEditor::refusals_data()
{
    // Only the AddHeader and ForwardAttachment rows have their text typed in; the others leave the
    // field as the editor opened it.
    QTest::addColumn<FilterActionType>("type");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    QTest::newRow("copy without group") << CopyTo << "" << "You have not specified a group";
    QTest::newRow("move without group") << MoveTo << "" << "You have not specified a group";
    QTest::newRow("no sound") << PlaySample << "" << "You have not specified a sound sample";
    // The same header with a blank after the colon is accepted in arguments_data.
    QTest::newRow("header without blank after colon") << AddHeader << "X-Seen:yes"
                                                      << "You have not specified a valid header";
    QTest::newRow("no file") << AppendFile << "" << "You have not specified a file name";
    QTest::newRow("no directory") << ExtractAttachments << "" << "You have not specified a directory";
    QTest::newRow("no address book header") << AddToAddressBook << ""
                                            << "You have not specified a valid header";
    QTest::newRow("no template") << Reply << "" << "You have not specified a template";
    QTest::newRow("no address") << Forward << "" << "You have not specified an e-mail address";
    // The field isn't empty here. The refusal depends on what the alias expands to, which is
    // nothing.
    QTest::newRow("alias expanding to nothing") << ForwardAttachment << "nobody"
                                                << "You have not specified an e-mail address";
}

void TestActionEditor::refusals()
{
    QFETCH(FilterActionType, type);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    FilterActionList list({}, nullptr);
    // Opened through the list's own button, so the test can see afterwards that a refused action
    // didn't reach the list.
    list.addButton()->click();
    auto *editor = list.findChild<FilterActionEditor *>();
    QVERIFY(editor);
    choose(*editor, type);
    if (type == AddHeader)
        editor->headerEdit()->setText(typed);
    if (type == ForwardAttachment)
        editor->addressEdit()->lineEdit()->setText(typed);
    pressOk(editor);
    QCOMPARE(reports(), QStringList{message});
    // A refusal leaves the dialog open for the user to correct the entry.
    QVERIFY(editor->isVisible());
    QVERIFY(list.actions().isEmpty());
    // The text stays as typed: "nobody" must not be replaced by its empty expansion.
    QCOMPARE(editor->addressEdit()->lineEdit()->text(), type == ForwardAttachment ? typed : QString());
}

void TestActionEditor::storedActionsOpen_data()
{
    QTest::addColumn<FilterActionType>("type");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("message");
    // An action with no arguments at all must still open, showing no group, and is refused only
    // when OK is pressed.
    QTest::newRow("copy written by hand without argument") << CopyTo << QStringList() << ""
                                                           << "You have not specified a group";
    // The group's id is known only at run time, so the test puts it in where the row says
    // "folder".
    QTest::newRow("move to a group") << MoveTo << QStringList{"folder"} << "Target" << "";
    // Text that isn't a number opens as 0, and OK accepts it without a message.
    QTest::newRow("score not a number") << DivideBy << QStringList{"two"} << "0" << "";
    QTest::newRow("header") << AddHeader << QStringList{"X-A: b"} << "X-A: b" << "";
    QTest::newRow("forward") << Forward << QStringList{"ann@example.org"} << "ann@example.org" << "";
}

// An action as the Filters file holds it opens in its field and goes back unchanged.
void TestActionEditor::storedActionsOpen()
{
    QFETCH(FilterActionType, type);
    QFETCH(QStringList, arguments);
    QFETCH(QString, shown);
    QFETCH(QString, message);
    Group *target = keep(new Group(QStringLiteral("Target"), GroupType::Folder));
    // Done before the list is built, since the list is given the arguments as stored: the id as
    // decimal text.
    if (arguments == QStringList{"folder"})
        arguments = {QString::number(target->id)};
    FilterActionList list({FilterAction{type, arguments}}, nullptr);
    selectRows(list.listView(), {0});
    list.editButton()->click();
    auto *editor = list.findChild<FilterActionEditor *>();
    QVERIFY(editor);
    QCOMPARE(editor->currentType(), type);
    QWidget *field = editor->argumentStack()->currentWidget();
    QString text;
    // Comparing the stack's current page with each widget also proves that the right page is up:
    // on any other page text stays empty and a row that expects text fails. The check for an empty
    // list is needed because first() may not be called on one.
    if (field == editor->groupEdit())
        text = editor->groupEdit()->groups().isEmpty() ? QString() : editor->groupEdit()->groups().first()->name(false);
    else if (field == editor->scoreSpin())
        text = QString::number(editor->scoreSpin()->value());
    else if (field == editor->headerEdit())
        text = editor->headerEdit()->text();
    else if (field == editor->addressEdit())
        text = editor->addressEdit()->lineEdit()->text();
    QCOMPARE(text, shown);
    pressOk(editor);
    QCOMPARE(reports(), message.isEmpty() ? QStringList() : QStringList{message});
    // An accepted action has exactly one argument, including the score that opened as 0. Refused
    // rows are left out, as their stored list may be empty.
    if (message.isEmpty())
        QCOMPARE(list.actions().first().arguments.size(), qsizetype(1));
}

void TestActionEditor::addressesKeptAcrossTypes()
{
    FilterActionList list({}, nullptr);
    FilterActionEditor editor(nullptr, &list);
    choose(editor, Forward);
    editor.addressEdit()->lineEdit()->setText(QStringLiteral("ann@example.org"));
    // Moves the stack to the score field in between, so the address has to survive while its own
    // field is hidden.
    choose(editor, SetTo);
    choose(editor, Bounce);
    // Forward and Bounce share one address field, which is why the text is still there after the
    // change.
    QCOMPARE(editor.argumentStack()->currentWidget(), static_cast<QWidget *>(editor.addressEdit()));
    // The alias hook returns a plain address unchanged, so the argument equals the typed text.
    QCOMPARE(editor.argument(), QStringLiteral("ann@example.org"));
}

void TestActionEditor::newActionStartsAsJunk()
{
    FilterActionList list({}, nullptr);
    FilterActionEditor editor(nullptr, &list);
    QCOMPARE(editor.currentType(), Junk);
    QCOMPARE(editor.actionCombo()->currentText(), QStringLiteral("Place message in waste basket"));
    // The count and the last entry together pin the combo's length and its end, on which the index
    // arithmetic in choose relies.
    QCOMPARE(editor.actionCombo()->count(), 25);
    QCOMPARE(editor.actionCombo()->itemText(24), QStringLiteral("Bounce to"));
    QCOMPARE(editor.argumentLabel()->text(), QString());
}

QTEST_MAIN(TestActionEditor)
#include "tst_actioneditor.moc"
