/*
 * Exercises the compose window by building real windows in a given mode, driving their actions,
 * fields and body editor, and checking the state they expose. Each test starts from default
 * settings and emptied shortcuts, set up in init(), and a test that depends on a setting writes it
 * before it opens its window. Most tests hold the window in a WindowPtr, which deletes it when the
 * test returns, even after a failed check. Tests with a matching _data function run once per row
 * of the table built there. The helpers at the top open windows, turn a toolbar into text and
 * stand in for a contact book.
 */
#include "identityfixture.h"
#include "installedport.h"
#include "scriptedprompts.h"

#include "compose/composeports.h"
#include "compose/sendattachment_p.h"
#include "compose/sendwindow.h"
#include "toolkit/addressedit.h"
#include "toolkit/hqaction.h"
#include "message/pgp.h"
#include "folders/groupedit.h"
#include "toolkit/settings/config.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QToolBar>

#include <memory>

using namespace identityfixture;

namespace {

// Takes a plain int so that test tables can list modes as numbers, including 40, which is out of
// range. The caller owns the returned window.
SendWindow *openWindow(int mode)
{
    return new SendWindow(ComposeMode(mode), nullptr, nullptr, 0, QString(), false, nullptr, QString(), QString());
}

// Deletes the window directly instead of calling close(). Deleting a widget sends no close event,
// so a window with unsaved changes goes away without the prompt that closePrompt() exercises.
struct Closer
{
    void operator()(SendWindow *window) const { delete window; }
};
using WindowPtr = std::unique_ptr<SendWindow, Closer>;

// The action codes and separators on a toolbar, a blank per separator.
QString toolbarText(QToolBar *bar, SendWindow *window)
{
    QString text;
    for (QAction *entry : bar->actions()) {
        if (entry->isSeparator()) {
            text += QLatin1Char(' ');
            continue;
        }
        // Each name is cut to its first two letters, which differ for all six: Se, Po, Sa, At, Un
        // and Re. An action that this mode lacks comes back null and so matches no entry. An entry
        // outside the list adds nothing to the text.
        for (const char *name : {"SendMail", "PostNews", "SaveDraft", "AttachFile", "Undo", "Redo"})
            if (entry == window->action(QString::fromLatin1(name)))
                text += QString::fromLatin1(name).left(2);
    }
    return text;
}

// Two contacts that override the send options, each with its own charset.
class LatinContacts final : public RecipientContacts
{
public:
    // The two known addresses disagree on both receipt and charset, which gives
    // recipientPreferences() a conflict to detect. Any other address gets default options, without
    // the overrides mark.
    ContactSendOptions contactSendOptions(const QString &address) override
    {
        ContactSendOptions options;
        if (address == QLatin1String("latin1@example.org")) {
            options.overrides = true;
            options.receipt = true;
            options.charset = QStringLiteral("iso-8859-1");
        } else if (address == QLatin1String("latin2@example.org")) {
            options.overrides = true;
            options.charset = QStringLiteral("iso-8859-2");
        }
        return options;
    }
    void addAutomaticContact(const QString &, const QString &) override {}
};

} // namespace

// Qt Test runs the private slots in the order they are declared. The names initTestCase, init and
// those ending in _data are reserved for set-up and tables, so a new test must not end in _data.
class TestSendWindow : public QObject
{
    Q_OBJECT

private slots:
    // Runs once, ahead of all the tests, whereas init() runs again before each test and each table
    // row.
    void initTestCase() { startTestProcess(); }

    void init()
    {
        // The reset has to come before any setting is written, because it would put the default
        // auto-save interval back over the 0 set next.
        Config::resetToDefaults();
        Config::setInt(ConfigKey::SendAutoSaveInterval, 0);
        cleanSlate();
        // Shortcuts live in a map shared by all windows and in a file, and both outlast a window.
        // Both are cleared here, or the Ctrl+K stored by shortcutsShared() could reach later
        // tests.
        SendWindow::sharedShortcuts().clear();
        QFile::remove(configFile(QStringLiteral("ShortcutsSend")));
    }

