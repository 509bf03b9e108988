/*
 * Runs the identity wizard through its real buttons, from the checks on single pages to the
 * identity it leaves behind. Tests of the pages show a wizard of their own and click through it.
 * Tests of the outcome install a hook in place of its exec and call createIdentity or
 * loadIdentities, so that the code around the wizard runs too. The pages come in the order
 * introduction, name, address, organization, signature, summary, and the numbers of clicks below
 * rest on that order.
 */
#include "identityfixture.h"

#include "compose/identitywizard.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

using namespace identityfixture;

namespace {

// Asks the button itself, so the page's check and its link to the button are tested together.
bool nextEnabled(IdentityWizard *w)
{
    return w->button(QWizard::NextButton)->isEnabled();
}

// A click on a disabled button does nothing, so this can't get past a page that isn't complete.
void clickNext(IdentityWizard *w)
{
    w->button(QWizard::NextButton)->click();
}

void clickBack(IdentityWizard *w)
{
    w->button(QWizard::BackButton)->click();
}

// Drives a shown wizard from the introduction to the summary with these values.
void fillAndGoToFinish(IdentityWizard *w, const QString &name, const QString &email,
                       const QString &organization, bool withSignature)
{
    // Five clicks for six pages. Each field is set before the click that leaves its page, so name
    // and address must be valid or the wizard stays where it is.
    clickNext(w);
    w->nameField()->setText(name);
    clickNext(w);
    w->emailField()->setText(email);
    clickNext(w);
    w->organizationField()->setText(organization);
    clickNext(w);
    w->signatureBox()->setChecked(withSignature);
    clickNext(w);
}

} // namespace

