/*
 * Drives the identity manager window through its list, buttons, context menu and the wizard and
 * editors it opens. Each test starts with Ann, Bob and Cid, the window open and a fresh set of
 * scripted prompts, and scripts its answers before the action that will ask for them. Most results
 * are read twice, from the global identity list and from the rows on show, since both must change
 * together. cleanup ends each test by checking that no answer was left over and that no prompt
 * came without one.
 */
#include "identityfixture.h"
#include "scriptedprompts.h"

#include "compose/identityeditor_p.h"
#include "compose/identitymanager_p.h"
#include "compose/identitywizard.h"
#include "filters/filter.h"
#include "toolkit/orvanelistview.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

using namespace identityfixture;

namespace {

// Looks the window up anew on each call and takes the first column in the order shown, so a
// comparison checks the row order too.
QStringList rowNames()
{
    QStringList names;
    OrvaneListView *list = IdentityManager::openWindow()->listView();
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        names << list->topLevelItem(i)->text(0);
    return names;
}

// The global list, as opposed to what the window shows. as_const keeps the range loop from
// detaching the shared Qt list.
QStringList identityNames()
{
    QStringList names;
    for (const Identity *identity : std::as_const(identities().list))
        names << identity->name;
    return names;
}

// Leaves exactly these rows selected, whatever was selected before. Each number must belong to an
// existing row, as the item is used without a check.
void selectRows(const QList<int> &rows)
{
    OrvaneListView *list = IdentityManager::openWindow()->listView();
    list->clearSelection();
    for (int row : rows)
        list->topLevelItem(row)->setSelected(true);
}

} // namespace

// The prompts object lives for one test: init makes it, cleanup questions it and then drops it.
class TestIdentityManager : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScriptedPrompts> prompts;

