// The contact editor: its fields from each source, the enabled states, what Apply and Add
// store, a contact removed while open, and the mail and web buttons.
#include "contactsfixture.h"
#include "scriptedprompts.h"

#include "compose/sendwindow.h"
#include "contacts/contacteditor.h"
#include "contacts/contactlistview_p.h"
#include "contacts/contactrecord_p.h"
#include "toolkit/dateedit.h"
#include "toolkit/fileedit.h"
#include "toolkit/platform/shellopen.h"
#include "toolkit/sampleedit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using namespace contactsfixture;

namespace {

// For editors that a test ends itself, at the end of its scope. Where the editor goes away by its
// own doing, as in addingNew() and contactRemovedMeanwhile(), the test holds a raw pointer and a
// QPointer instead, because an EditorPtr would delete it a second time.
struct EditorCloser
{
    void operator()(ContactEditor *editor) const { delete editor; }
};
using EditorPtr = std::unique_ptr<ContactEditor, EditorCloser>;

} // namespace

// The tests work on the editor's own widgets and slots: they fill fields, trigger Apply, OK or a
// button, then read the contact from the store. Editors come from a name, a record, an existing
// contact, or nothing but a folder, and the first checks show which fields each source fills.
// Message boxes, file dialogs and menus are answered by a ScriptedPrompts object, which must exist
// before the slot that asks.
class TestContactEditor : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { startTestProcess(false); }
    void init()
    {
        cleanSlate();
        Config::setInt(ConfigKey::SendAutoSaveInterval, 0);
    }
    void cleanup()
    {
        // The list is read afresh in each pass, because deleting a window takes it out of
        // openWindows(); without that the loop would not end.
        while (!SendWindow::openWindows().isEmpty())
            delete SendWindow::openWindows().last();
        // webSites() installs a launcher that refers to one of its local variables, so it must be
        // gone before another test launches anything.
        setShellLauncherForTesting({});
        forgetContacts();
    }

    void newFromName_data();
    void newFromName();
    void newFromRecord();
    void existingFields();
    void distributionList();
    void overrideStates();
    void applyExisting();
    void addingNew();
    void contactRemovedMeanwhile();
    void webSites_data();
    void webSites();
    void sendingMail();
    void characterSet();
};

// The last word is the surname. A single word therefore goes to the surname and leaves the first
// name empty, the same split that addAddressesToContacts() makes.
void TestContactEditor::newFromName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("surname");
    QTest::newRow("three words") << "Mary Ann Smith" << "Mary Ann" << "Smith";
    QTest::newRow("one word") << "Smith" << "" << "Smith";
}

void TestContactEditor::newFromName()
{
    QFETCH(QString, name);
    QFETCH(QString, first);
    QFETCH(QString, surname);
    EditorPtr editor(new ContactEditor(name, QStringLiteral("m@x"), QStringLiteral("Acme"), nullptr));
    QCOMPARE(editor->firstNameField->text(), first);
    QCOMPARE(editor->surnameField->text(), surname);
    QCOMPARE(editor->emailField->text(), QStringLiteral("m@x"));
    QCOMPARE(editor->organisationField->text(), QStringLiteral("Acme"));
    QCOMPARE(editor->windowTitle(), QStringLiteral("Contact Properties"));
    // There is no stored contact to apply to yet, so the Apply button is missing and the OK button
    // reads Add.
    QVERIFY(!editor->buttons->button(QDialogButtonBox::Apply));
    QCOMPARE(editor->buttons->button(QDialogButtonBox::Ok)->text(), QStringLiteral("Add"));
    // An unset birthday is an invalid date, not some default day.
    QVERIFY(!editor->birthdayField->date().isValid());
}

