// With SORVELLE_SCREENSHOT_DIR set (scripts/screenshots.sh, under Xvfb): the address book, the
// contact editor's pages, the picker and the LDAP import dialog, each with a few contacts.
#include "contactsfixture.h"

#include "contacts/addresspicker.h"
#include "contacts/contacteditor.h"
#include "contacts/contactlistview_p.h"
#include "contacts/contactmanager_p.h"
#include "contacts/ldapaddressbook_p.h"
#include "filters/mailinglist.h"
#include "toolkit/images.h"

#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

using namespace contactsfixture;

// Fills the address book once and then opens one window per slot, each saved as a PNG by shoot().
// The slots share the contacts made in initTestCase() and nothing clears them in between, so a
// change to that data shows in several pictures. Qt Test runs the slots in the order they are
// declared.
class TestScreenshots : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        directory = qEnvironmentVariable("SORVELLE_SCREENSHOT_DIR");
        // QSKIP in initTestCase() skips the remaining slots as well, so an ordinary test run opens
        // no window. A variable that is set but empty counts as unset.
        if (directory.isEmpty())
            QSKIP("screenshots are taken by scripts/screenshots.sh");
        startTestProcess();
        initImages();
        // The order of creation matters: addressBook() and editor() pick contacts by index.
        // Friends is 0, Work 1, Ann 2, and the distribution list Team comes out at 7, counting the
        // entry made from ann->id(). A contact inserted earlier shifts these numbers.
        Contact *friends = new Contact(QStringLiteral("Friends"));
        Contact *work = new Contact(QStringLiteral("Work"));
        Contact *ann = person(QStringLiteral("Ann"), QStringLiteral("Smith"), QStringLiteral("ann@example.org"));
        ann->setParent(friends, false);
        ann->setAlias(QStringLiteral("annie"));
        ann->setBirthday(QDate(1985, 5, 17));
        ContactAddress home;
        home.address = QStringLiteral("1 High Street");
        home.town = QStringLiteral("Bath");
        home.postcode = QStringLiteral("BA1 1AA");
        home.country = QStringLiteral("United Kingdom");
        home.phone = QStringLiteral("01225 000000");
        home.url = QStringLiteral("www.ann.example");
        ann->setHomeAddress(home);
        Contact *bob = person(QStringLiteral("Bob"), QStringLiteral("Jones"), QStringLiteral("bob@work.example"));
        bob->setParent(work, false);
        bob->setOrganisation(QStringLiteral("Acme Ltd"));
        new Contact(ann->id());
        person(QStringLiteral("Jürgen"), QStringLiteral("Größe"), QStringLiteral("jg@example.de"));
        // Neither name nor address, only an organisation, so the pictures also show how such an
        // entry is labelled.
        person(QString(), QString(), QString())->setOrganisation(QStringLiteral("Help Desk"));
        // For a distribution list the address is the path of its member file.
        Contact *team = person(QStringLiteral("Team"), QString(), QStringLiteral("/home/me/team.txt"),
                               ContactFlag::DistributionList);
        team->setAlias(QStringLiteral("team"));
        person(QString(), QStringLiteral("newsletter@shop.example"),
               QStringLiteral("newsletter@shop.example"), ContactFlag::Automatic);
        new MailingList(-1, QStringLiteral("Developers"), QStringLiteral("dev@lists.example"), {}, {},
                        nullptr, nullptr, 0, {});
    }

    void addressBook()
    {
        openAddressBook(nullptr);
        ContactManager *window = ContactManager::instance();
        window->resize(720, 440);
        window->tree->expandAll();
        // Index 2 is Ann, who sits inside Friends; the tree is expanded first so that the selected
        // row is in view.
        window->tree->rowOf(contactStore().contacts().at(2))->setSelected(true);
        shoot(window, QStringLiteral("contacts-addressbook.png"));
        window->close();
    }

    void editor()
    {
        auto *editor = new ContactEditor(contactStore().contacts().at(2), nullptr, nullptr);
        shoot(editor, QStringLiteral("contacts-editor-details.png"));
        // Tabs count from 0, so this is the second page, taken from the same open editor.
        editor->tabs->setCurrentIndex(1);
        shoot(editor, QStringLiteral("contacts-editor-personal.png"));
        editor->close();
        // Index 7 is the distribution list, which gives the editor a different kind of contact to
        // show.
        auto *list = new ContactEditor(contactStore().contacts().at(7), nullptr, nullptr);
        shoot(list, QStringLiteral("contacts-editor-list.png"));
        list->close();
    }

    void picker()
    {
        // The name is in quotes because it contains a comma, which would otherwise separate two
        // recipients.
        auto *picker = new AddressPicker(QStringLiteral("To"), QStringLiteral("\"Smith, Ann\" <ann@example.org>"),
                                         nullptr);
        picker->resize(760, 420);
        picker->contactView->expandAll();
        shoot(picker, QStringLiteral("contacts-picker.png"));
        picker->close();
    }

    void ldapImport()
    {
        openLDAPImporter(nullptr);
        LDAPAddressBook *dialog = LDAPAddressBook::instance();
        dialog->serverField->setText(QStringLiteral("ldap.example.org"));
        dialog->userField->setText(QStringLiteral("cn=reader,dc=example,dc=org"));
        dialog->passwordField->setText(QStringLiteral("secret"));
        dialog->rootField->setText(QStringLiteral("ou=people,dc=example,dc=org"));
        // This record repeats the name and address of a contact from initTestCase() and the next
        // one is new, so the picture holds both cases. Records are added directly; no server is
        // asked.
        ContactRecord known;
        known.firstName = QStringLiteral("Ann");
        known.surname = QStringLiteral("Smith");
        known.address = QStringLiteral("ann@example.org");
        dialog->addRecord(known);
        ContactRecord fresh;
        fresh.firstName = QStringLiteral("Karl");
        fresh.surname = QStringLiteral("Müller");
        fresh.address = QStringLiteral("km@example.org");
        dialog->addRecord(fresh);
        dialog->resize(640, 400);
        shoot(dialog, QStringLiteral("contacts-ldap.png"));
        dialog->close();
    }

private:
    // A failed QVERIFY returns from this function only. The slot that called it goes on to its
    // next step, but the test is still counted as failed.
    void shoot(QWidget *window, const QString &name)
    {
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // Being exposed does not mean that layout and painting are finished; qWait() keeps the
        // event loop running for 200 ms before the picture is taken.
        QTest::qWait(200);
        // save() picks the format from the .png suffix and does not create directories: if the
        // target is missing it returns false and the check fails.
        QVERIFY(window->grab().save(directory + QLatin1Char('/') + name));
    }

    QString directory;
};

QTEST_MAIN(TestScreenshots)
#include "tst_screenshots.moc"
