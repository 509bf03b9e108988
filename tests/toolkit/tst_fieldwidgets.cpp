/*
 * Drives the form fields for colours, fonts, files, identities, accounts, templates, addresses and
 * dates, and the deadline dialog, without real records or a user. Fields get their data through
 * ports, which HooksDouble answers, and their menus and dialogs are answered from the script
 * queued in ScriptedPrompts. init() makes both anew for each data row, and cleanup() checks that
 * no scripted answer is left over. Many tests watch the change signal with a QSignalSpy, because a
 * choice by the user is announced while several setters must stay silent.
 */
#include "installedport.h"
#include "scriptedprompts.h"
#include "testenvironment.h"
#include "toolkit/accountedit.h"
#include "toolkit/addressedit.h"
#include "toolkit/changebutton_p.h"
#include "toolkit/colouredit.h"
#include "toolkit/dateedit.h"
#include "toolkit/deadlinedialog.h"
#include "toolkit/fieldports.h"
#include "toolkit/fileedit.h"
#include "toolkit/fontedit.h"
#include "toolkit/identityedit.h"
#include "toolkit/sampleedit.h"
#include "toolkit/settings/config.h"
#include "toolkit/templateedit.h"
#include "toolkit/util/clock.h"

#include <QAction>
#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QAccessible>
#include <QTest>
#include <QTimer>
#include <memory>

