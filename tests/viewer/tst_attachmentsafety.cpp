/*
 * Checks when opening an attachment needs a confirmation and what the prompt says, and then the
 * helpers that make names, sender labels and header values fit for display or for a file path.
 * Most tests are tables of input and expected text. ScriptedPrompts supplies the button presses
 * and keeps the requests, so a test can tell a question that was answered from one never asked.
 * The configuration is shared by the tests, and init() resets it before each of them and before
 * each data row.
 */
#include "scriptedprompts.h"
#include "testenvironment.h"
#include "toolkit/settings/config.h"
#include "toolkit/util/privatetemp.h"
#include "viewer/attachmentsafety_p.h"
#include "viewer/msgviewheader_p.h"

#include <QFileInfo>
#include <QTest>

class TestAttachmentSafety : public QObject
{
    Q_OBJECT

private:
    TestEnvironment *environment = nullptr;

private slots:
    void initTestCase() { environment = new TestEnvironment; }
    void cleanupTestCase() { delete environment; }
    // Qt Test calls this for each data row too, so a confirmation silenced by one row cannot hide
    // the prompt expected by the next.
    void init() { Config::resetToDefaults(); }

    void confirmOpen_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("silenced");
        QTest::addColumn<bool>("prompted");
        QTest::addColumn<bool>("warned");  // deceptive: warning and no check box
        QTest::newRow("two extensions") << "report.pdf.exe" << "application/octet-stream" << false << true << true;
        // The name is enough for the warning here: no type is declared, and silencing does not
        // help.
        QTest::newRow("two extensions, silenced") << "report.pdf.exe" << "" << true << true << true;
        QTest::newRow("five blanks") << "invoice     .pdf" << "application/pdf" << false << true << true;
        // Either half would be harmless by itself; the disagreement between the .txt name and the
        // declared image type brings the warning.
        QTest::newRow("text declared as image") << "a.txt" << "image/png" << true << true << true;
        QTest::newRow("desktop entry") << "x.desktop" << "" << true << true << true;
        QTest::newRow("desktop entry by type") << "notes" << "application/x-desktop" << true << true << true;
        QTest::newRow("executable") << "setup" << "application/x-executable" << true << true << true;
        QTest::newRow("shell script") << "run.sh" << "text/plain" << true << true << true;
        QTest::newRow("appimage") << "tool.AppImage" << "application/octet-stream" << true << true << true;
        // Opens without a question although nothing is silenced. Rows like this one expect no
        // prompt, so none is scripted for them.
        QTest::newRow("safe text") << "a.txt" << "text/plain" << false << false << false;
        // The list of harmless extensions is matched with its case: "a.TXT" is asked about where
        // "a.txt" is not, but without the deception warning.
        QTest::newRow("capital extension not safe") << "a.TXT" << "text/plain" << false << true << false;
        QTest::newRow("no name, safe type") << "" << "image/png" << false << false << false;
        // This row and the next differ only in the silenced flag, which shows that the setting
        // alone decides for an ordinary type.
        QTest::newRow("pdf asked") << "doc.pdf" << "application/pdf" << false << true << false;
        QTest::newRow("pdf silenced") << "doc.pdf" << "application/pdf" << true << false << false;
    }

    void confirmOpen()
    {
        QFETCH(QString, name);
        QFETCH(QString, type);
        QFETCH(bool, silenced);
        QFETCH(bool, prompted);
        QFETCH(bool, warned);
        // The same bit that ticking the check box stores, as tickSilencesOnlyHonestAttachments()
        // verifies.
        if (silenced)
            Config::setInt(ConfigKey::DisabledConfirmations, 0x2000);
        ScriptedPrompts prompts;
        // Buttons count from 1, so this presses "&Open". It is queued only where a prompt is
        // expected; pending() being 0 afterwards shows that it was used.
        if (prompted)
            prompts.button(1);
        // True in both cases: either Open was pressed or there was nothing to ask.
        QVERIFY(confirmOpenAttachment(name, type, nullptr));
        QCOMPARE(prompts.pending(), 0);
        QCOMPARE(prompts.requests().size(), qsizetype(prompted ? 1 : 0));
        if (!prompted)
            return;
        const PromptRequest request = prompts.last();
        QCOMPARE(request.buttons, (QStringList{"&Open", "&Don't Open"}));
        // Button 2 is "&Don't Open", so pressing Enter without reading declines.
        QCOMPARE(request.defaultButton, 2);
        QCOMPARE(request.text.startsWith(QStringLiteral("WARNING: This attachment's type may be deceptive")), warned);
        // A deceptive attachment gets no check box, so its warning cannot be switched off from the
        // prompt.
        QCOMPARE(request.checkText.isEmpty(), warned);
        QVERIFY(request.text.contains(QStringLiteral("\n\nFile name: ") + (name.isEmpty() ? QStringLiteral("Untitled") : name) + QStringLiteral("\nFile type: ")));
    }

    // Once "Don't ask me this again" is ticked, what the desktop would run, and a name that
    // shows itself in another order than it is, are still asked about, by the MIME
    // database's reading of name, type and content.
    void alwaysAsked_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("shown"); // the name as the prompt writes it
        QTest::newRow("Java archive") << "game.jar" << "" << QByteArray() << "game.jar";
        QTest::newRow("Windows program") << "setup.exe" << "application/octet-stream" << QByteArray() << "setup.exe";
        QTest::newRow("Windows installer") << "setup.msi" << "" << QByteArray() << "setup.msi";
        QTest::newRow("batch file") << "run.bat" << "application/octet-stream" << QByteArray() << "run.bat";
        QTest::newRow("Flatpak reference") << "app.flatpakref" << "" << QByteArray() << "app.flatpakref";
        QTest::newRow("untitled program by type") << "" << "application/x-ms-dos-executable" << QByteArray()
                                                  << "Untitled";
        QTest::newRow("Python script") << "tool.py" << "text/plain" << QByteArray() << "tool.py";
        // Name and type both claim a PDF, so the content alone gives the program away. The literal
        // is split after \x7f because E and F are hex digits and would be read as part of the
        // escape. The length 7 covers the bytes written out, and 120 zeros bring the data to 127
        // bytes.
        QTest::newRow("program by content") << "photo.pdf" << "application/pdf"
                                            << QByteArray("\x7f" "ELF\x02\x01\x01", 7) + QByteArray(120, '\0')
                                            << "photo.pdf";
        // The prompt spells the control character out as <U+202E>, so the name is read in its real
        // order.
        QTest::newRow("right-to-left override") << QStringLiteral("invoice\u202Etxt.jar") << "" << QByteArray()
                                                << QStringLiteral("invoice<U+202E>txt.jar");
        // A plain .txt name with type text/plain opens without a question, so the prompt here is
        // due to the isolate character alone.
        QTest::newRow("isolate in a safe name") << QStringLiteral("a\u2066b.txt") << "text/plain" << QByteArray()
                                                << QStringLiteral("a<U+2066>b.txt");
    }

    void alwaysAsked()
    {
        QFETCH(QString, name);
        QFETCH(QString, type);
        QFETCH(QByteArray, data);
        QFETCH(QString, shown);
        // With the ordinary question silenced, a prompt can come only from the rule under test.
        Config::setInt(ConfigKey::DisabledConfirmations, 0x2000);
        ScriptedPrompts prompts;
        // Declines, so the call must return false.
        prompts.button(2);
        QVERIFY(!confirmOpenAttachment(name, type, nullptr, data));
        QCOMPARE(prompts.requests().size(), qsizetype(1));
        QVERIFY(prompts.last().checkText.isEmpty());
        // The line break on either side pins the whole name, so extra text before or after it
        // fails too. The full prompt is printed on failure.
        QVERIFY2(prompts.last().text.contains(QStringLiteral("\nFile name: ") + shown + QStringLiteral("\n")),
                 qPrintable(prompts.last().text));
    }

    void fileTypeLine_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("shown");
        // The declared type comes first, then the one found by extension, then "Unknown".
        QTest::newRow("declared") << "doc.pdf" << "application/pdf" << "application/pdf";
        QTest::newRow("by extension") << "doc.pdf" << "" << "application/pdf";
        // The generic octet-stream type counts as no type, whatever its case, and "blob" has no
        // extension to fall back on.
        QTest::newRow("octet stream") << "blob" << "APPLICATION/OCTET-STREAM" << "Unknown";
        QTest::newRow("nothing") << "blob" << "" << "Unknown";
    }

    void fileTypeLine()
    {
        QFETCH(QString, name);
        QFETCH(QString, type);
        QFETCH(QString, shown);
        ScriptedPrompts prompts;
        prompts.button(2);
        QVERIFY(!confirmOpenAttachment(name, type, nullptr));
        // The type is the last thing in the prompt, so endsWith() also catches anything appended
        // to it.
        QVERIFY(prompts.last().text.endsWith(QStringLiteral("\nFile type: ") + shown));
    }

    // Follows one tick through three attachments: a PDF that stores it, a zip that profits from
    // it, and a desktop entry that is asked about all the same.
    void tickSilencesOnlyHonestAttachments()
    {
        ScriptedPrompts prompts;
        // The second argument ticks the check box along with the button press.
        prompts.button(1, true);
        QVERIFY(confirmOpenAttachment(QStringLiteral("doc.pdf"), QStringLiteral("application/pdf"), nullptr));
        QCOMPARE(Config::getInt(ConfigKey::DisabledConfirmations) & 0x2000, 0x2000);
        // No button is queued for this one. The tick was made on a PDF but holds for a zip too, so
        // the setting is not kept per type, and the request count stays at 1.
        QVERIFY(confirmOpenAttachment(QStringLiteral("b.zip"), QStringLiteral("application/zip"), nullptr));
        QCOMPARE(prompts.requests().size(), qsizetype(1));
        prompts.button(2, true);
        QVERIFY(!confirmOpenAttachment(QStringLiteral("x.desktop"), QString(), nullptr));
        QCOMPARE(prompts.requests().size(), qsizetype(2));
    }

    void safeNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("safe");
        // An empty name, "." and ".." cannot name a file, so they are replaced as a whole.
        QTest::newRow("empty") << "" << "Untitled";
        QTest::newRow("dot") << "." << "Untitled";
        QTest::newRow("dot dot") << ".." << "Untitled";
        // Each control character becomes one underscore: line feed, tab and 0x7f give "a_b_c_".
        QTest::newRow("controls") << QStringLiteral("a\nb\tc\x7f") << "a_b_c_";
        // Slashes turn into dashes and the two leading dots go, so the result is neither a path
        // nor a hidden file. The inner ".." may stay, as without slashes it is plain text.
        QTest::newRow("slashes") << "../../etc/passwd" << "-..-etc-passwd";
        QTest::newRow("plain") << "report.pdf" << "report.pdf";
    }

    void safeNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, safe);
        QCOMPARE(safeAttachmentName(name), safe);
        // The temporary path must keep the name exactly; uniqueness has to come from the directory
        // instead.
        const QString path = uniqueTempPath(safeAttachmentName(name));
        QVERIFY(!path.isEmpty());
        QCOMPARE(QFileInfo(path).fileName(), safe);
        const QFileInfo directory(QFileInfo(path).path());
        // The mask keeps Qt's user, group and other bits and leaves out the separate owner bits
        // (0x7000). What remains must be 0x0700: full access for the user and none for anyone
        // else.
        QCOMPARE(int(directory.permissions() & 0x0777), int(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser));
    }

    void displayName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("shown");
        // The extension of the declared type is appended, not swapped in, so the misleading .exe
        // stays visible.
        QTest::newRow("program named, jpeg declared") << "photo.exe" << "image/jpeg" << "photo.exe.jpg";
        // Any extension that fits the type will do: .jpeg is kept although the row above adds
        // .jpg.
        QTest::newRow("agreeing") << "photo.jpeg" << "image/jpeg" << "photo.jpeg";
        QTest::newRow("no extension") << "notes" << "text/plain" << "notes.txt";
        QTest::newRow("no type") << "a.bin" << "" << "a.bin";
        // A type without a known extension leaves the name alone.
        QTest::newRow("unknown type") << "a.pdf" << "application/x-foo" << "a.pdf";
        QTest::newRow("nameless") << "" << "text/html" << "Untitled.html";
    }

    void displayName()
    {
        QFETCH(QString, name);
        QFETCH(QString, type);
        QFETCH(QString, shown);
        // With false as the last argument a nameless attachment is plain "Untitled", with no
        // number.
        QCOMPARE(attachmentDisplayName(name, type, false), shown);
    }

    void numberedUntitled()
    {
        const QString first = attachmentDisplayName(QString(), QStringLiteral("text/plain"), true);
        // The same call again must count one further.
        const QString second = attachmentDisplayName(QString(), QStringLiteral("text/plain"), true);
        QVERIFY(first.startsWith(QStringLiteral("Untitled")) && first.endsWith(QStringLiteral(".txt")));
        // Cuts the number out from between "Untitled" (8 characters) and ".txt" (4):
        // "Untitled3.txt" has 13, so mid(8, 1) gives "3". Only the step from first to second is
        // checked, as the starting number is not fixed. Text that is no number reads as 0 and
        // fails the next check.
        const int n = first.mid(8, first.size() - 12).toInt();
        QVERIFY(n >= 1);
        QCOMPARE(second, QStringLiteral("Untitled%1.txt").arg(n + 1));
    }

    void headerText_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("shorten");
        QTest::addColumn<QString>("shown");
        // Runs of white space, line breaks included, shrink to one space, and the ends are
        // trimmed.
        QTest::newRow("spaces") << "  a \n\t b  " << true << "a b";
        QTest::newRow("markup") << "<b>x</b> & \"y\"" << true << "&lt;b&gt;x&lt;/b&gt; &amp; &quot;y&quot;";
        // The input is 150 a, a space and 149 b. A break goes in after 80 characters without a
        // space, and the space starts the count again, which is why the middle line holds 70 a,
        // the space and 80 b. After 22 more b the text is cut and ends in dots.
        QTest::newRow("300 characters") << QString(150, u'a') + u' ' + QString(149, u'b') << true
                                        << QString(80, u'a') + u'\n' + QString(70, u'a') + u' '
                                               + QString(80, u'b') + u'\n' + QString(22, u'b') + "...";
        // Turning shortening off stops the cut, not the breaking of long words.
        QTest::newRow("not shortened") << QString(100, u'a') << false << QString(80, u'a') + u'\n' + QString(20, u'a');
        // 200 characters are under the cut, so the word is split 80, 80 and 40 with no dots.
        QTest::newRow("word of 200") << QString(200, u'x') << true
                                     << QString(80, u'x') + u'\n' + QString(80, u'x') + u'\n' + QString(40, u'x');
        // A word of exactly 80 gets no break, so none is left dangling at the end.
        QTest::newRow("exactly 80") << QString(80, u'x') << true << QString(80, u'x');
    }

    void headerText()
    {
        QFETCH(QString, value);
        QFETCH(bool, shorten);
        QFETCH(QString, shown);
        QCOMPARE(headerDisplayText(value, shorten), shown);
    }

    void fromLabel_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("label");
        // The form with a name ends in a space after the address; the form with a bare address
        // does not.
        QTest::newRow("name and address") << "Jane Doe <jane@example.org>"
                                          << "<b>From:</b> Jane Doe &lt;jane@example.org&gt; ";
        QTest::newRow("address only") << "jane@example.org" << "<b>From:</b> jane@example.org";
        // An address inside the quoted name is shown as part of the name, and the real sender
        // address still follows it.
        QTest::newRow("quoted name holding another address")
            << "\"Bank <support@bank.example>\" <attacker@evil.example>"
            << "<b>From:</b> Bank &lt;support@bank.example&gt; &lt;attacker@evil.example&gt; ";
        // The comment serves as the name and is moved to the front, although it comes last in the
        // input.
        QTest::newRow("comment holding another address")
            << "attacker@evil.example (Bank <support@bank.example>)"
            << "<b>From:</b> Bank &lt;support@bank.example&gt; &lt;attacker@evil.example&gt; ";
        // Written in square brackets here, where the open prompt uses angle brackets.
        QTest::newRow("bidi override in the name")
            << QString::fromUtf8("\"Ann\u202Egro.elpmaxe\" <x@evil.example>")
            << "<b>From:</b> Ann[U+202E]gro.elpmaxe &lt;x@evil.example&gt; ";
        QTest::newRow("ampersand in name") << "Eve & Co <e@example.org>"
                                           << "<b>From:</b> Eve &amp; Co &lt;e@example.org&gt; ";
    }

    void fromLabel()
    {
        QFETCH(QString, from);
        QFETCH(QString, label);
        QCOMPARE(fromLabelText(from), label);
    }

    void commaSpacing_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("spaced");
        // A space goes in after a comma unless one is there already, the text ends, or the comma
        // stands between two digits.
        QTest::newRow("simple") << "a,b" << "a, b";
        QTest::newRow("already spaced") << "a, b" << "a, b";
        QTest::newRow("trailing comma") << "a," << "a,";
        QTest::newRow("thousands") << "$1,000,000" << "$1,000,000";
        QTest::newRow("decimal comma") << "3,5 kg" << "3,5 kg";
        // One digit beside the comma is not enough to make it part of a number, so "1,a" and "a,1"
        // both get the space.
        QTest::newRow("number then word") << "1,a" << "1, a";
        QTest::newRow("word then number") << "a,1" << "a, 1";
        QTest::newRow("empty") << "" << "";
    }

    void commaSpacing()
    {
        QFETCH(QString, text);
        QFETCH(QString, spaced);
        QCOMPARE(commaSpaced(text), spaced);
    }
};

QTEST_MAIN(TestAttachmentSafety)
#include "tst_attachmentsafety.moc"
