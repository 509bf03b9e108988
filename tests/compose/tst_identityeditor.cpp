/*
 * Runs the identity properties window against a real identity and checks what it shows, what it
 * stores and when it closes. A test first arranges the identity, then calls open(), changes fields
 * or calls slots, and finally looks at the identity, the lists and the scripted prompts. Prompts
 * are answered from a queue filled beforehand, so no dialog waits for a user. The editor, the
 * identity and the prompts are shared members, set up before and checked after each test.
 */
#include "identityfixture.h"
#include "scriptedprompts.h"

#include "compose/identityeditor_p.h"
#include "folders/groupedit.h"
#include "store/group.h"
#include "store/grouplist.h"
#include "store/grouptypes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

using namespace identityfixture;

namespace {

// Returns the entries in display order, so comparisons also cover sorting.
QStringList items(QComboBox *box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

} // namespace

class TestIdentityEditor : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScriptedPrompts> prompts;
    // A plain pointer that does not notice deletion: a test that deletes the identity has to reset
    // it.
    Identity *identity = nullptr;
    // Turns null when the editor is destroyed, so cleanup() may delete it again even if a test or
    // the editor itself already did.
    QPointer<IdentityEditor> editor;

    // Call this after preparing the identity, because the window takes its contents from it on
    // opening. The result is also kept in editor for cleanup().
    IdentityEditor *open()
    {
        editor = new IdentityEditor(nullptr, identity);
        editor->show();
        return editor;
    }

private slots:
    void initTestCase() { startTestProcess(); }

    void init()
    {
        cleanSlate();
        prompts = std::make_unique<ScriptedPrompts>();
        identity = new Identity(QStringLiteral("Jane"), QStringLiteral("jane@x.org"),
                                QStringLiteral("Widgets"), QString(), QStringLiteral("r@x.org"),
                                IdentityFlag::Primary, 0, 0, QStringLiteral("host.x.org"),
                                QStringLiteral("KEY"), 1);
        // The identity was built with the explicit id 1, so the counter is set to match.
        identities().lastId = 1;
    }

    void cleanup()
    {
        // Goes before the prompt checks, so that a prompt raised while closing is still counted.
        delete editor;
        // An answer that was queued but never asked for is a failure too, since the expected
        // dialog did not appear.
        QCOMPARE(prompts->pending(), 0);
        QCOMPARE(prompts->unscripted(), 0);
        prompts.reset();
    }

    void showsTheIdentity()
    {
        // Written in the order b, A, while the list is expected as A, b: it is sorted by name and
        // does not follow creation.
        identity->writeSignature(QStringLiteral("b"), QStringLiteral("bee"));
        identity->writeSignature(QStringLiteral("A"), QStringLiteral("ay"));
        identity->signature = QStringLiteral("b");
        identity->writeTaglines(QStringLiteral("one\ntwo"));
        identity->setAppendTagline(true);
        open();
        QCOMPARE(editor->windowTitle(), QStringLiteral("Identity Properties"));
        QCOMPARE(editor->nameField()->text(), QStringLiteral("Jane"));
        QCOMPARE(editor->organizationField()->text(), QStringLiteral("Widgets"));
        QCOMPARE(editor->replyToField()->text(), QStringLiteral("r@x.org"));
        QCOMPARE(editor->hostNameField()->text(), QStringLiteral("host.x.org"));
        QCOMPARE(editor->pgpUserIdField()->text(), QStringLiteral("KEY"));
        QVERIFY(editor->primaryBox()->isChecked());
        // Only the primary flag was given in init(), so the separator is on by default.
        QVERIFY(editor->separatorBox()->isChecked());
        QVERIFY(editor->taglineBox()->isChecked());
        QCOMPARE(items(editor->defaultSignatureList()), (QStringList{"A", "b"}));
        QCOMPARE(editor->defaultSignatureList()->currentText(), QStringLiteral("b"));
        QCOMPARE(editor->signatureNameList()->currentText(), QStringLiteral("b"));
        // A stored signature gains a final line feed, so bee returns as bee plus a newline.
        // Taglines come back without one.
        QCOMPARE(editor->signatureEditor()->toPlainText(), QStringLiteral("bee\n"));
        QCOMPARE(editor->taglinesEditor()->toPlainText(), QStringLiteral("one\ntwo"));
        QCOMPARE(editor->tabs()->count(), 4);
    }