namespace {

// Stand-ins for the identities and accounts of the higher subsystems; the fields only pass
// the pointers around.
struct FakeRecord
{
    QString text;
};

// The result is a FakeRecord under another type and must not be used as an Identity. It is valid
// to pass around, compare and cast back, which is what HooksDouble does when a field returns it.
Identity *asIdentity(FakeRecord *record) { return reinterpret_cast<Identity *>(record); }
Account *asAccount(FakeRecord *record) { return reinterpret_cast<Account *>(record); }

// Records what the address field passed when it asked for a picker, and lets a test emit
// selectionChanged as if the user had chosen addresses.
class PickerWindow : public QWidget
{
    Q_OBJECT
public:
    QString title, initial;
    bool bare = false;
signals:
    // The address field has to connect to this signal although it gets the picker as a plain
    // QWidget.
    void selectionChanged(const QString &selection);
};

// Every field port answered at once, installed for the life of the object.
class HooksDouble : public IdentityChoices,
                    public TemplateChoices,
                    public AccountChoices,
                    public AddressChoices,
                    public DateChoices
{
public:
    FakeRecord alice{"Alice <alice@example.org>"};
    FakeRecord bob{"Bob <bob@example.org>"};
    FakeRecord work{"Work"};
    FakeRecord home{"Home"};
    QStringList templates;
    // The answer pickDate() will give; a null date means that the picker was closed without a
    // choice.
    QDate pickedDate;
    // What the field passed as the first date to show, kept for the test to compare.
    QDate pickerInitial;
    PickerWindow *picker = nullptr;

    // Bob comes first here, while identityEdit() expects Alice first, so the sorting has to happen
    // in the widget.
    QStringList identityFromTexts() override { return {bob.text, alice.text}; }
    // An exact comparison of the whole text; null tells the field that what was typed belongs to
    // no identity.
    Identity *identityByFrom(const QString &from) override
    {
        if (from == alice.text)
            return asIdentity(&alice);
        if (from == bob.text)
            return asIdentity(&bob);
        return nullptr;
    }
    QString identityFromHeader(const Identity *identity) override
    {
        return reinterpret_cast<const FakeRecord *>(identity)->text;
    }
    // A real template carries its name as the action's data. The entry shown for an empty list
    // carries none, which is how a field can tell that choosing it selects nothing.
    QMenu *templatesMenu(QWidget *parent) override
    {
        auto *menu = new QMenu(parent);
        if (templates.isEmpty())
            menu->addAction("No templates defined");
        for (const QString &name : templates)
            menu->addAction(name)->setData(name);
        return menu;
    }
    // The data are the ids that findAccount() knows. "None" has no data, and the id 0 that such an
    // empty value converts to finds no account. The account type is ignored, so the menu is the
    // same for each type.
    QMenu *accountMenu(QWidget *parent, AccountType, bool allowNone) override
    {
        auto *menu = new QMenu(parent);
        if (allowNone)
            menu->addAction("None");
        menu->addAction("Work")->setData(1);
        menu->addAction("Home")->setData(2);
        return menu;
    }
    Account *findAccount(int id) override
    {
        return id == 1 ? asAccount(&work) : id == 2 ? asAccount(&home) : nullptr;
    }
    QPixmap accountPixmap(const Account *) override { return {}; }
    QString accountName(const Account *account) override
    {
        return reinterpret_cast<const FakeRecord *>(account)->text;
    }
    // The expansion does not contain "team", so expanding a text a second time leaves it as it is.
    QString expandAliases(const QString &addresses) override
    {
        QString result = addresses;
        return result.replace("team", "ann@example.org, ben@example.org");
    }
    QWidget *createAddressPicker(QWidget *parent, const QString &title, const QString &initial,
                                 bool bare) override
    {
        picker = new PickerWindow;
        // Qt::Window keeps the picker a window of its own although it gets a parent. setParent()
        // does not show it, so the field has to do that.
        picker->setParent(parent, Qt::Window);
        picker->title = title;
        picker->initial = initial;
        picker->bare = bare;
        return picker;
    }
    QDate pickDate(QWidget *, const QPoint &, const QDate &initial) override
    {
        pickerInitial = initial;
        return pickedDate;
    }

private:
    // These members come after the records and answers above, so they are constructed last and
    // destroyed first: while a port leads here, the data it hands out exists.
    InstalledPort<IdentityChoices> identitiesPort{identityChoices(), *this};
    InstalledPort<TemplateChoices> templatesPort{templateChoices(), *this};
    InstalledPort<AccountChoices> accountsPort{accountChoices(), *this};
    InstalledPort<AddressChoices> addressesPort{addressChoices(), *this};
    InstalledPort<DateChoices> datesPort{dateChoices(), *this};
};

// Sends the event straight to the widget, so the test needs neither a visible window nor real
// keyboard focus. sendEvent() returns after the event is handled, so the effect can be checked at
// once.
void loseFocus(QWidget *widget)
{
    QFocusEvent event(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(widget, &event);
}

} // namespace

// Identity and Account are not defined here, and the declaration lets pointers to them be used as
// Qt meta types all the same. QSignalSpy needs that to record signals carrying them.
Q_DECLARE_OPAQUE_POINTER(Identity *)
Q_DECLARE_OPAQUE_POINTER(Account *)

class TestFieldWidgets : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void changeButton_data();
    void changeButton();
    void colourRoundTrip_data();
    void colourRoundTrip();
    void colourChosenByUserEmits();
    void fontEdit();
    void sampleEdit();
    void fileEditRemembersDirectory();
    void dirEdit();
    void identityEdit_data();
    void identityEdit();
    void identitySettersEmitNothing();
    void accountEdit_data();
    void accountEdit();
    void templateEdit_data();
    void templateEdit();
    void addressFocusOut_data();
    void addressFocusOut();
    void addressPicker();
    void addressConnectTextChanged();
    void dateEditNoDate();
    void dateEditPicker_data();
    void dateEditPicker();
    void timeEditDropsSeconds();
    void dateTimeEditEmitsOnce();
    void deadlineButtons_data();
    void deadlineButtons();
    void deadlineCancelGivesNull();

private:
    // Created in initTestCase() and kept for the whole run, unlike the two doubles below, which
    // init() replaces for each row.
    std::unique_ptr<TestEnvironment> environment;
    HooksDouble *hooks = nullptr;
    ScriptedPrompts *prompts = nullptr;
};

// Runs once before the other tests. The environment comes first, so that the settings are reset
// within it, and the pointer types are registered before a spy uses them. The fixed moment is noon
// in UTC, so the local date is 10 March in zones up to nearly 12 hours away on either side.
void TestFieldWidgets::initTestCase()
{
    environment.reset(new TestEnvironment);
    qRegisterMetaType<Identity *>();
    qRegisterMetaType<Account *>();
    Config::resetToDefaults();
    // A fixed "now" (2026-03-10 12:00 UTC) for the fields that show today.
    setClockForTesting([] { return qint64(1773144000); });
}

void TestFieldWidgets::init()
{
    hooks = new HooksDouble;
    prompts = new ScriptedPrompts;
}