void TestContactEditor::newFromRecord()
{
    ContactRecord record;
    record.title = QStringLiteral("Dr");
    record.firstName = QStringLiteral("Ann");
    record.surname = QStringLiteral("Smith");
    // The two addresses test both kinds of line end: CR LF here, plain LF in the next one.
    record.home.address = QStringLiteral("1 High St\r\nFlat 2");
    record.work.address = QStringLiteral("A\nB\nC\nD");
    record.birthday = QDate(1985, 5, 17);
    EditorPtr editor(new ContactEditor(&record, nullptr));
    QCOMPARE(editor->titleField->currentText(), QStringLiteral("Dr"));
    // home and work are arrays of line edits with the same index meaning: 0 to 2 hold the street
    // lines, and the tests below use 3 for the town, 10 for the mail address and 11 for the web
    // site. The CR must be removed along with the LF, or this text would end in an unseen
    // character.
    QCOMPARE(editor->home[0]->text(), QStringLiteral("1 High St"));
    QCOMPARE(editor->home[1]->text(), QStringLiteral("Flat 2"));
    QCOMPARE(editor->work[1]->text(), QStringLiteral("B"));
    // Three fields have to hold four lines, so the last one takes the rest joined by a comma: A,
    // B, then "C, D".
    QCOMPARE(editor->work[2]->text(), QStringLiteral("C, D"));
    QCOMPARE(editor->birthdayField->date(), QDate(1985, 5, 17));
    // The caller's record is left as it was.
    QCOMPARE(record.home.address, QStringLiteral("1 High St\r\nFlat 2"));
}

void TestContactEditor::existingFields()
{
    Contact *list = person(QStringLiteral("Team"), QString(), QStringLiteral("/lists/team.txt"),
                           ContactFlag::DistributionList | ContactFlag::OverrideSendOptions
                               | ContactFlag::Encrypt);
    list->setAlias(QStringLiteral("team"));
    EditorPtr editor(new ContactEditor(list, nullptr, nullptr));
    // The path of a list goes to the list file field; it must not turn up as a mail address.
    QCOMPARE(editor->emailField->text(), QString());
    QCOMPARE(editor->listFileField->text(), QStringLiteral("/lists/team.txt"));
    QVERIFY(editor->distributionListBox->isChecked());
    QVERIFY(editor->overrideBox->isChecked());
    QVERIFY(editor->encryptBox->isChecked());
    QVERIFY(!editor->signBox->isChecked());
    QVERIFY(editor->buttons->button(QDialogButtonBox::Apply));
    QCOMPARE(editor->windowTitle(), QStringLiteral("Contact Properties"));
    // Building a contact from an id makes a link to that contact. The link sits in the store,
    // which is why the result is not kept, and its presence makes the target count as shared.
    new Contact(list->id());
    // A second editor is opened because the first one was built, and its title checked, before the
    // link existed.
    EditorPtr shared(new ContactEditor(list, nullptr, nullptr));
    QCOMPARE(shared->windowTitle(), QStringLiteral("Contact Properties (Shared)"));
}

void TestContactEditor::distributionList()
{
    EditorPtr editor(new ContactEditor(QString(), QString(), QString(), nullptr));
    editor->show();
    // These three values are entered while the fields are still enabled, so that the checks after
    // accept() can show that adding a list leaves them out.
    editor->organisationField->setText(QStringLiteral("Acme"));
    editor->sampleField->setText(QStringLiteral("ding.wav"));
    editor->birthdayField->setDate(QDate(2000, 1, 1));
    // click() goes through the button's clicked signal as a user's click does; setChecked() alone
    // would not send it.
    editor->distributionListBox->click();
    QVERIFY(!editor->personalPage->isEnabled());
    QVERIFY(!editor->workPage->isEnabled());
    QVERIFY(!editor->sendOptionsBox->isEnabled());
    QVERIFY(!editor->receiveOptionsBox->isEnabled());
    QVERIFY(!editor->organisationField->isEnabled());
    QVERIFY(!editor->emailField->isEnabled());
    QVERIFY(editor->listFileRow->isEnabled());
    // The member file is picked in a file dialog that shows files without an extension too.
    {
        // The block limits the scripted prompts to this one dialog. The answer is queued before
        // the slot runs, since the slot asks at once.
        ScriptedPrompts prompts;
        prompts.file(PromptKind::OpenFile, QStringLiteral("/lists/members"));
        editor->listFileField->slotChangeClicked();
        // The file has no dot in its name, so a filter such as *.txt alone would hide it.
        QVERIFY(filterShowsFile(prompts.last().filter, QStringLiteral("members")));
        QCOMPARE(editor->listFileField->text(), QStringLiteral("/lists/members"));
    }
    editor->listFileField->setText(QStringLiteral("/lists/team.txt"));
    editor->aliasField->setText(QStringLiteral("team"));
    // On a new contact this adds it to the store, where it is the last entry.
    // contactRemovedMeanwhile() shows that an accepted editor is gone once events are processed,
    // so no waiting for events may be put in after this while the EditorPtr still holds it.
    editor->accept();
    Contact *added = contactStore().contacts().last();
    QVERIFY(added->isDistributionList());
    QCOMPARE(added->listFileName(), QStringLiteral("/lists/team.txt"));
    // Organisation, sample and birthday were filled in before the box was ticked, yet adding a
    // list stores none of them.
    QCOMPARE(added->organisation(), QString());
    QCOMPARE(added->sample(), QString());
    QVERIFY(!added->birthday().isValid());

    // Applying to an existing list stores what the disabled fields hold.
    EditorPtr existing(new ContactEditor(added, nullptr, nullptr));
    // Code can still set the text of a disabled field. Apply stores it, in contrast to the Add
    // case above.
    existing->organisationField->setText(QStringLiteral("Kept"));
    existing->slotApplyButtonPressed();
    QCOMPARE(added->organisation(), QStringLiteral("Kept"));
    // The contact is already a list, so the box starts ticked and this click clears it: the pages
    // come back and the list file row goes grey.
    existing->distributionListBox->click();
    QVERIFY(existing->personalPage->isEnabled());
    QVERIFY(!existing->listFileRow->isEnabled());
}