    void applyTakesEveryField()
    {
        open();
        editor->nameField()->setText(QStringLiteral("Jane Doe"));
        editor->emailField()->setText(QStringLiteral("jd@x.org"));
        editor->organizationField()->setText(QStringLiteral("Gadgets"));
        editor->replyToField()->setText(QString());
        editor->hostNameField()->setText(QStringLiteral("mx.x.org"));
        editor->pgpUserIdField()->setText(QStringLiteral("0x1"));
        editor->separatorBox()->setChecked(false);
        editor->taglineBox()->setChecked(true);
        // Cleared so that the check below proves Apply itself marks the list as changed.
        identities().modified = false;
        editor->buttons()->button(QDialogButtonBox::Apply)->click();
        QCOMPARE(identity->fromHeader(), QStringLiteral("Jane Doe <jd@x.org>"));
        QCOMPARE(identity->organization, QStringLiteral("Gadgets"));
        // An emptied field must overwrite the old reply address, not leave it in place.
        QCOMPARE(identity->replyTo, QString());
        QCOMPARE(identity->hostName, QStringLiteral("mx.x.org"));
        QCOMPARE(identity->pgpUserId, QStringLiteral("0x1"));
        QVERIFY(!identity->useSeparator());
        QVERIFY(identity->appendTagline());
        // The primary box was not touched, so rewriting the other flags must not lose this one.
        QVERIFY(identity->isPrimary());
        QVERIFY(identities().modified);
        QVERIFY(prompts->messages().isEmpty());
        // Apply keeps the window open, whereas OK closes it.
        QVERIFY(editor->isVisible());
    }