void TestFieldWidgets::cleanup()
{
    // An answer still waiting means that a field did not open a menu or dialog the test had
    // counted on.
    QCOMPARE(prompts->pending(), 0);
    delete prompts;
    delete hooks;
}

void TestFieldWidgets::changeButton_data()
{
    QTest::addColumn<bool>("compact");
    QTest::addColumn<QString>("text");
    QTest::newRow("compact") << true << "...";
    QTest::newRow("normal") << false << "Change...";
}

void TestFieldWidgets::changeButton()
{
    QFETCH(bool, compact);
    QFETCH(QString, text);
    ChangeButton button(compact, nullptr);
    QCOMPARE(button.text(), text);
    // Equal minimum and maximum sizes mean a fixed size, so a layout cannot stretch the button.
    QCOMPARE(button.minimumSize(), button.maximumSize());
    if (compact) {
        // The compact button is a square as wide as its dots plus 12: dots 9 pixels wide would
        // give 21 by 21.
        const int side = button.fontMetrics().horizontalAdvance("...") + 12;
        QCOMPARE(button.size(), QSize(side, side));
    }
    // A screen reader says a word, not three dots.
    QCOMPARE(QAccessible::queryAccessibleInterface(&button)->text(QAccessible::Name),
             QStringLiteral("Change..."));
}

void TestFieldWidgets::colourRoundTrip_data()
{
    QTest::addColumn<int>("rgb");
    QTest::newRow("black") << 0x000000;
    QTest::newRow("white") << 0xFFFFFF;
    QTest::newRow("quote colour") << 0xFF8000;
    // Three different components, each with a leading zero, show up swapped channels or lost
    // digits.
    QTest::newRow("odd") << 0x0A0B0C;
}

void TestFieldWidgets::colourRoundTrip()
{
    QFETCH(int, rgb);
    // Starts with a colour that is in none of the rows, so a setter that does nothing would be
    // noticed.
    ColourEdit edit(0x123456, nullptr);
    QCOMPARE(edit.colour(), 0x123456);
    // The signal is overloaded; the empty qOverload<> selects the form without arguments.
    QSignalSpy changed(&edit, qOverload<>(&ColourEdit::colourChanged));
    edit.setColour(rgb);
    QCOMPARE(edit.colour(), rgb);
    QCOMPARE(changed.count(), 0);
    // Without a given colour the field starts at 0, which is black.
    QCOMPARE(ColourEdit(nullptr).colour(), 0);
}

void TestFieldWidgets::colourChosenByUserEmits()
{
    ColourEdit edit(0xFFFFFF, nullptr);
    QSignalSpy changed(&edit, qOverload<>(&ColourEdit::colourChanged));
    // The answer must be queued before the click, because the menu is opened and answered while
    // the click is handled.
    prompts->menu("Red");
    QTest::mouseClick(&edit, Qt::LeftButton);
    QCOMPARE(edit.colour(), 0xFF0000);
    QCOMPARE(edit.colourName(), QStringLiteral("Red"));
    QVERIFY(prompts->last().menuTexts.contains("More..."));
    // "More..." leads on to the colour dialog, so two answers are needed, in the order in which
    // the prompts appear.
    prompts->menu("More...");
    prompts->colour(QColor(1, 2, 3));
    QTest::mouseClick(&edit, Qt::LeftButton);
    // Red is the highest byte: the components 1, 2 and 3 give 0x010203.
    QCOMPARE(edit.colour(), 0x010203);
    prompts->menu("More...");
    prompts->cancel(PromptKind::Colour);
    QTest::mouseClick(&edit, Qt::LeftButton);
    QCOMPARE(edit.colour(), 0x010203);
    // Two changes, Red and the colour from the dialog; the cancelled dialog adds none.
    QCOMPARE(changed.count(), 2);
}