void TestContactEditor::overrideStates()
{
    Contact *c = person(QStringLiteral("Ann"), QString(), QStringLiteral("a@x"));
    EditorPtr editor(new ContactEditor(c, nullptr, nullptr));
    // The contact was made without flags, so the override is off and the options that depend on it
    // start disabled.
    QVERIFY(!editor->signBox->isEnabled());
    QVERIFY(!editor->charsetRow->isEnabled());
    editor->overrideBox->setChecked(true);
    QVERIFY(editor->signBox->isEnabled());
    QVERIFY(editor->encryptBox->isEnabled());
    QVERIFY(editor->receiptBox->isEnabled());
    QVERIFY(editor->charsetRow->isEnabled());
    // Ticked while enabled, the box is then disabled by clearing the override. It must keep its
    // tick, because the flags compared at the end consist of Sign alone, without
    // OverrideSendOptions.
    editor->signBox->setChecked(true);
    editor->overrideBox->setChecked(false);
    QVERIFY(!editor->signBox->isEnabled());
    editor->slotApplyButtonPressed();
    // The boxes' states are stored even while the override is off.
    QCOMPARE(c->flags(), quint32(ContactFlag::Sign));
}

void TestContactEditor::applyExisting()
{
    Contact *folder = new Contact(QStringLiteral("Folder"));
    Contact *c = person(QStringLiteral("Ann"), QString(), QStringLiteral("old@x"));
    c->setParent(folder, false);
    // Gives the contact a birthday so that setting an empty date further down is a real change.
    c->setBirthday(QDate(1990, 1, 1));
    // The tree is made before the edit, so its row can only show the new name if it follows the
    // change.
    ContactListView tree(nullptr, false);
    EditorPtr editor(new ContactEditor(c, nullptr, nullptr));
    editor->firstNameField->setText(QStringLiteral("Anna"));
    editor->titleField->setCurrentText(QStringLiteral("Dr"));
    editor->emailField->setText(QStringLiteral("new@x"));
    editor->home[3]->setText(QStringLiteral("Bath"));
    editor->work[11]->setText(QStringLiteral("http://work.example/"));
    editor->jobTitleField->setText(QStringLiteral("Boss"));
    editor->notesField->setPlainText(QStringLiteral("a\nb"));
    // An invalid date is how the editor clears a birthday.
    editor->birthdayField->setDate(QDate());
    editor->overrideBox->setChecked(true);
    editor->receiptBox->setChecked(true);
    editor->charsetField->setText(QStringLiteral("UTF-8"));
    // Cleared after the setup and the field edits, just before Apply, so that the dirty state
    // proves that Apply itself marked the store.
    contactStore().setDirty(false);
    editor->slotApplyButtonPressed();
    QVERIFY(contactStore().isDirty());
    QCOMPARE(c->firstName(), QStringLiteral("Anna"));
    QCOMPARE(c->title(), QStringLiteral("Dr"));
    QCOMPARE(c->homeAddress().town, QStringLiteral("Bath"));
    QCOMPARE(c->workAddress().url, QStringLiteral("http://work.example/"));
    QCOMPARE(c->jobTitle(), QStringLiteral("Boss"));
    QCOMPARE(c->notes(), QStringLiteral("a\nb"));
    QVERIFY(!c->birthday().isValid());
    // An exact comparison: the two ticked boxes and no other flag.
    QCOMPARE(c->flags(), quint32(ContactFlag::OverrideSendOptions | ContactFlag::RequestReceipt));
    QCOMPARE(c->charset(), QStringLiteral("UTF-8"));
    // Apply rewrites the fields but leaves the contact in its folder.
    QCOMPARE(c->parentId(), folder->id());
    // The look-ups see the new address at once.
    QCOMPARE(findContactByAddress(QStringLiteral("new@x")), c);
    // The entry for the former address must go as well, or mail from it would still be matched to
    // this contact.
    QVERIFY(!findContactByAddress(QStringLiteral("old@x")));
    QCOMPARE(tree.rowOf(c)->text(0), QStringLiteral("Anna"));
    QCOMPARE(editor->contact(), c);
}