class TestIdentityWizard : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { startTestProcess(); }
    void init() { cleanSlate(); }
    // Runs after a failed test as well, so its hook can't leak into the next one.
    void cleanup() { IdentityWizard::setExecHookForTesting({}); }

    void nameCheck_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("next");
        QTest::newRow("plain") << "Jane Doe" << true;
        // The dot is fine because the From text puts such a name into quotes.
        QTest::newRow("dotted, valid when quoted") << "J. Doe" << true;
        QTest::newRow("left blank") << "" << true;
        QTest::newRow("semicolon") << "Jane; Doe" << false;
        QTest::newRow("angle bracket") << "Jane <" << false;
        QTest::newRow("double blank") << "Jane  Doe" << false;
    }

    void nameCheck()
    {
        QFETCH(QString, name);
        QFETCH(bool, next);
        IdentityWizard wizard(nullptr);
        wizard.show();
        // The button may not exist at all or may just be hidden; either will do.
        QVERIFY(!wizard.button(QWizard::HelpButton) || !wizard.button(QWizard::HelpButton)->isVisible());
        QVERIFY(nextEnabled(&wizard));
        clickNext(&wizard);
        QCOMPARE(wizard.currentId(), int(IdentityWizard::NamePage));
        // A bad name first, to see the button go off. Otherwise the valid rows would pass even if
        // typing set off no check at all.
        QTest::keyClicks(wizard.nameField(), QStringLiteral("x;"));
        QVERIFY(!nextEnabled(&wizard));
        wizard.nameField()->clear();
        QTest::keyClicks(wizard.nameField(), name);
        QCOMPARE(nextEnabled(&wizard), next);
    }

    void addressPageWaitsForAValidFrom()
    {
        IdentityWizard wizard(nullptr);
        wizard.show();
        clickNext(&wizard);
        wizard.nameField()->setText(QStringLiteral("Jane"));
        clickNext(&wizard);
        QCOMPARE(wizard.currentId(), int(IdentityWizard::AddressPage));
        // An empty address blocks the way, while an empty name is let through.
        QVERIFY(!nextEnabled(&wizard));
        QTest::keyClicks(wizard.emailField(), QStringLiteral("jane"));
        QVERIFY(!nextEnabled(&wizard));
        QTest::keyClicks(wizard.emailField(), QStringLiteral("@x.org"));
        QVERIFY(nextEnabled(&wizard));
        // Back, and a name that fails only together with this address: the check runs
        // again when the address page shows.
        clickBack(&wizard);
        wizard.emailField()->setText(QStringLiteral("jane@"));
        clickNext(&wizard);
        QCOMPARE(wizard.currentId(), int(IdentityWizard::AddressPage));
        QVERIFY(!nextEnabled(&wizard));
        // The button is disabled, so the click must leave the wizard on this page.
        clickNext(&wizard);
        QCOMPARE(wizard.currentId(), int(IdentityWizard::AddressPage));
    }

    void finishOnlyOnTheLastPage()
    {
        IdentityWizard wizard(nullptr);
        wizard.show();
        // The counter doubles as the page id, as the ids start at 0 and follow the order of the
        // pages. Only the address has to be filled in on the way.
        for (int page = 0; page < 5; ++page) {
            QVERIFY(!wizard.button(QWizard::FinishButton)->isVisible());
            if (page == IdentityWizard::AddressPage)
                wizard.emailField()->setText(QStringLiteral("jane@x.org"));
            clickNext(&wizard);
        }
        QCOMPARE(wizard.currentId(), int(IdentityWizard::FinishPage));
        QVERIFY(wizard.button(QWizard::FinishButton)->isVisible());
        QVERIFY(wizard.button(QWizard::FinishButton)->isEnabled());
    }

    void signatureProposedOnlyIntoAnEmptyEditor()
    {
        IdentityWizard wizard(nullptr);
        wizard.show();
        fillAndGoToFinish(&wizard, QStringLiteral("Jane"), QStringLiteral("jane@x.org"),
                          QStringLiteral("Widgets"), false);
        // The text is proposed from name and organization even though the box isn't ticked.
        QCOMPARE(wizard.signatureEditor()->toPlainText(), QStringLiteral("Jane\nWidgets\n"));
        clickBack(&wizard);
        clickBack(&wizard);
        wizard.organizationField()->setText(QStringLiteral("Gadgets"));
        clickNext(&wizard);
        // The editor already holds text, which might be the user's own, so the new organization
        // doesn't reach it.
        QCOMPARE(wizard.signatureEditor()->toPlainText(), QStringLiteral("Jane\nWidgets\n"));
        wizard.signatureEditor()->clear();
        // Once the editor is empty, leaving the page and coming back brings a proposal with the
        // present values.
        clickBack(&wizard);
        clickNext(&wizard);
        QCOMPARE(wizard.signatureEditor()->toPlainText(), QStringLiteral("Jane\nGadgets\n"));
    }

    void summaryRefreshesAfterBack()
    {
        IdentityWizard wizard(nullptr);
        wizard.show();
        fillAndGoToFinish(&wizard, QStringLiteral("Jane"), QStringLiteral("jane@x.org"),
                          QStringLiteral("Widgets"), false);
        QCOMPARE(wizard.summaryLabel(0)->text(), QStringLiteral("Jane"));
        QCOMPARE(wizard.summaryLabel(1)->text(), QStringLiteral("jane@x.org"));
        QCOMPARE(wizard.summaryLabel(2)->text(), QStringLiteral("Widgets"));
        QCOMPARE(wizard.summaryLabel(3)->text(), QStringLiteral("No"));
        // The editor does hold a proposal, but the unticked box decides, so no signature is handed
        // out.
        QCOMPARE(wizard.signature(), QString());
        clickBack(&wizard);
        wizard.signatureBox()->setChecked(true);
        clickBack(&wizard);
        clickBack(&wizard);
        clickBack(&wizard);
        wizard.nameField()->setText(QStringLiteral("Jane Doe"));
        // One step back led to the signature page and three more to the name page, so four clicks
        // reach the summary again. Its labels must show the new values and not those of the first
        // visit.
        for (int i = 0; i < 4; ++i)
            clickNext(&wizard);
        QCOMPARE(wizard.currentId(), int(IdentityWizard::FinishPage));
        QCOMPARE(wizard.summaryLabel(0)->text(), QStringLiteral("Jane Doe"));
        QCOMPARE(wizard.summaryLabel(3)->text(), QStringLiteral("Yes"));
    }

    void nameStartsWithThePrimaryName()
    {
        makeIdentity(QStringLiteral("Other"), QStringLiteral("o@x.org"), 1);
        // The primary identity comes second on purpose, so that taking the first in the list would
        // fail.
        makeIdentity(QStringLiteral("Prime"), QStringLiteral("p@x.org"), 2, IdentityFlag::Primary);
        IdentityWizard wizard(nullptr);
        QCOMPARE(wizard.nameField()->text(), QStringLiteral("Prime"));
    }

    void cancelMakesAndWritesNothing_data()
    {
        QTest::addColumn<int>("pages");
        // 0 to 5 clicks, so Cancel is tried on each page from the introduction to the summary.
        for (int pages = 0; pages < 6; ++pages)
            QTest::newRow(qPrintable(QStringLiteral("after %1 pages").arg(pages))) << pages;
    }

    void cancelMakesAndWritesNothing()
    {
        QFETCH(int, pages);
        IdentityWizard::setExecHookForTesting([pages](IdentityWizard *w) {
            w->show();
            // Both fields are filled while the introduction still shows, so no page holds up the
            // clicks that follow.
            w->nameField()->setText(QStringLiteral("Jane"));
            w->emailField()->setText(QStringLiteral("jane@x.org"));
            for (int i = 0; i < pages; ++i)
                clickNext(w);
            w->button(QWizard::CancelButton)->click();
            return w->result();
        });
        QCOMPARE(IdentityWizard::createIdentity(nullptr), nullptr);
        QVERIFY(identities().list.isEmpty());
        // A cancelled wizard must not use up an id, nor leave an index file or a folder behind.
        QCOMPARE(identities().lastId, 0);
        QVERIFY(!QFile::exists(indexPath()));
        QVERIFY(QDir(configFile(QStringLiteral("Identities"))).isEmpty());
    }

    void finishMakesTheIdentity_data()
    {
        QTest::addColumn<bool>("withSignature");
        QTest::addColumn<bool>("hadPrimary");
        QTest::newRow("first, with signature") << true << false;
        QTest::newRow("first, box not ticked") << false << false;
        QTest::newRow("another, primary kept") << true << true;
    }

    void finishMakesTheIdentity()
    {
        QFETCH(bool, withSignature);
        QFETCH(bool, hadPrimary);
        Identity *old = nullptr;
        if (hadPrimary) {
            // Id 0 asks for the next free number, so Old gets 1 and the wizard's identity 2.
            // Without Old the new one gets 1.
            old = makeIdentity(QStringLiteral("Old"), QStringLiteral("old@x.org"), 0,
                               IdentityFlag::Primary);
        }
        IdentityWizard::setExecHookForTesting([withSignature](IdentityWizard *w) {
            w->show();
            fillAndGoToFinish(w, QStringLiteral("J. Doe"), QStringLiteral("jd@x.org"),
                              QStringLiteral("Widgets"), withSignature);
            w->button(QWizard::FinishButton)->click();
            return w->result();
        });
        Identity *made = IdentityWizard::createIdentity(nullptr);
        QVERIFY(made);
        QCOMPARE(made->name, QStringLiteral("J. Doe"));
        QCOMPARE(made->email, QStringLiteral("jd@x.org"));
        QCOMPARE(made->organization, QStringLiteral("Widgets"));
        QCOMPARE(made->id(), hadPrimary ? 2 : 1);
        // The first identity becomes primary by itself, but a later one doesn't take that place
        // from an existing one.
        QCOMPARE(identities().primary, hadPrimary ? old : made);
        QCOMPARE(made->signature, withSignature ? QStringLiteral("Default") : QString());
        // An empty name reads the default signature, so this checks the file and the link to it at
        // once. The text is the wizard's own proposal with the final LF kept.
        QCOMPARE(made->readSignature(QString()), withSignature ? QStringLiteral("J. Doe\nWidgets\n") : QString());
        // Made as a new identity: the file holds it at once.
        QVERIFY(fileBytes(indexPath()).contains("\tJ. Doe\tjd@x.org\tWidgets\t"));
    }

    void firstStartRunsTheWizardFromTheLoad()
    {
        // Without a runner set, loading with no identities falls to the real wizard.
        setFirstIdentityRunner({});
        IdentityWizard::setExecHookForTesting([](IdentityWizard *w) {
            w->show();
            fillAndGoToFinish(w, QStringLiteral("Jane"), QStringLiteral("jane@x.org"),
                              QString(), false);
            w->button(QWizard::FinishButton)->click();
            return w->result();
        });
        QVERIFY(loadIdentities(false));
        QCOMPARE(identities().list.size(), 1);
        QVERIFY(identities().primary == identities().list.first());
        QVERIFY(identities().primary->isPrimary());
        QVERIFY(saveIdentities());
        // Compared byte by byte, so any change of the format shows. Empty fields keep their tabs,
        // as after the address.
        const QByteArray expected = "1\n1\tJane\tjane@x.org\t\t\t\tF1\tM0\tN0\tH\tK\nend\n";
        QCOMPARE(fileBytes(indexPath()), expected);
        // There was no index file to copy at the first load. The second load below finds one, and
        // the backup must then equal it.
        QVERIFY(!QFile::exists(backupPath()));

        // Clears the memory and leaves the disk alone, so the next load has to take the identity
        // from the file.
        forgetIdentities();
        // From here on the wizard must stay away, as the file already holds an identity; running
        // it fails the test.
        IdentityWizard::setExecHookForTesting([](IdentityWizard *) -> int {
            QTest::qFail("the wizard ran again", __FILE__, __LINE__);
            return 0;
        });
        QVERIFY(loadIdentities(false));
        QCOMPARE(fileBytes(backupPath()), expected);
        QCOMPARE(identities().list.size(), 1);
        // cleanup resets the exec hook but not this runner, so it is set here again. It counts its
        // calls and makes no identity.
        setFirstIdentityRunner([] {
            ++process().wizardRuns;
            return nullptr;
        });
    }
};

QTEST_MAIN(TestIdentityWizard)
#include "tst_identitywizard.moc"