void TestFieldWidgets::fontEdit()
{
    FontEdit edit(nullptr);
    QSignalSpy changed(&edit, &FontEdit::fontChanged);
    edit.setSelectedFont(QFont("Courier New", 8));
    QCOMPARE(edit.lineEdit()->text(), QStringLiteral("Courier New 8"));
    QVERIFY(edit.lineEdit()->isReadOnly());
    // Setting the font from code updates the text shown but is not announced.
    QCOMPARE(changed.count(), 0);

    prompts->cancel(PromptKind::Font);
    edit.slotChangeClicked();
    QCOMPARE(edit.selectedFont().family(), QStringLiteral("Courier New"));
    // The dialog was given the current font to start from, and cancelling it left that font
    // selected.
    QCOMPARE(prompts->last().font.pointSize(), 8);
    QCOMPARE(prompts->last().parent, static_cast<QWidget *>(&edit));

    prompts->font(QFont("Helvetica", 10));
    edit.slotChangeClicked();
    QCOMPARE(edit.selectedFont().pointSize(), 10);
    QCOMPARE(edit.lineEdit()->text(), QStringLiteral("Helvetica 10"));
    // The line shows the name in the chosen font itself, not just as text.
    QCOMPARE(edit.lineEdit()->font().pointSize(), 10);
    QCOMPARE(changed.count(), 1);
}

void TestFieldWidgets::sampleEdit()
{
    // The directory used when the field is empty. Neither init() nor cleanup() resets Config, so
    // the value stays for the tests that follow.
    Config::setString(ConfigKey::DefaultDirectory, "/srv/sounds");
    SampleEdit edit("/a/ding.wav", nullptr);
    QSignalSpy changed(&edit, &SampleEdit::sampleChanged);
    QVERIFY(edit.lineEdit()->isReadOnly());

    prompts->cancel(PromptKind::OpenFile);
    edit.slotChangeClicked();
    QCOMPARE(edit.text(), QStringLiteral("/a/ding.wav"));
    // While a file is set, the dialog starts at that file.
    QCOMPARE(prompts->last().startPath, QStringLiteral("/a/ding.wav"));
    QCOMPARE(prompts->last().filter, QStringLiteral("Sound files (*.wav)"));
    QCOMPARE(prompts->last().caption, QStringLiteral("Select Sound File"));

    edit.slotClearClicked();
    QCOMPARE(edit.text(), QString());
    // Neither the cancelled dialog nor clearing the field is announced; the count rises with the
    // file chosen below.
    QCOMPARE(changed.count(), 0);

    prompts->file(PromptKind::OpenFile, "/b/bell.wav");
    edit.slotChangeClicked();
    // The field was cleared above, so the dialog falls back to the configured directory.
    QCOMPARE(prompts->last().startPath, QStringLiteral("/srv/sounds"));
    QCOMPARE(edit.text(), QStringLiteral("/b/bell.wav"));
    QCOMPARE(changed.count(), 1);
}

void TestFieldWidgets::fileEditRemembersDirectory()
{
    FileEdit edit("/start", "Programs (*.exe)", QString(), nullptr);
    QVERIFY(!edit.lineEdit()->isReadOnly());
    prompts->file(PromptKind::OpenFile, "/chosen/dir/tool.exe");
    edit.slotChangeClicked();
    // The field starts out empty, so the start directory from the constructor is used.
    QCOMPARE(prompts->last().startPath, QStringLiteral("/start"));
    QCOMPARE(prompts->last().filter, QStringLiteral("Programs (*.exe)"));
    QCOMPARE(prompts->last().caption, QStringLiteral("Select File"));
    QCOMPARE(edit.text(), QStringLiteral("/chosen/dir/tool.exe"));

    edit.setText(QString());
    prompts->cancel(PromptKind::OpenFile);
    edit.slotChangeClicked();
    // The directory of the chosen file has replaced /start and outlasts clearing the text, so the
    // next dialog opens where the last one ended.
    QCOMPARE(prompts->last().startPath, QStringLiteral("/chosen/dir"));
    QCOMPARE(edit.text(), QString());

    FileEdit readOnly("/", "", "x", true, nullptr);
    QVERIFY(readOnly.lineEdit()->isReadOnly());
}