private slots:
    void initTestCase() { startTestProcess(); }

    void init()
    {
        cleanSlate();
        // A bit left set by an earlier test would silence the confirmation, and the scripted
        // answers would stay unused.
        Config::setInt(ConfigKey::DisabledConfirmations, 0);
        prompts = std::make_unique<ScriptedPrompts>();
        makeIdentity(QStringLiteral("Ann"), QStringLiteral("ann@x.org"), 1, IdentityFlag::Primary);
        makeIdentity(QStringLiteral("Bob"), QStringLiteral("bob@x.org"), 2);
        makeIdentity(QStringLiteral("Cid"), QStringLiteral("cid@x.org"), 3);
        // The ids above were given by hand, so the counter has to catch up; the identity added by
        // the wizard is then expected to get 4.
        identities().lastId = 3;
        showIdentityManager(nullptr);
        QVERIFY(IdentityManager::openWindow());
    }

    void cleanup()
    {
        // The window goes first, so that a prompt raised while it closes is still counted below.
        delete IdentityManager::openWindow();
        QCOMPARE(IdentityManager::openWindow(), nullptr);
        QCOMPARE(prompts->pending(), 0);
        QCOMPARE(prompts->unscripted(), 0);
        prompts.reset();
        // A filter that names an identity blocks its removal, so one left behind would upset the
        // next test.
        deleteAllFilters();
    }

    void listsEveryIdentityAndFollowsChanges()
    {
        QCOMPARE(rowNames(), (QStringList{"Ann", "Bob", "Cid"}));
        QCOMPARE(IdentityManager::openWindow()->listView()->topLevelItem(1)->text(1), QStringLiteral("bob@x.org"));
        // The field is written directly, with no call to the window; the next reading of the rows
        // must show the new name all the same.
        identities().list.at(1)->name = QStringLiteral("Robert");
        QCOMPARE(rowNames(), (QStringList{"Ann", "Robert", "Cid"}));
        makeIdentity(QStringLiteral("Dee"), QStringLiteral("dee@x.org"), 4);
        QCOMPARE(rowNames(), (QStringList{"Ann", "Robert", "Cid", "Dee"}));
        // Deleting the object is all it takes: the row goes with it, without a call to the
        // manager.
        delete identities().list.at(0);
        QCOMPARE(rowNames(), (QStringList{"Robert", "Cid", "Dee"}));
        // Shown again, not made again.
        IdentityManager *first = IdentityManager::openWindow();
        showIdentityManager(nullptr);
        QCOMPARE(IdentityManager::openWindow(), first);
    }

    void buttonStates_data()
    {
        QTest::addColumn<QList<int>>("rows");
        QTest::addColumn<bool>("remove");
        QTest::addColumn<bool>("properties");
        QTest::newRow("none") << QList<int>{} << false << false;
        QTest::newRow("one") << QList<int>{1} << true << true;
        // The Properties button wants exactly one row, although slotEditIdentity itself takes
        // several, as the editor test shows.
        QTest::newRow("two") << QList<int>{0, 2} << true << false;
    }

    void buttonStates()
    {
        QFETCH(QList<int>, rows);
        QFETCH(bool, remove);
        QFETCH(bool, properties);
        selectRows(rows);
        QCOMPARE(IdentityManager::openWindow()->removeButton()->isEnabled(), remove);
        QCOMPARE(IdentityManager::openWindow()->propertiesButton()->isEnabled(), properties);
    }

    void removeAsks_data()
    {
        QTest::addColumn<QList<int>>("answers"); // button, or 10 + button when ticked
        QTest::addColumn<QStringList>("left");
        QTest::addColumn<bool>("silencedAfter");
        // Buttons count from 1 in the order Remove, All Selected, Don't Remove. 0 is a prompt
        // closed without a choice.
        QTest::newRow("remove each") << QList<int>{1, 1, 1} << QStringList() << false;
        QTest::newRow("all selected at the first") << QList<int>{2} << QStringList() << false;
        QTest::newRow("keep the middle one") << QList<int>{1, 3, 1} << QStringList{"Bob"} << false;
        // Closing the prompt keeps that identity and goes on to the next: Ann stays, Bob is
        // removed, Cid stays.
        QTest::newRow("closed prompt keeps and asks on") << QList<int>{0, 1, 0}
                                                         << QStringList{"Ann", "Cid"} << false;
        // 13 is button 3 with the box ticked. Ann is kept, and from then on the prompt is
        // silenced, so Bob and Cid are removed without a question.
        QTest::newRow("ticked with Don't Remove")
            << QList<int>{13} << QStringList{"Ann"} << true;
        // 3 keeps Ann, 11 removes Bob and ticks the box, and Cid then goes unasked.
        QTest::newRow("ticked with Remove at the second")
            << QList<int>{3, 11} << QStringList{"Ann"} << true;
    }

    void removeAsks()
    {
        QFETCH(QList<int>, answers);
        QFETCH(QStringList, left);
        QFETCH(bool, silencedAfter);
        for (int answer : answers)
            prompts->button(answer % 10, answer >= 10);
        selectRows({0, 1, 2});
        IdentityManager::openWindow()->removeButton()->click();
        QCOMPARE(identityNames(), left);
        QCOMPARE(rowNames(), left);
        const QList<PromptRequest> asked = prompts->requests(PromptKind::MsgBox);
        // One prompt per answer. This is what shows that All Selected and the ticked box really
        // end the asking.
        QCOMPARE(asked.size(), answers.size());
        QCOMPARE(asked.first().text,
                 QStringLiteral("Please confirm that you wish to remove the identity 'Ann'."));
        QCOMPARE(asked.first().buttons, (QStringList{"&Remove", "&All Selected", "&Don't Remove"}));
        QCOMPARE(asked.first().checkText, QStringLiteral("Don't ask me this again"));
        // The default is Don't Remove, so a hasty Return key deletes nothing.
        QCOMPARE(asked.first().defaultButton, 3);
        QCOMPARE(bool(Config::getInt(ConfigKey::DisabledConfirmations) & 0x100), silencedAfter);
        // The primary must be one of those left. When Ann goes and Bob stays, he has to take over
        // from her.
        if (!left.isEmpty())
            QCOMPARE(identities().primary, identities().list.first());
    }

    void silencedRemovalStopsAtAFilterReference()
    {
        Config::setInt(ConfigKey::DisabledConfirmations, 0x100);
        // A filter on Bob's identity, as the Filters file would hold it.
        new Filter(1, QStringLiteral("Lists"), 0, 0, 0, 0, 0, 0,
                   {FilterClause{FilterConj::And, QStringLiteral("Identity"), 0, QStringLiteral("2")}}, {},
                   {}, 0, QString());
        // Ann is removed without a question. Bob is refused because the filter clause holds his
        // id, 2, and the run ends there, so Cid stays although no filter names him.
        selectRows({0, 1, 2});
        IdentityManager::openWindow()->slotRemoveIdentity();
        QCOMPARE(identityNames(), (QStringList{"Bob", "Cid"}));
        QCOMPARE(prompts->messages(),
                 QStringList{"Identity 'Bob' is referenced by filter 'Lists' and cannot be deleted"});
        QCOMPARE(prompts->requests(PromptKind::Message).first().level, int(MessageInformation));
        QVERIFY(prompts->requests(PromptKind::MsgBox).isEmpty());
        // Removing the primary identity made the first one left primary.
        QCOMPARE(identities().primary->name, QStringLiteral("Bob"));
    }

    void contextMenuActsOnItsRowAlone()
    {
        // Ann and Cid are selected, but the menu is opened on Bob's row and must act on him alone.
        selectRows({0, 2});
        prompts->menu(QStringLiteral("&Remove"));
        prompts->button(1);
        IdentityManager::openWindow()->slotShowMenu(IdentityManager::openWindow()->listView()->topLevelItem(1));
        QCOMPARE(identityNames(), (QStringList{"Ann", "Cid"}));
        // Without a row there is nothing to offer, so the number of menus stays at the one from
        // before.
        IdentityManager::openWindow()->slotShowMenu(nullptr);
        QCOMPARE(prompts->requests(PromptKind::Menu).size(), 1);
    }

    void addRunsTheWizard()
    {
        // The hook takes the place of the wizard's own exec, which would wait for a user. It
        // rejects a wizard whose parent isn't the manager window, and the missing row then fails
        // the test.
        IdentityWizard::setExecHookForTesting([](IdentityWizard *w) {
            if (w->parentWidget() != IdentityManager::openWindow())
                return int(QDialog::Rejected);
            w->show();
            w->next();
            w->nameField()->setText(QStringLiteral("Dee"));
            w->next();
            w->emailField()->setText(QStringLiteral("dee@x.org"));
            // From the address page over organization and signature to the last page, where Finish
            // can be clicked.
            for (int i = 0; i < 3; ++i)
                w->next();
            w->button(QWizard::FinishButton)->click();
            return w->result();
        });
        IdentityManager::openWindow()->slotAddIdentity();
        // cleanup in this class doesn't clear the hook, so it is taken out here.
        IdentityWizard::setExecHookForTesting({});
        QCOMPARE(rowNames(), (QStringList{"Ann", "Bob", "Cid", "Dee"}));
        QCOMPARE(identities().list.last()->id(), 4);
    }

    void editorOpensPerSelectedRowAndClosesWithItsIdentity()
    {
        selectRows({0, 2});
        IdentityManager::openWindow()->slotEditIdentity();
        const QList<IdentityEditor *> editors = IdentityManager::openWindow()->findChildren<IdentityEditor *>();
        QCOMPARE(editors.size(), 2);
        // The order of findChildren isn't relied on; the name tells which editor belongs to Cid,
        // and the other is then Ann's.
        QPointer<IdentityEditor> ofCid = editors.at(0)->identity()->name == QLatin1String("Cid")
                                             ? editors.at(0) : editors.at(1);
        QPointer<IdentityEditor> ofAnn = ofCid == editors.at(0) ? editors.at(1) : editors.at(0);
        QVERIFY(ofCid->isVisible());
        // No answer is scripted for this removal, so the prompt has to be silenced.
        Config::setInt(ConfigKey::DisabledConfirmations, 0x100);
        selectRows({2});
        IdentityManager::openWindow()->slotRemoveIdentity();
        // The editor may be gone at once or just hidden and waiting for its deletion; both are
        // accepted here.
        QVERIFY(ofCid.isNull() || !ofCid->isVisible());
        QTest::qWait(0);
        // Deferred deletions are asked for by type, because ordinary event handling outside a main
        // loop may leave them waiting. After this the QPointer has to be null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(ofCid.isNull());
        QVERIFY(!ofAnn.isNull() && ofAnn->isVisible());
    }
};

QTEST_MAIN(TestIdentityManager)
#include "tst_identitymanager.moc"