void TestContactEditor::addingNew()
{
    Contact *folder = new Contact(QStringLiteral("Folder"));
    // No contact is given, only the folder the new one shall go into. The pointer is raw because
    // the editor deletes itself after OK; the QPointer turns null when that happens.
    auto *editor = new ContactEditor(nullptr, folder, nullptr);
    editor->show();
    editor->firstNameField->setText(QStringLiteral("Bob"));
    editor->emailField->setText(QStringLiteral("bob@x"));
    editor->sampleField->setText(QStringLiteral("bob.wav"));
    editor->signBox->setChecked(true);
    editor->birthdayField->setDate(QDate(1970, 6, 1));
    QPointer<ContactEditor> guard(editor);
    editor->buttons->button(QDialogButtonBox::Ok)->click();
    // The editor need not be gone when click() returns. qWaitFor() processes events until the
    // condition holds and gives false if time runs out. The editor pointer must not be used after
    // this.
    QVERIFY(QTest::qWaitFor([&guard] { return guard.isNull(); }));
    // The folder is itself a contact in the store, so the folder and Bob make 2.
    QCOMPARE(contactStore().contacts().size(), 2);
    Contact *added = contactStore().contacts().last();
    QCOMPARE(added->firstName(), QStringLiteral("Bob"));
    QCOMPARE(added->emailAddress(), QStringLiteral("bob@x"));
    QCOMPARE(added->sample(), QStringLiteral("bob.wav"));
    // The tick is stored although the override was never switched on, as with Apply in
    // overrideStates().
    QCOMPARE(added->flags(), quint32(ContactFlag::Sign));
    QCOMPARE(added->birthday(), QDate(1970, 6, 1));
    QCOMPARE(added->parentId(), folder->id());
    // Contacts added by hand lack the mark that addAddressesToContacts() sets on those it creates.
    QVERIFY(!added->hasFlag(ContactFlag::Automatic));
}

// The editor holds the contact's id: a contact removed while it is open is never written to.
void TestContactEditor::contactRemovedMeanwhile()
{
    Contact *c = person(QStringLiteral("Ann"), QString(), QStringLiteral("a@x"));
    // A bystander: its unchanged name shows that the typed text did not land in another contact.
    Contact *other = person(QStringLiteral("Other"), QString(), QStringLiteral("o@x"));
    auto *editor = new ContactEditor(c, nullptr, nullptr);
    editor->show();
    QPointer<ContactEditor> guard(editor);
    // From here on c must not be used; the editor finds out about the removal when it next needs
    // the contact.
    deleteContact(c);
    editor->firstNameField->setText(QStringLiteral("Ghost"));
    ScriptedPrompts prompts;
    // Apply neither writes nor adds the contact again: it shows one message and the editor closes,
    // which leaves only the bystander in the store.
    editor->slotApplyButtonPressed();
    QCOMPARE(prompts.messages(), QStringList{"This contact is no longer in your address book"});
    QVERIFY(QTest::qWaitFor([&guard] { return guard.isNull(); }));
    QCOMPARE(contactStore().contacts().size(), 1);
    QCOMPARE(other->firstName(), QStringLiteral("Other"));

    // OK likewise.
    Contact *third = person(QStringLiteral("Third"), QString(), QString());
    auto *second = new ContactEditor(third, nullptr, nullptr);
    second->show();
    QPointer<ContactEditor> secondGuard(second);
    // Removed by a plain delete this time instead of deleteContact(), and the editor must notice
    // that too.
    delete third;
    second->accept();
    // The same prompts object is still in use and its messages add up: one from Apply, one from
    // OK.
    QCOMPARE(prompts.messages().size(), 2);
    QVERIFY(QTest::qWaitFor([&secondGuard] { return secondGuard.isNull(); }));
}