void TestFieldWidgets::dirEdit()
{
    DirEdit edit("/start", "/current/dir", nullptr);
    prompts->file(PromptKind::Directory, "/other/place");
    edit.slotChangeClicked();
    // A directory already in the field takes precedence over the start directory /start.
    QCOMPARE(prompts->last().startPath, QStringLiteral("/current/dir"));
    QCOMPARE(prompts->last().caption, QStringLiteral("Select Directory"));
    QVERIFY(prompts->last().fileOptions.testFlag(QFileDialog::ShowDirsOnly));
    // Symbolic links are to be resolved, so the option that prevents it must not be set.
    QVERIFY(!prompts->last().fileOptions.testFlag(QFileDialog::DontResolveSymlinks));
    QCOMPARE(edit.text(), QStringLiteral("/other/place"));
    // The parent of the chosen directory is remembered, not the directory itself: /other/place
    // gives /other.
    QCOMPARE(edit.startDirectory(), QStringLiteral("/other"));
    // The button press goes through the override.
    prompts->cancel(PromptKind::Directory);
    // The calls above went to the slot directly. A real click shows that the button also asks for
    // a directory and not for a file, as the last prompt's kind proves.
    QTest::mouseClick(edit.findChild<QPushButton *>(), Qt::LeftButton);
    QCOMPARE(prompts->last().kind, PromptKind::Directory);
}

void TestFieldWidgets::identityEdit_data()
{
    QTest::addColumn<bool>("allowNone");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("emitted");
    QTest::addColumn<bool>("chosenIsNull");
    // Typed text that matches no identity is undone: the field goes back to Bob, and nothing is
    // announced.
    QTest::newRow("no match, none not allowed") << false << "Carol" << "Bob <bob@example.org>" << 0 << false;
    // Where no identity is allowed, unknown text means "None", which is a change from Bob and so
    // is announced.
    QTest::newRow("no match, none allowed") << true << "Carol" << "None" << 1 << true;
    QTest::newRow("match") << false << "Alice <alice@example.org>" << "Alice <alice@example.org>" << 1 << false;
}

void TestFieldWidgets::identityEdit()
{
    QFETCH(bool, allowNone);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(int, emitted);
    QFETCH(bool, chosenIsNull);
    IdentityEdit edit(allowNone, nullptr);
    QStringList items;
    for (int i = 0; i < edit.count(); ++i)
        items << edit.itemText(i);
    QStringList expected{"Alice <alice@example.org>", "Bob <bob@example.org>"};
    if (allowNone)
        expected.prepend("None");
    QCOMPARE(items, expected);

    // Set before the spy exists, so the spy counts what the typed text causes and nothing else.
    edit.setIdentity(asIdentity(&hooks->bob));
    QSignalSpy changed(&edit, &IdentityEdit::identityChanged);
    edit.setEditText(typed);
    // Typed text is judged when the field loses focus, so this call completes the input.
    loseFocus(&edit);
    QCOMPARE(edit.currentText(), shown);
    QCOMPARE(changed.count(), emitted);
    QCOMPARE(edit.identity() == nullptr, chosenIsNull);
    // The typed text must not have become a new entry in the list, as an editable combo box could
    // add it.
    QCOMPARE(edit.count(), expected.size());
}

void TestFieldWidgets::identitySettersEmitNothing()
{
    IdentityEdit edit(false, nullptr);
    // With "None" not allowed and no identity set, the field is empty and does not pick the first
    // entry by itself.
    QCOMPARE(edit.currentText(), QString());
    QSignalSpy changed(&edit, &IdentityEdit::identityChanged);
    edit.setIdentity(asIdentity(&hooks->alice));
    QCOMPARE(edit.currentText(), hooks->alice.text);
    QCOMPARE(changed.count(), 0);
}

void TestFieldWidgets::accountEdit_data()
{
    QTest::addColumn<bool>("allowNone");
    QTest::addColumn<QString>("choice");   // empty: Escape
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("emitted");
    QTest::newRow("escape keeps") << false << "" << "Work" << 0;
    QTest::newRow("choose home") << false << "Home" << "Home" << 1;
    QTest::newRow("choose none") << true << "None" << "None" << 1;
}