    void invalidFromIsAppliedWithANote_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("email");
        QTest::addColumn<bool>("note");
        QTest::newRow("bad address") << "Jane" << "jane at x" << true;
        QTest::newRow("bad name") << "Jane; Doe" << "jane@x.org" << true;
        QTest::newRow("dotted name passes") << "J. Doe" << "jane@x.org" << false;
    }

    // The note only informs: the values are stored just as typed, even when the address or name is
    // invalid.
    void invalidFromIsAppliedWithANote()
    {
        QFETCH(QString, name);
        QFETCH(QString, email);
        QFETCH(bool, note);
        open();
        editor->nameField()->setText(name);
        editor->emailField()->setText(email);
        editor->buttons()->button(QDialogButtonBox::Ok)->click();
        QCOMPARE(identity->name, name);
        QCOMPARE(identity->email, email);
        QCOMPARE(prompts->messages(),
                 note ? QStringList{"Your name and/or e-mail address is invalid"} : QStringList());
        if (note) {
            QCOMPARE(prompts->last().level, int(MessageInformation));
            QCOMPARE(prompts->last().parent, editor.data());
        }
        QVERIFY(!editor->isVisible()); // OK still closes
    }

    void newSignatureNameBecomesTheDefault()
    {
        open();
        // The name list is editable, and typing a name it does not hold is how a new signature is
        // created.
        editor->signatureNameList()->setEditText(QStringLiteral("Work"));
        editor->signatureEditor()->setPlainText(QStringLiteral("Jane\nat work"));
        editor->slotSaveSig();
        // The identity started without a default signature, so the first one saved takes that
        // place.
        QCOMPARE(identity->signature, QStringLiteral("Work"));
        QCOMPARE(identity->readSignature(QStringLiteral("Work")), QStringLiteral("Jane\nat work\n"));
        QCOMPARE(editor->defaultSignatureList()->currentText(), QStringLiteral("Work"));
        // A second name is listed but does not take over.
        editor->signatureNameList()->setEditText(QStringLiteral("Home"));
        editor->signatureEditor()->setPlainText(QStringLiteral("Jane at home"));
        editor->slotSaveSig();
        QCOMPARE(identity->signature, QStringLiteral("Work"));
        QCOMPARE(items(editor->defaultSignatureList()), (QStringList{"Home", "Work"}));
        QCOMPARE(editor->defaultSignatureList()->currentText(), QStringLiteral("Work"));
    }

    void deletingTheDefaultLeavesNone()
    {
        identity->writeSignature(QStringLiteral("Work"), QStringLiteral("w"));
        identity->writeSignature(QStringLiteral("Home"), QStringLiteral("h"));
        identity->signature = QStringLiteral("Work");
        open();
        // Removes the signature named in the name list, which is Work here because the window
        // opened on the default.
        editor->slotDeleteSig();
        QCOMPARE(identity->signature, QString());
        QCOMPARE(identity->signatureNames(), QStringList{"Home"});
        QCOMPARE(editor->signatureNameList()->currentText(), QString());
        QCOMPARE(editor->defaultSignatureList()->currentText(), QString());
        QCOMPARE(editor->signatureEditor()->toPlainText(), QString());
        // Apply must not pick Home just because it is the one left; after a deletion the empty
        // choice stands.
        editor->slotApplyButtonPressed();
        QCOMPARE(identity->signature, QString());
    }

    // With no default set, the list opens on its first entry and Apply stores it. Alpha sorts
    // before zeta, so it wins although it was written second.
    void firstListedSignatureBecomesDefaultOnApply()
    {
        identity->writeSignature(QStringLiteral("zeta"), QStringLiteral("z"));
        identity->writeSignature(QStringLiteral("Alpha"), QStringLiteral("a"));
        open();
        editor->slotApplyButtonPressed();
        QCOMPARE(identity->signature, QStringLiteral("Alpha"));
    }

    void importTurnsLineEndsIntoLF()
    {
        const QString path = configFile(QStringLiteral("import/sig.txt"));
        QDir().mkpath(configFile(QStringLiteral("import")));
        // Holds all three kinds of line end: CR LF must become one line feed, not two, and a lone
        // CR must become one as well.
        putFile(path, "Jane\r\nDoe\rExample\n");
        open();
        editor->signatureNameList()->setEditText(QStringLiteral("Imported"));
        // The answer has to be queued before the slot runs, since the slot asks for the file
        // during the call.
        prompts->file(PromptKind::OpenFile, path);
        editor->slotImportSig();
        QCOMPARE(prompts->last().caption, QStringLiteral("Open"));
        QCOMPARE(prompts->last().filter, QStringLiteral("Text Files (*.txt);;All Files (*)"));
        QCOMPARE(editor->signatureEditor()->toPlainText(), QStringLiteral("Jane\nDoe\nExample\n"));
        QCOMPARE(IdentityEditor::lastImportDir(), configFile(QStringLiteral("import")));
        QVERIFY(identity->signatureNames().isEmpty()); // not stored by the import
        // The imported text is stored by Apply, under the name typed above.
        editor->slotApplyButtonPressed();
        QCOMPARE(fileBytes(identity->signaturePath(QStringLiteral("Imported"))),
                 QByteArray("Jane\nDoe\nExample\n"));

        // The next import starts where this one came from.
        prompts->file(PromptKind::OpenFile, QString());
        editor->slotImportSig();
        QCOMPARE(prompts->last().startPath, configFile(QStringLiteral("import")));
    }

    void unreadableImportLeavesTheEditor()
    {
        const QString path = configFile(QStringLiteral("import/dir.txt"));
        // Creates a directory with a file's name, so the path exists but cannot be read as a text
        // file.
        QDir().mkpath(path);
        open();
        editor->signatureEditor()->setPlainText(QStringLiteral("kept"));
        prompts->file(PromptKind::OpenFile, path);
        editor->slotImportSig();
        QCOMPARE(editor->signatureEditor()->toPlainText(), QStringLiteral("kept"));
        QCOMPARE(prompts->messages(), QStringList{"Unable to read file"});
        QCOMPARE(prompts->last().level, int(MessageWarning));
    }

    void taglinesSaveWithApply()
    {
        // Key events are used because setPlainText leaves a Qt document marked as unmodified.
        open();
        // Typed text counts as unsaved edits; Apply stores it.
        QTest::keyClicks(editor->taglinesEditor(), QStringLiteral("first"));
        QTest::keyClick(editor->taglinesEditor(), Qt::Key_Return);
        QTest::keyClicks(editor->taglinesEditor(), QStringLiteral("second"));
        editor->buttons()->button(QDialogButtonBox::Apply)->click();
        QCOMPARE(identity->readTaglines(), QStringLiteral("first\nsecond"));
        // These edits come after Apply, so Cancel must drop them and leave the stored text alone.
        QTest::keyClicks(editor->taglinesEditor(), QStringLiteral(" later"));
        editor->buttons()->button(QDialogButtonBox::Cancel)->click();
        QCOMPARE(identity->readTaglines(), QStringLiteral("first\nsecond"));
    }

    // Apply accepts having no primary identity at all, and does not hand the role back to the only
    // one there is.
    void uncheckingPrimaryLeavesNone()
    {
        open();
        editor->primaryBox()->setChecked(false);
        editor->slotApplyButtonPressed();
        QCOMPARE(identities().primary, nullptr);
        QVERIFY(!identity->isPrimary());
    }

    void sentFoldersAreKept()
    {
        // Both groups live on the stack of this test, while the editor refers to them.
        Group sent(QStringLiteral("Sent copies"), GroupType::Folder);
        Group news(QStringLiteral("News copies"), GroupType::SentNews);
        identity->setSentMailGroup(&sent);
        identity->setSentNewsGroup(&news);
        // Remembered to show that Apply, with the folder fields untouched, writes back the same
        // folder id.
        const int mailId = identity->sentMailFolder();
        open();
        QCOMPARE(editor->sentMailField()->groups().value(0), &sent);
        QCOMPARE(editor->sentNewsField()->lineEdit()->text(), news.name());
        editor->slotApplyButtonPressed();
        QCOMPARE(identity->sentMailFolder(), mailId);
        QCOMPARE(identity->sentNewsGroup(), &news);
        // Deleted here and not left to cleanup(), which runs only after the two groups have been
        // destroyed.
        delete editor;
    }

    void closesWhenItsIdentityIsRemoved()
    {
        Identity *other = makeIdentity(QStringLiteral("Other"), QStringLiteral("o@x.org"), 2);
        open();
        QPointer<IdentityEditor> second = new IdentityEditor(nullptr, other);
        second->show();
        delete identity;
        identity = nullptr;
        // The editor may be gone already or still await deletion; in neither case may it point at
        // the removed identity.
        QCOMPARE(editor ? editor->identity() : nullptr, nullptr);
        QVERIFY(!editor || !editor->isVisible());
        // Carries out a deletion the editor has merely scheduled, so the null check that follows
        // is reliable.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(editor.isNull());
        // Removing one identity must leave the window of another open.
        QVERIFY(second && second->isVisible());
        // cleanup() knows only the editor member, so this window is deleted by the test.
        delete second;
    }
};

QTEST_MAIN(TestIdentityEditor)
#include "tst_identityeditor.moc"