void TestContactEditor::webSites_data()
{
    QTest::addColumn<QString>("site");
    QTest::addColumn<QString>("launched"); // empty: nothing launched
    // The blanks around the text are cut off before the scheme is put in front.
    QTest::newRow("www gets the scheme") << " www.example.org " << "http://www.example.org";
    QTest::newRow("http kept") << "http://example.org/" << "http://example.org/";
    QTest::newRow("https kept") << "https://example.org/" << "https://example.org/";
    QTest::newRow("capital scheme gets another") << "HTTP://example.org" << "http://HTTP://example.org";
    // Blanks alone trim to nothing, which counts as an empty field.
    QTest::newRow("empty does nothing") << "  " << "";
}

void TestContactEditor::webSites()
{
    QFETCH(QString, site);
    QFETCH(QString, launched);
    QStringList launches;
    // Stands in for the desktop's launcher. The address is the last argument, and returning true
    // reports a successful start. It refers to the local list and stays installed until cleanup(),
    // so nothing may be launched after this function returns.
    setShellLauncherForTesting([&launches](const QString &, const QStringList &arguments) {
        launches << arguments.last();
        return true;
    });
    EditorPtr editor(new ContactEditor(QString(), QString(), QString(), nullptr));
    editor->home[11]->setText(site);
    editor->work[11]->setText(site);
    ScriptedPrompts prompts;
    // Whatever the desktop is asked to open, it opens without a question.
    editor->slotLaunchURLHome();
    editor->slotLaunchURLWork();
    // Both fields hold the same site and both slots run, so a row with an address expects it
    // twice.
    QStringList wanted;
    if (!launched.isEmpty())
        wanted = {launched, launched};
    QCOMPARE(launches.size(), wanted.size());
    // Compared as parsed addresses, so spelling that parsing evens out, such as capitals in the
    // host name, does not matter.
    for (int i = 0; i < wanted.size(); ++i)
        QCOMPARE(QUrl(launches.at(i)), QUrl(wanted.at(i)));
}

void TestContactEditor::sendingMail()
{
    Contact *boss = person(QStringLiteral("Ann"), QStringLiteral("Boss"), QStringLiteral("boss@x"));
    boss->setAlias(QStringLiteral("chief"));
    EditorPtr editor(new ContactEditor(QString(), QString(), QString(), nullptr));
    // One alias and one plain address: the alias must be expanded on the way to the send window
    // and the address passed on as it is.
    editor->home[10]->setText(QStringLiteral("chief, other@x"));
    editor->slotSendMailHome();
    QCOMPARE(SendWindow::openWindows().size(), 1);
    QCOMPARE(SendWindow::openWindows().last()->recipients().to, QStringLiteral("Ann Boss <boss@x>, other@x"));
    // Blanks count as no address. The count stays at 1, the window opened from the home page, so
    // no second one appeared.
    editor->work[10]->setText(QStringLiteral("   "));
    editor->slotSendMailWork();
    QCOMPARE(SendWindow::openWindows().size(), 1);
}

void TestContactEditor::characterSet()
{
    Contact *c = person(QStringLiteral("Ann"), QString(), QStringLiteral("a@x"));
    EditorPtr editor(new ContactEditor(c, nullptr, nullptr));
    editor->charsetField->setText(QStringLiteral("iso-8859-1"));
    ScriptedPrompts prompts;
    // The answer names the menu entry by its visible text, while the field receives the lower-case
    // character set name.
    prompts.menu(QStringLiteral("Unicode (UTF-8)"));
    editor->slotSelectCharacterSet();
    QCOMPARE(editor->charsetField->text(), QStringLiteral("utf-8"));
    // The menu marked the character set the field held.
    prompts.menu(QString());
    // The empty answer queued before this picks no other entry, so the field must keep its value.
    editor->slotSelectCharacterSet();
    QCOMPARE(editor->charsetField->text(), QStringLiteral("utf-8"));
    // Both queued answers were used up, so the menu really opened twice.
    QCOMPARE(prompts.pending(), 0);
}

QTEST_MAIN(TestContactEditor)
#include "tst_contacteditor.moc"