void TestFieldWidgets::accountEdit()
{
    QFETCH(bool, allowNone);
    QFETCH(QString, choice);
    QFETCH(QString, shown);
    QFETCH(int, emitted);
    AccountEdit edit(AccountType::News, allowNone, nullptr);
    // "None" is shown for a missing account even when the menu does not offer it as a choice.
    QCOMPARE(edit.lineEdit()->text(), QStringLiteral("None"));
    edit.setAccount(asAccount(&hooks->work));
    QCOMPARE(edit.lineEdit()->text(), QStringLiteral("Work"));
    QSignalSpy changed(&edit, &AccountEdit::accountChanged);
    // An empty text stands for closing the menu without a choice; the account must then stay as it
    // was.
    prompts->menu(choice);
    edit.slotButtonPressed();
    QCOMPARE(prompts->last().menuTexts.contains("None"), allowNone);
    QCOMPARE(edit.lineEdit()->text(), shown);
    QCOMPARE(changed.count(), emitted);
    if (choice == "None")
        QCOMPARE(edit.account(), static_cast<Account *>(nullptr));
}

void TestFieldWidgets::templateEdit_data()
{
    QTest::addColumn<QStringList>("templates");
    QTest::addColumn<QString>("choice");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("emitted");
    // Choosing the placeholder entry must leave the field as it was, although an action was
    // triggered.
    QTest::newRow("no templates") << QStringList{} << "No templates defined" << "None" << 0;
    QTest::newRow("closed") << QStringList{"Reply"} << "" << "None" << 0;
    QTest::newRow("chosen") << QStringList{"Reply", "Forward"} << "Forward" << "Forward" << 1;
}

void TestFieldWidgets::templateEdit()
{
    QFETCH(QStringList, templates);
    QFETCH(QString, choice);
    QFETCH(QString, shown);
    QFETCH(int, emitted);
    // The menu is built when the button is pressed, so the names have to be in place before that.
    hooks->templates = templates;
    TemplateEdit edit(nullptr);
    QSignalSpy changed(&edit, &TemplateEdit::templateChanged);
    prompts->menu(choice);
    edit.slotButtonPressed();
    QCOMPARE(edit.lineEdit()->text(), shown);
    QCOMPARE(changed.count(), emitted);
    // The field shows "None" when no template is set, but templateName() gives an empty text, so
    // callers do not have to know the label.
    QCOMPARE(edit.templateName(), emitted ? choice : QString());
    if (emitted)
        QCOMPARE(changed.first().first().toString(), choice);
    edit.setTemplateName(QString());
    QCOMPARE(edit.lineEdit()->text(), QStringLiteral("None"));
    // Setting the name from code changes the text without a signal, so the count is the one from
    // the menu.
    QCOMPARE(changed.count(), emitted);
}

void TestFieldWidgets::addressFocusOut_data()
{
    QTest::addColumn<bool>("expandOnFocusOut");
    QTest::addColumn<QString>("shown");
    const QString expansion = "ann@example.org, ben@example.org";
    QTest::newRow("expanding") << true << expansion;
    // The text stays "team" in this row, yet the signal carries the expansion, as the test below
    // expects for both rows.
    QTest::newRow("not expanding") << false << "team";
}

void TestFieldWidgets::addressFocusOut()
{
    QFETCH(bool, expandOnFocusOut);
    QFETCH(QString, shown);
    AddressEdit edit(expandOnFocusOut, false, false, "To", QString(), nullptr);
    QSignalSpy changed(&edit, &AddressEdit::addressesChanged);
    edit.lineEdit()->setText("team");
    loseFocus(edit.lineEdit());
    QCOMPARE(edit.lineEdit()->text(), shown);
    // One signal for the loss of focus; setText() alone has added none.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.first().first().toString(), QStringLiteral("ann@example.org, ben@example.org"));

    // With false the expansion is returned, but the text in the field stays and nothing is
    // announced.
    QCOMPARE(edit.addresses(false), QStringLiteral("ann@example.org, ben@example.org"));
    QCOMPARE(edit.lineEdit()->text(), shown);
    QCOMPARE(changed.count(), 1);
    // With true the expansion is also written to the field and announced, even in the row where
    // the field already shows it.
    edit.addresses(true);
    QCOMPARE(edit.lineEdit()->text(), QStringLiteral("ann@example.org, ben@example.org"));
    QCOMPARE(changed.count(), 2);
}