    void listedWhileAlive()
    {
        // A raw pointer is used because the test itself deletes the window halfway through. The
        // second lookup only compares the pointer value and doesn't touch the deleted object.
        SendWindow *window = openWindow(1);
        QVERIFY(SendWindow::openWindows().contains(window));
        delete window;
        QVERIFY(!SendWindow::openWindows().contains(window));
    }

    // The column names must match the names that caption() fetches, and each row supplies its
    // values in column order. Plain string literals are accepted for a QString column.
    void caption_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("caption");
        QTest::newRow("new mail") << 1 << "Send mail";
        QTest::newRow("new template") << 2 << "Edit template";
        QTest::newRow("edit template") << 3 << "Edit template";
        QTest::newRow("new post") << 6 << "Post message to newsgroup";
        QTest::newRow("follow-up") << 9 << "Post followup message to newsgroup";
        QTest::newRow("resend as mail") << 14 << "Resend message as mail";
        QTest::newRow("re-edit") << 16 << "Compose message";
        QTest::newRow("mailing list reply") << 19 << "Send reply by mail";
        QTest::newRow("supersede") << 22 << "Supersede message to newsgroup";
        // A number outside the known modes must still open a window, with the same general caption
        // as mode 16.
        QTest::newRow("out of range") << 40 << "Compose message";
    }

    void caption()
    {
        QFETCH(int, mode);
        QFETCH(QString, caption);
        WindowPtr window(openWindow(mode));
        // Only the start of the title is compared, up to and including the separator, so what
        // follows the dash is free to vary.
        QVERIFY(window->windowTitle().startsWith(caption + QStringLiteral(" - ")));
    }

    // The two template modes don't survive construction: 2 turns into 1 and 3 into 13. From then
    // on editsTemplate() is what tells such a window from an ordinary one, so code that looks at
    // mode() alone can't see the difference.
    void templateModes()
    {
        WindowPtr fresh(openWindow(2));
        QCOMPARE(int(fresh->mode()), 1);
        QVERIFY(fresh->editsTemplate());
        // A template is saved and not sent, so the send and mail/news actions aren't merely
        // disabled but don't exist. Code that looks them up by name must expect null here.
        QVERIFY(!fresh->action(QStringLiteral("ToggleMailNews")));
        QVERIFY(!fresh->action(QStringLiteral("SendMail")));
        QVERIFY(fresh->standardToolBar()->actions().contains(fresh->action(QStringLiteral("SaveTemplate"))));
        WindowPtr edit(openWindow(3));
        QCOMPARE(int(edit->mode()), 13);
        QVERIFY(edit->editsTemplate());
    }

    void modeClasses_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("mail");
        QTest::addColumn<bool>("news");
        QTest::addColumn<bool>("reply");
        QTest::newRow("1") << 1 << true << false << false;
        QTest::newRow("6") << 6 << false << true << false;
        QTest::newRow("8") << 8 << true << false << true;
        QTest::newRow("10") << 10 << false << true << true;
        // Mode 16 belongs to none of the three classes, so "not mail" must not be read as "news".
        QTest::newRow("16") << 16 << false << false << false;
        QTest::newRow("21") << 21 << true << false << true;
        QTest::newRow("22") << 22 << false << true << false;
    }

    void modeClasses()
    {
        QFETCH(int, mode);
        QFETCH(bool, mail);
        QFETCH(bool, news);
        QFETCH(bool, reply);
        WindowPtr window(openWindow(mode));
        QCOMPARE(window->isMail(), mail);
        QCOMPARE(window->isNews(), news);
        QCOMPARE(window->isReply(), reply);
        QVERIFY(!window->isPostedAndMailed());
        // Posted and mailed takes both a news mode and a Cc recipient. The same address in a mail
        // window leaves the answer false, which is why the expected value is simply the news
        // column.
        window->recipients().cc = QStringLiteral("a@example.org");
        QCOMPARE(window->isPostedAndMailed(), news);
    }

    // Toggling twice doesn't always lead back. Reply modes return, as in 7 to 9 to 7, but a
    // forward (11) becomes a new post (6), which then toggles to a new mail (1). Mode 16 has no
    // counterpart and stays as it is.
    void toggleMailNews_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("toggled");
        QTest::addColumn<int>("back");
        QTest::newRow("reply") << 7 << 9 << 7;
        QTest::newRow("reply to all") << 8 << 10 << 8;
        QTest::newRow("forward") << 11 << 6 << 1;
        QTest::newRow("resend") << 13 << 15 << 13;
        QTest::newRow("re-edit") << 16 << 16 << 16;
    }

    void toggleMailNews()
    {
        QFETCH(int, mode);
        QFETCH(int, toggled);
        QFETCH(int, back);
        WindowPtr window(openWindow(mode));
        const QByteArray data("payload\n");
        window->addAttachment(QStringLiteral("note.txt"), QStringLiteral("text/plain"), QString(),
                              &data, true);
        // Subject, body and attachment are all filled before the toggle because the header rows
        // differ between mail and news, and the user's input has to survive that change.
        window->headerFields().subjectEdit->setText(QStringLiteral("kept subject"));
        window->bodyEditor()->setPlainText(QStringLiteral("kept body"));
        window->slotToggleMailNews();
        QCOMPARE(int(window->mode()), toggled);
        QCOMPARE(window->headerFields().subjectEdit->text(), QStringLiteral("kept subject"));
        QCOMPARE(window->bodyEditor()->toPlainText(), QStringLiteral("kept body"));
        QCOMPARE(window->attachmentItems().size(), 1);
        const SendAttachment *kept = window->attachmentItems().first()->attachment;
        QCOMPARE(kept->name(), QStringLiteral("note.txt"));
        QCOMPARE(kept->mimeType(), QStringLiteral("text/plain"));
        QCOMPARE(*kept->data(), data);
        QVERIFY(window->hasUnsavedChanges());
        // yEnc is offered in news windows only, so the toggle must update the action as well as
        // the mode. In the mode 16 row both sides are false.
        QCOMPARE(window->action(QStringLiteral("UseYEnc"))->isEnabled(), window->isNews());
        window->slotToggleMailNews();
        QCOMPARE(int(window->mode()), back);
        QCOMPARE(window->attachmentItems().size(), 1);
    }

    // A row that the window doesn't show has a null field pointer, so these checks test presence
    // directly. A follow-up has newsgroups and Cc but no To, and even the advanced rows bring no
    // Bcc in news mode.
    void newsWindowRows()
    {
        WindowPtr news(openWindow(9));
        QVERIFY(!news->headerFields().toEdit);
        QVERIFY(news->headerFields().newsgroupsEdit);
        QVERIFY(news->headerFields().ccEdit);
        news->action(QStringLiteral("ShowAdvanced"))->setChecked(true);
        QVERIFY(news->advancedShown());
        QVERIFY(!news->headerFields().bccEdit);
        QVERIFY(news->headerFields().followupToEdit);
        QVERIFY(news->headerFields().fileInEdit);
        QVERIFY(news->headerFields().replyToCombo);
    }

    // Hiding the advanced rows nulls their field pointers, so the typed text has to be kept
    // elsewhere and put back when the rows return. The fields are fetched anew from headerFields()
    // at each step, since a pointer kept from before the toggle would be stale.
    void advancedRowsKeepValues()
    {
        WindowPtr window(openWindow(1));
        window->action(QStringLiteral("ShowAdvanced"))->setChecked(true);
        QVERIFY(window->headerFields().bccEdit);
        window->headerFields().bccEdit->lineEdit()->setText(QStringLiteral("hidden@example.org"));
        window->headerFields().replyToCombo->setEditText(QStringLiteral("answers@example.org"));
        window->action(QStringLiteral("ShowAdvanced"))->setChecked(false);
        QVERIFY(!window->headerFields().bccEdit);
        QVERIFY(!window->headerFields().replyToCombo);
        window->action(QStringLiteral("ShowAdvanced"))->setChecked(true);
        QCOMPARE(window->headerFields().bccEdit->lineEdit()->text(), QStringLiteral("hidden@example.org"));
        QCOMPARE(window->headerFields().replyToCombo->currentText(), QStringLiteral("answers@example.org"));
    }

    // The rows mix upper and lower case on purpose, as in Windows and windows or MacOSX and
    // macosx, because keymap names match regardless of case. An empty key sequence means that the
    // action exists but has no shortcut, which is also the result for an unknown keymap name.
    void keymaps_data()
    {
        QTest::addColumn<QString>("keymap");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QKeySequence>("key");
        QTest::newRow("windows send") << "Windows" << "SendMail"
                                      << QKeySequence(QKeyCombination(Qt::ControlModifier, Qt::Key_Return));
        QTest::newRow("classic send") << "classic" << "SendMail" << QKeySequence(QStringLiteral("Ctrl+Shift+G"));
        QTest::newRow("classic snip") << "classic" << "Snip" << QKeySequence(QStringLiteral("Ctrl+Shift+N"));
        QTest::newRow("classic number list") << "classic" << "NumberList" << QKeySequence(QStringLiteral("Ctrl+Shift+N"));
        QTest::newRow("linux rewrap") << "Linux" << "RewrapParagraph"
                                      << QKeySequence(QKeyCombination(Qt::ControlModifier, Qt::Key_Backslash));
        QTest::newRow("mac redo") << "MacOSX" << "Redo" << QKeySequence(QStringLiteral("Ctrl+Shift+Z"));
        QTest::newRow("mac close") << "macosx" << "Close" << QKeySequence(QStringLiteral("Ctrl+W"));
        QTest::newRow("windows has no close key") << "windows" << "Close" << QKeySequence();
        QTest::newRow("unknown keymap") << "windows95" << "Copy" << QKeySequence();
    }

    void keymaps()
    {
        QFETCH(QString, keymap);
        QFETCH(QString, action);
        QFETCH(QKeySequence, key);
        Config::setString(ConfigKey::DefaultKeymap, keymap);
        WindowPtr window(openWindow(1));
        // Checked first so that a missing action fails the test here and isn't dereferenced on the
        // next line.
        QVERIFY(window->action(action));
        QCOMPARE(window->action(action)->shortcut(), key);
    }

    // Shows that a shortcut set in a mail window reaches a news window, and that it does so
    // through saved state as well as through memory.
    void shortcutsShared()
    {
        {
            WindowPtr first(openWindow(1));
            first->setShortcut(QStringLiteral("Copy"), QKeySequence(QStringLiteral("Ctrl+K")));
            first->saveWindowState();
        }
        // With the first window gone and the shared map emptied, the state written by
        // saveWindowState() is the only place Ctrl+K can come from. Without this step the map
        // alone would satisfy the checks.
        SendWindow::sharedShortcuts().clear();
        WindowPtr second(openWindow(6));
        QCOMPARE(second->action(QStringLiteral("Copy"))->shortcut(), QKeySequence(QStringLiteral("Ctrl+K")));
        QCOMPARE(SendWindow::sharedShortcuts().value(QStringLiteral("Copy")), QKeySequence(QStringLiteral("Ctrl+K")));
    }

    // Each letter stands for an action and a blank for a separator. Blanks are collapsed when
    // doubled and dropped at either end, and an unknown letter vanishes without leaving a gap. In
    // "S DA uR", S gives Po, D and A give SaAt after a separator, and u and R give UnRe after
    // another.
    void toolbarLayout_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<QString>("shown");
        QTest::newRow("two blanks give one separator") << "S  D" << "Po Sa";
        QTest::newRow("leading and trailing blanks") << " S D " << "Po Sa";
        QTest::newRow("unknown code between") << "SxD" << "PoSa";
        QTest::newRow("default") << "S DA uR" << "Po SaAt UnRe";
    }

    void toolbarLayout()
    {
        QFETCH(QString, layout);
        QFETCH(QString, shown);
        Config::setString(ConfigKey::ToolbarSendMain, layout);
        // Mode 6 is a news window, so the letter S yields PostNews, shown as Po. In a mail window
        // the expected texts would differ.
        WindowPtr window(openWindow(6));
        QCOMPARE(toolbarText(window->standardToolBar(), window.get()), shown);
    }

    // The layout setting names only the B button, yet the font family and size boxes must still
    // come first. They aren't governed by the setting.
    void formattingToolbarStartsWithFontBoxes()
    {
        Config::setString(ConfigKey::ToolbarSendFormat, QStringLiteral("B"));
        WindowPtr window(openWindow(1));
        const QList<QAction *> entries = window->formattingToolBar()->actions();
        // Guards the three at() calls below, which require a valid index.
        QVERIFY(entries.size() >= 3);
        QCOMPARE(window->formattingToolBar()->widgetForAction(entries.at(0)), window->fontFamilyBox());
        QCOMPARE(window->formattingToolBar()->widgetForAction(entries.at(1)), window->fontSizeBox());
        QCOMPARE(entries.at(2), window->action(QStringLiteral("Bold")));
    }

    // MIME, UU and yEnc act as one choice. Turning yEnc on clears MIME, and turning it off falls
    // back to UU, not to the MIME setting the window started with.
    void encodingChoice()
    {
        Config::setBool(ConfigKey::UseMIMEForNews, true);
        WindowPtr news(openWindow(6));
        QVERIFY(news->options().useMime);
        news->action(QStringLiteral("UseYEnc"))->setChecked(true);
        QVERIFY(!news->options().useMime);
        QVERIFY(news->options().useYEnc);
        QVERIFY(!news->action(QStringLiteral("UseMIME"))->isChecked());
        news->action(QStringLiteral("UseYEnc"))->setChecked(false);
        QVERIFY(news->action(QStringLiteral("UseUU"))->isChecked());
        QVERIFY(!news->options().useYEnc);
        WindowPtr mail(openWindow(1));
        QVERIFY(!mail->action(QStringLiteral("UseYEnc"))->isEnabled());
    }

    // High and low exclude each other, but unlike in a plain exclusive group both may be off.
    // Checking one unchecks the other, and unchecking the active one must leave normal importance
    // and not switch to the opposite.
    void importance()
    {
        WindowPtr window(openWindow(1));
        window->action(QStringLiteral("HighImportance"))->setChecked(true);
        window->action(QStringLiteral("LowImportance"))->setChecked(true);
        QVERIFY(!window->action(QStringLiteral("HighImportance"))->isChecked());
        window->action(QStringLiteral("HighImportance"))->setChecked(true);
        QVERIFY(!window->action(QStringLiteral("LowImportance"))->isChecked());
        window->action(QStringLiteral("HighImportance"))->setChecked(false);
        QVERIFY(!window->options().highImportance);
        QVERIFY(!window->options().lowImportance);
    }

    void richTextOff()
    {
        Config::setBool(ConfigKey::SendRichTextMail, true);
        WindowPtr window(openWindow(1));
        QVERIFY(window->options().richText);
        window->bodyEditor()->setHtml(QStringLiteral("<b>bold</b> words"));
        window->action(QStringLiteral("UseHTML"))->setChecked(false);
        QCOMPARE(window->bodyEditor()->toPlainText(), QStringLiteral("bold words"));
        // The plain text reads the same with or without formatting, so the HTML is searched too.
        // Qt writes bold as a font weight of 700, and its absence shows that the formatting itself
        // was removed.
        QVERIFY(!window->bodyEditor()->toHtml().contains(QStringLiteral("font-weight:700")));
        QVERIFY(!window->action(QStringLiteral("Bold"))->isEnabled());
        QVERIFY(!window->action(QStringLiteral("FormattingToolbar"))->isEnabled());
        // Rewrapping works on plain text as well, so it must not be disabled along with the
        // formatting actions.
        QVERIFY(window->action(QStringLiteral("RewrapParagraph"))->isEnabled());
    }

    void parseHeaderText_data()
    {
        QTest::addColumn<QByteArray>("headers");
        QTest::addColumn<bool>("high");
        QTest::addColumn<bool>("low");
        QTest::addColumn<bool>("receipt");
        QTest::newRow("high in capitals with blanks") << QByteArray("Subject: s\nImportance: HIGH  ") << true << false << false;
        QTest::newRow("low") << QByteArray("Importance: low") << false << true << false;
        QTest::newRow("other") << QByteArray("Importance: normal") << false << false << false;
        QTest::newRow("receipt") << QByteArray("Disposition-Notification-To: a@example.org") << false << false << true;
        QTest::newRow("old receipt header") << QByteArray("Return-Receipt-To: a@example.org") << false << false << true;
    }

    // The parsed text replaces the earlier state and isn't merged into it: an option or subject
    // that the headers don't mention is cleared.
    void parseHeaderText()
    {
        QFETCH(QByteArray, headers);
        QFETCH(bool, high);
        QFETCH(bool, low);
        QFETCH(bool, receipt);
        WindowPtr window(openWindow(1));
        // All three options start out true so that a false result proves the parser reset them. In
        // the "other" row, for example, all three must change from true to false.
        window->options().highImportance = window->options().lowImportance = window->options().requestReceipt = true;
        window->headers().subject = QStringLiteral("old");
        window->parseHeaderText(headers);
        QCOMPARE(window->options().highImportance, high);
        QCOMPARE(window->options().lowImportance, low);
        QCOMPARE(window->options().requestReceipt, receipt);
        // Only the first row carries a Subject line, so the other rows expect the old subject to
        // be emptied.
        QCOMPARE(window->headers().subject, headers.startsWith("Subject") ? QStringLiteral("s") : QString());
    }

    // Editing headers as text swaps the field rows for one editor and back again. While the editor
    // is open the fields don't exist, so their contents must be written into the text on entry and
    // parsed out of it on return.
    void headerEditingRoundTrip()
    {
        WindowPtr window(openWindow(1));
        window->headerFields().toEdit->lineEdit()->setText(QStringLiteral("someone@example.org"));
        window->headerFields().subjectEdit->setText(QStringLiteral("hello"));
        window->action(QStringLiteral("EditHeaders"))->setChecked(true);
        QVERIFY(window->headerEditor());
        QVERIFY(!window->headerFields().toEdit);
        QVERIFY(!window->action(QStringLiteral("ShowAdvanced"))->isEnabled());
        QVERIFY(window->headerEditor()->toPlainText().contains(QStringLiteral("To: someone@example.org")));
        window->headerEditor()->setPlainText(QStringLiteral("To: other@example.org\nSubject: changed\nBcc: b@example.org\n"));
        window->action(QStringLiteral("EditHeaders"))->setChecked(false);
        QVERIFY(!window->headerEditor());
        QCOMPARE(window->headerFields().toEdit->lineEdit()->text(), QStringLiteral("other@example.org"));
        QCOMPARE(window->headerFields().subjectEdit->text(), QStringLiteral("changed"));
        // The Bcc line typed in the editor needs a row that only the advanced view has, so the
        // window must open that view by itself. Otherwise the address would be present but out of
        // sight.
        QVERIFY(window->advancedShown());
        QCOMPARE(window->headerFields().bccEdit->lineEdit()->text(), QStringLiteral("b@example.org"));
        QVERIFY(window->action(QStringLiteral("ShowAdvanced"))->isEnabled());
    }

    void closePrompt()
    {
        ScriptedPrompts prompts;
        auto *window = openWindow(1);
        // QPointer turns null when the window is destroyed. A WindowPtr would be wrong here,
        // because a successful close() leads to the window being deleted and it would then be
        // deleted twice.
        QPointer<SendWindow> guard(window);
        window->show();
        QVERIFY(!window->hasUnsavedChanges());
        const QByteArray data("x");
        window->addAttachment(QStringLiteral("a.bin"), QString(), QString(), &data, true);
        // An answer is scripted before each close(), as the prompt appears during that call.
        // Answers 2 and 0 leave the window open and answer 1 lets it close.
        prompts.button(2);
        QVERIFY(!window->close());
        QVERIFY(guard);
        QCOMPARE(prompts.last().buttons.value(1), QStringLiteral("&Resume Editing"));
        prompts.button(0);
        QVERIFY(!window->close());
        prompts.button(1);
        QVERIFY(window->close());
        // The deletion may be deferred to the event loop, so this check keeps processing events
        // until the pointer clears or the time runs out.
        QTRY_VERIFY(!guard);
    }

    void signatureChangeKeepsState()
    {
        Identity *me = makeIdentity(QStringLiteral("Me"), QStringLiteral("me@example.org"), 1);
        QVERIFY(me->writeSignature(QStringLiteral("one"), QStringLiteral("first sig")));
        QVERIFY(me->writeSignature(QStringLiteral("two"), QStringLiteral("second\nsig")));
        WindowPtr window(openWindow(1));
        window->bodyEditor()->setPlainText(QStringLiteral("text\n"));
        // Clears the mark left by the body text, so the last check shows that swapping signatures
        // doesn't by itself count as a user's edit.
        window->setModified(false);
        window->setSignature(me, me->readSignature(QStringLiteral("one")), false);
        window->setSignature(me, me->readSignature(QStringLiteral("two")), false);
        // A single separator shows that the second signature replaced the first and wasn't added
        // below it. The stored text "second\nsig" has no final newline, and the body ends with
        // one.
        QCOMPARE(window->bodyEditor()->toPlainText().count(QStringLiteral("-- \n")), 1);
        QVERIFY(window->bodyEditor()->toPlainText().endsWith(QStringLiteral("-- \nsecond\nsig\n")));
        QVERIFY(!window->hasUnsavedChanges());
    }

    void identityChangeFillsReplyTo()
    {
        Identity *me = makeIdentity(QStringLiteral("Me"), QStringLiteral("me@example.org"), 1);
        me->replyTo = QStringLiteral("replies@example.org");
        WindowPtr window(openWindow(1));
        // The identity is found from its formatted address. Its reply address goes into
        // recipients() at once, although the Reply-To row isn't shown yet, and the row picks it up
        // when the advanced view opens.
        window->slotIdentityChanged(QStringLiteral("Me <me@example.org>"));
        QCOMPARE(window->identity(), me);
        QVERIFY(window->recipients().replyTo.contains(QStringLiteral("replies@example.org")));
        window->action(QStringLiteral("ShowAdvanced"))->setChecked(true);
        QVERIFY(window->headerFields().replyToCombo->currentText().contains(QStringLiteral("replies@example.org")));
        delete me;
        // The window doesn't own the identity and must notice its deletion, so identity() returns
        // null and not a dangling pointer.
        QVERIFY(!window->identity());
    }

    void securityDefaultsWithoutGpg()
    {
        Config::setBool(ConfigKey::SignPrivateByDefault, true);
        Config::setBool(ConfigKey::EncryptByDefault, true);
        WindowPtr window(openWindow(1));
        // The outcome depends on the machine running the test. With PGP available the defaults
        // apply; without it both options must stay off even though the settings ask for them.
        if (pgpAvailableHere()) {
            QVERIFY(window->options().sign);
            QVERIFY(window->options().encrypt);
        } else {
            QVERIFY(!window->options().sign);
            QVERIFY(!window->options().encrypt);
        }
        WindowPtr news(openWindow(6));
        // Encryption by default is for mail only, so this holds whether or not PGP is available.
        QVERIFY(!news->options().encrypt);
    }

    void recipientPreferences()
    {
        // Locals are destroyed in reverse order, so the window goes first, then the installed
        // port, and the contact book last. Declaring the book later would leave the port referring
        // to an object that is already gone.
        LatinContacts contactBook;
        InstalledPort<RecipientContacts> installed(recipientContacts(), contactBook);
        WindowPtr window(openWindow(1));
        window->headerFields().toEdit->lineEdit()->setText(QStringLiteral("latin1@example.org, latin2@example.org"));
        // Drops earlier reports so that the count below covers only this call.
        process().messages->clear();
        window->slotRecipientsChanged();
        // MIB 4 is ISO-8859-1, the charset of the first address, so for the charset the earlier
        // entry wins.
        QCOMPARE(window->options().charsetMib, 4);
        QCOMPARE(reportTexts().size(), 1);
        QVERIFY(reportTexts().first().contains(QStringLiteral("differing send option")));
        // The later entry decides the receipt, unless the user chose.
        QVERIFY(!window->action(QStringLiteral("RequestReceipt"))->isChecked());
        window->headerFields().toEdit->lineEdit()->setText(QStringLiteral("latin1@example.org"));
        window->slotRecipientsChanged();
        QVERIFY(window->action(QStringLiteral("RequestReceipt"))->isChecked());
        // The receipt was switched on from the contact's preference, and that must not be recorded
        // as the user's own choice, or later recipient changes could no longer alter it.
        QVERIFY(!window->options().receiptSetByUser);
    }

    // With SORVELLE_SCREENSHOT_DIR set (scripts/screenshots.sh, under Xvfb) the window is saved
    // in mail mode with its advanced rows and two attachments, and in news mode.
    void screenshots()
    {
        const QString directory = qEnvironmentVariable("SORVELLE_SCREENSHOT_DIR");
        if (directory.isEmpty())
            QSKIP("screenshots are taken by scripts/screenshots.sh");
        makeIdentity(QStringLiteral("Ann Example"), QStringLiteral("ann@example.org"), 1,
                     IdentityFlag::Primary);
        WindowPtr mail(openWindow(1));
        mail->show();
        mail->headerFields().toEdit->lineEdit()->setText(QStringLiteral("Bob <bob@example.net>"));
        mail->headerFields().ccEdit->lineEdit()->setText(QStringLiteral("carol@example.com"));
        mail->headerFields().subjectEdit->setText(QStringLiteral("Minutes of the meeting"));
        mail->action(QStringLiteral("ShowAdvanced"))->setChecked(true);
        mail->bodyEditor()->setPlainText(QStringLiteral("Hello Bob,\n\nthe minutes and the plan are attached.\n\nAnn\n"));
        const QByteArray minutes("Minutes\n");
        mail->addAttachment(QStringLiteral("minutes.txt"), QStringLiteral("text/plain"), QString(), &minutes, true);
        mail->addAttachment(QStringLiteral("plan.pdf"), QStringLiteral("application/pdf"), QString(), &minutes, true);
        QVERIFY(QTest::qWaitForWindowExposed(mail.get()));
        // An exposed window may not have finished laying out and painting, so the event loop runs
        // a little longer before anything is measured or grabbed.
        QTest::qWait(200);
        // Xvfb's 1280 by 1024 screen without a window manager, and no saved geometry.
        QCOMPARE(mail->size(), QSize(600, 682));
        // The window is centred on the screen: (1280 - 600) / 2 = 340 and (1024 - 682) / 2 = 171.
        // A change to the default size therefore shifts the expected position too.
        QCOMPARE(mail->pos(), QPoint(340, 171));
        QVERIFY(mail->grab().save(directory + QStringLiteral("/compose-mail.png")));

        WindowPtr news(openWindow(6));
        news->show();
        news->headerFields().newsgroupsEdit->lineEdit()->setText(QStringLiteral("alt.test, comp.mail.misc"));
        news->headerFields().subjectEdit->setText(QStringLiteral("Question about threading"));
        news->bodyEditor()->setPlainText(QStringLiteral("Does anyone know how the threads are built?\n"));
        QVERIFY(QTest::qWaitForWindowExposed(news.get()));
        QTest::qWait(200);
        QVERIFY(news->grab().save(directory + QStringLiteral("/compose-news.png")));
    }

    // Quoted lines of the body are coloured exactly when the colouring setting is on.
    void bodyColouringFollowsSetting_data()
    {
        QTest::addColumn<bool>("colouring");
        QTest::newRow("colouring on") << true;
        QTest::newRow("colouring off") << false;
    }

    void bodyColouringFollowsSetting()
    {
        QFETCH(bool, colouring);
        Config::setBool(ConfigKey::ReadUseColouring, colouring);
        WindowPtr window(openWindow(1));
        window->bodyEditor()->setPlainText(QStringLiteral("> quoted line\nplain line\n"));
        // Lets any queued colouring work run before the layout is inspected.
        QCoreApplication::processEvents();
        const QTextBlock quoted = window->bodyEditor()->document()->firstBlock();
        // These formats are the display ones laid over the text, separate from the document's own
        // character formats. The first block is the quoted line, so an empty list means that it
        // isn't coloured.
        QCOMPARE(!quoted.layout()->formats().isEmpty(), colouring);
    }

private:
    static bool pgpAvailableHere();
};

// The null test comes first because pgp() may have no object to ask. Being outside the private
// slots, this function isn't run as a test.
bool TestSendWindow::pgpAvailableHere() { return pgp() && pgp()->isAvailable(); }

// Supplies main() with the application object that widgets need. The moc include after it is
// required because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(TestSendWindow)
#include "tst_sendwindow.moc"
