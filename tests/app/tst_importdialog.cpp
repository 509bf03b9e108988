/*
 * Drives the import dialog through its buttons and group field, and checks the target group and
 * filter choices it reports. The buttons are found by their captions, as a user would pick them.
 * The groups are made once for the whole run and shared by the tests, while each test builds its
 * own dialog and starts with an empty message recorder. A null target means either that the file
 * is to be split into newsgroups or that the field holds no usable group.
 */
#include "app/groupchoicebox_p.h"
#include "app/importdialog_p.h"

#include "messagerecorder.h"
#include "testenvironment.h"

#include "store/group.h"
#include "store/grouplist.h"
#include "store/groupsfile.h"
#include "toolkit/settings/config.h"
#include "toolkit/settings/configdirectory.h"

#include <QCheckBox>
#include <QRadioButton>
#include <QtTest>

#include <memory>

namespace {

// Finds a button at any depth below the dialog. The text must match exactly, including the
// ampersand that marks the shortcut letter.
QAbstractButton *buttonNamed(QWidget *dialog, const QString &text)
{
    for (QAbstractButton *button : dialog->findChildren<QAbstractButton *>())
        if (button->text() == text)
            return button;
    return nullptr;
}

const QString specificGroup = QStringLiteral("I want to import messages to a specific &group");
const QString debatch = QStringLiteral("I want the file to be &debatched into newsgroups as appropriate");

} // namespace

class TestImportDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void startsOnTheInboxWithoutFilters();
    void debatchGreysTheFieldAndGivesNoTarget();
    void onlyImportTargetsAreOffered();
    void emptyGroupKeepsTheDialogOpen();
    void filterChoicesArePassedOn();

private:
    std::unique_ptr<TestEnvironment> environment;
    std::unique_ptr<MessageRecorder> messages;
};

void TestImportDialog::initTestCase()
{
    environment = std::make_unique<TestEnvironment>();
    messages = std::make_unique<MessageRecorder>();
    Config::resetToDefaults();
    QVERIFY(createConfigDirectories());
    QVERIFY(readGroupsFile(false));
    // The pointers are not kept here: the group is found again by name and type through
    // findGroup().
    new Group(QStringLiteral("Work"), GroupType::Folder);
    new Group(QStringLiteral("comp.lang.c"), GroupType::Newsgroup);
}

void TestImportDialog::init()
{
    messages->clear();
}

void TestImportDialog::startsOnTheInboxWithoutFilters()
{
    ImportDialog dialog(nullptr);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Import Messages"));
    QVERIFY(buttonNamed(&dialog, specificGroup)->isChecked());
    QVERIFY(dialog.groupField()->isEnabled());
    QCOMPARE(dialog.targetGroup(), groupStore().inbox());
    QVERIFY(!dialog.applyMailFilters());
    QVERIFY(!dialog.applyNewsFilters());
}

void TestImportDialog::debatchGreysTheFieldAndGivesNoTarget()
{
    ImportDialog dialog(nullptr);
    // click() acts as a user's click does, so the dialog's own handlers run; setting the checked
    // state directly would not emit clicked().
    buttonNamed(&dialog, debatch)->click();
    QVERIFY(!dialog.groupField()->isEnabled());
    // The field still shows the inbox, but the messages go to their newsgroups.
    QCOMPARE(dialog.groupField()->group(), groupStore().inbox());
    QCOMPARE(dialog.targetGroup(), nullptr);
    // Going back to the first choice must restore both the field and the target, with the inbox
    // still selected.
    buttonNamed(&dialog, specificGroup)->click();
    QVERIFY(dialog.groupField()->isEnabled());
    QCOMPARE(dialog.targetGroup(), groupStore().inbox());
}

void TestImportDialog::onlyImportTargetsAreOffered()
{
    ImportDialog dialog(nullptr);
    QStringList offered;
    for (int i = 0; i < dialog.groupField()->count(); ++i)
        offered << dialog.groupField()->itemText(i);
    for (const QString &name :
         {QStringLiteral("Work"), QStringLiteral("comp.lang.c"), groupStore().inbox()->name(true, true),
          groupStore().drafts()->name(true, true), groupStore().sentMail()->name(true, true),
          groupStore().sentNews()->name(true, true)})
        QVERIFY2(offered.contains(name), qPrintable(name));
    // Groups that must not receive imported messages are missing from the list altogether, not
    // merely refused later.
    for (Group *refused : {groupStore().outbox(), groupStore().wasteBasket(), groupStore().junk()})
        QVERIFY2(!offered.contains(refused->name(true, true)), qPrintable(refused->name(true, true)));
    // Even when code puts a refused group into the field, the dialog reports no target.
    dialog.groupField()->setGroup(groupStore().outbox());
    QCOMPARE(dialog.targetGroup(), nullptr);
}

void TestImportDialog::emptyGroupKeepsTheDialogOpen()
{
    ImportDialog dialog(nullptr);
    dialog.show();
    dialog.groupField()->setGroup(nullptr);
    buttonNamed(&dialog, QStringLiteral("OK"))->click();
    QCOMPARE(messages->texts(), QStringList{QStringLiteral("You have not selected a group")});
    QVERIFY(dialog.isVisible());
    // Rejected is also the result of a dialog that has not finished, so together with the
    // visibility check this shows that OK did not accept it.
    QCOMPARE(dialog.result(), int(QDialog::Rejected));

    // Debatching needs no group.
    buttonNamed(&dialog, debatch)->click();
    buttonNamed(&dialog, QStringLiteral("OK"))->click();
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    // Still the one message from the first attempt; the second OK added none.
    QCOMPARE(messages->texts().size(), 1);
}

void TestImportDialog::filterChoicesArePassedOn()
{
    ImportDialog dialog(nullptr);
    Group *work = findGroup(QStringLiteral("Work"), GroupType::Folder);
    QVERIFY(work);
    dialog.groupField()->setGroup(work);
    buttonNamed(&dialog, QStringLiteral("Apply incoming &news filters to imported messages"))->click();
    QCOMPARE(dialog.targetGroup(), work);
    // The mail filters stay off, which shows that the two boxes are not mixed up.
    QVERIFY(!dialog.applyMailFilters());
    QVERIFY(dialog.applyNewsFilters());
}

QTEST_MAIN(TestImportDialog)
#include "tst_importdialog.moc"