void TestFieldWidgets::addressPicker()
{
    AddressEdit edit(true, true, true, "Cc", "team", nullptr);
    QSignalSpy changed(&edit, &AddressEdit::addressesChanged);
    edit.slotSelectAddresses();
    QVERIFY(hooks->picker);
    QCOMPARE(hooks->picker->title, QStringLiteral("Cc"));
    // The picker gets the expanded addresses, while the field still shows the alias.
    QCOMPARE(hooks->picker->initial, QStringLiteral("ann@example.org, ben@example.org"));
    QVERIFY(hooks->picker->bare);
    QVERIFY(hooks->picker->isVisible());
    QCOMPARE(edit.lineEdit()->text(), QStringLiteral("team"));
    // Plays the part of the user. The new selection replaces the whole text and is announced once.
    emit hooks->picker->selectionChanged("x@example.org");
    QCOMPARE(edit.lineEdit()->text(), QStringLiteral("x@example.org"));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(edit.changeButton()->text(), QStringLiteral("..."));
    // The double does not own the picker. Deleting it while the field still exists is allowed,
    // because a QObject removes itself from its parent.
    delete hooks->picker;
}

void TestFieldWidgets::addressConnectTextChanged()
{
    AddressEdit edit("To", QString(), nullptr);
    QSignalSpy changed(&edit, &AddressEdit::addressesChanged);
    edit.lineEdit()->setText("a");
    QCOMPARE(changed.count(), 0);
    // Until this call a change of the text is not announced; from here on the signal comes while
    // the text changes, without waiting for the loss of focus.
    edit.connectTextChanged();
    edit.lineEdit()->setText("ab");
    QCOMPARE(changed.count(), 1);
}

void TestFieldWidgets::dateEditNoDate()
{
    DateEdit edit(QDate(2020, 5, 1), nullptr);
    QCOMPARE(edit.date(), QDate(2020, 5, 1));
    QVERIFY(edit.dateWidget()->isEnabled());
    edit.setDate(QDate());
    QVERIFY(edit.date().isNull());
    // A Qt date widget cannot hold a null date. The field shows today from the fixed clock instead
    // and disables the widget, while date() still tells that no date is set.
    QCOMPARE(edit.dateWidget()->date(), QDate(2026, 3, 10));
    QVERIFY(!edit.dateWidget()->isEnabled());
    edit.setDate(QDate(2021, 1, 2));
    QVERIFY(edit.dateWidget()->isEnabled());
    QCOMPARE(edit.date(), QDate(2021, 1, 2));
}

void TestFieldWidgets::dateEditPicker_data()
{
    QTest::addColumn<QDate>("start");
    QTest::addColumn<QDate>("picked");
    QTest::addColumn<QDate>("pickerInitial");
    QTest::addColumn<QDate>("result");
    QTest::addColumn<int>("lostFocus");
    QTest::newRow("picked") << QDate(2020, 5, 1) << QDate(2020, 6, 1) << QDate(2020, 5, 1) << QDate(2020, 6, 1) << 1;
    QTest::newRow("closed") << QDate(2020, 5, 1) << QDate() << QDate(2020, 5, 1) << QDate(2020, 5, 1) << 0;
    // Without a date the picker opens at today, 10 March 2026 by the fixed clock, but that day is
    // not taken over unless it is picked.
    QTest::newRow("no date starts today") << QDate() << QDate(2026, 4, 1) << QDate(2026, 3, 10) << QDate(2026, 4, 1) << 1;
    QTest::newRow("no date, closed") << QDate() << QDate() << QDate(2026, 3, 10) << QDate() << 0;
}

void TestFieldWidgets::dateEditPicker()
{
    QFETCH(QDate, start);
    QFETCH(QDate, picked);
    QFETCH(QDate, pickerInitial);
    QFETCH(QDate, result);
    QFETCH(int, lostFocus);
    DateEdit edit(start, nullptr);
    QSignalSpy lost(&edit, &DateEdit::lostFocus);
    hooks->pickedDate = picked;
    edit.slotButtonPressed();
    QCOMPARE(hooks->pickerInitial, pickerInitial);
    QCOMPARE(edit.date(), result);
    // Picking a date counts as finishing the input and emits lostFocus; closing the picker does
    // not.
    QCOMPARE(lost.count(), lostFocus);
}

void TestFieldWidgets::timeEditDropsSeconds()
{
    TimeEdit edit(QTime(9, 30, 45), nullptr);
    // The seconds are cut off and not rounded: 9:30:45 becomes 9:30.
    QCOMPARE(edit.time(), QTime(9, 30));
    QCOMPARE(edit.timeWidget()->displayFormat(), QStringLiteral("hh:mm"));
    QSignalSpy lost(&edit, &TimeEdit::lostFocus);
    // The event goes to the inner widget, and the field has to pass it on as its own signal.
    loseFocus(edit.timeWidget());
    QCOMPARE(lost.count(), 1);
}

void TestFieldWidgets::dateTimeEditEmitsOnce()
{
    DateTimeEdit edit(QDateTime(QDate(2020, 1, 1), QTime(8, 0)), nullptr);
    QSignalSpy changed(&edit, &DateTimeEdit::valueChanged);
    const QDateTime value(QDate(2022, 2, 3), QTime(4, 5));
    edit.setDateTime(value);
    // Date and time both change here, yet listeners must get one signal with the complete value,
    // not one for each part.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.first().first().toDateTime(), value);
    QCOMPARE(edit.dateTime(), value);

    // A time without a date is accepted, and the missing date must come back as null, not as
    // today.
    edit.setDateTime(QDateTime(QDate(), QTime(1, 2)));
    QVERIFY(edit.dateTime().date().isNull());
    edit.setTimeEnabled(false);
    QVERIFY(!edit.timePart()->isEnabled());
    // A change by the user reaches valueChanged through the part.
    changed.clear();
    edit.timePart()->timeWidget()->setTime(QTime(3, 3));
    QCOMPARE(changed.count(), 1);
}

void TestFieldWidgets::deadlineButtons_data()
{
    QTest::addColumn<QDate>("start");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QDate>("result");
    // There is no 31 February, so adding a month stops at the last day of the shorter month.
    QTest::newRow("month from 31 January") << QDate(2026, 1, 31) << "Add &Month" << QDate(2026, 2, 28);
    QTest::newRow("month in a leap year") << QDate(2024, 1, 31) << "Add &Month" << QDate(2024, 2, 29);
    QTest::newRow("day over year end") << QDate(2025, 12, 31) << "&Add Day" << QDate(2026, 1, 1);
    QTest::newRow("week") << QDate(2026, 3, 1) << "Add &Week" << QDate(2026, 3, 8);
    // With no date there is nothing to count from, so the button must not invent one.
    QTest::newRow("no date stays unset") << QDate() << "Add &Week" << QDate();
}

void TestFieldWidgets::deadlineButtons()
{
    QFETCH(QDate, start);
    QFETCH(QString, button);
    QFETCH(QDate, result);
    DeadlineDialog dialog(QDateTime(start, QTime(17, 0)), nullptr);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Set Deadline"));
    // Unlike exec(), open() returns at once, so the test can go on and press buttons.
    dialog.open();
    QPushButton *target = nullptr;
    for (QPushButton *candidate : dialog.findChildren<QPushButton *>())
        if (candidate->text() == button)
            target = candidate;
    QVERIFY(target);
    QTest::mouseClick(target, Qt::LeftButton);
    QCOMPARE(dialog.deadline().date(), result);
    QCOMPARE(dialog.deadline().time(), result.isNull() ? QTime(17, 0) : QTime(17, 0));
    // Enter presses OK, the default button.
    QTest::keyClick(&dialog, Qt::Key_Return);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
}

void TestFieldWidgets::deadlineCancelGivesNull()
{
    // getDeadline() does not return until its dialog is closed, so the click has to be arranged
    // beforehand. The timer fires once the dialog's event loop runs, and the dialog is then found
    // among the top-level windows, as the test holds no pointer to it.
    QTimer::singleShot(0, [] {
        for (QWidget *window : QApplication::topLevelWidgets())
            if (auto *dialog = qobject_cast<DeadlineDialog *>(window))
                for (QPushButton *button : dialog->findChildren<QPushButton *>())
                    if (button->text() == "Cancel")
                        button->click();
    });
    // Cancel gives a null value, not the deadline passed in, so callers can tell it from an
    // unchanged date.
    QVERIFY(DeadlineDialog::getDeadline(nullptr, QDateTime(QDate(2026, 1, 1), QTime(1, 0))).isNull());
}

QTEST_MAIN(TestFieldWidgets)
#include "tst_fieldwidgets.moc"
