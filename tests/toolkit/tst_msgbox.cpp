/*
 * Checks the answers, buttons, size and text format of two dialog classes, MsgBox and hQPromptBox,
 * and the text of the message box that showMessage puts up. Where a test covers both classes, a
 * promptBox column picks one and makeBox builds it, so a single test body serves either. Buttons
 * and the text label are looked up by object name (button1 to button3, text), so renaming them in
 * the dialogs breaks these tests. A box answers through QDialog::result(): the number of the
 * chosen button, or 0 after Escape.
 */
#include "scriptedprompts.h"
#include "testenvironment.h"
#include "toolkit/hqpromptbox.h"
#include "toolkit/msgbox.h"
#include "toolkit/promptservice.h"
#include "toolkit/util/showmessage.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <memory>

// The real dialogs, opened without a nested event loop (open()) and driven by keys and
// clicks, so nothing waits on a modal window.
class TestMsgBox : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void keys_data();
    void keys();
    void buttonsAndDefault_data();
    void buttonsAndDefault();
    void tickThenSecondButton_data();
    void tickThenSecondButton();
    void noCheckBoxWithoutCheckText();
    void sizeFixedOrResizable_data();
    void sizeFixedOrResizable();
    void captionIsDisplayName();
    void quotedTextShownAsItStands_data();
    void quotedTextShownAsItStands();
    void messageBoxTextShownAsItStands();

private:
    // Filled once in initTestCase and kept until the test object goes, so the tests here share one
    // environment.
    std::unique_ptr<TestEnvironment> environment;
};

namespace {

// The box has no parent, so the caller owns it and must delete it; the tests put it in a
// QScopedPointer. An empty button or check text means that part is left out.
QDialog *makeBox(bool promptBox, const QString &text, const QString &b1, const QString &b2,
                 const QString &b3, const QString &check, int defaultButton)
{
    if (promptBox)
        return new hQPromptBox(nullptr, QMessageBox::Information, text, b1, b2, b3, check,
                               defaultButton);
    return new MsgBox(nullptr, QMessageBox::Information, text, b1, b2, b3, check,
                      defaultButton);
}

// QDialog has no isTicked, so the concrete class has to be found first. Whatever is not a MsgBox
// is cast to hQPromptBox without a check, so pass only boxes that came from makeBox.
bool ticked(QDialog *box)
{
    if (auto *msg = qobject_cast<MsgBox *>(box))
        return msg->isTicked();
    return static_cast<hQPromptBox *>(box)->isTicked();
}

} // namespace

void TestMsgBox::initTestCase()
{
    environment.reset(new TestEnvironment);
    // captionIsDisplayName expects this name as the window title of a box.
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Orvane"));
}

void TestMsgBox::keys_data()
{
    QTest::addColumn<bool>("promptBox");
    QTest::addColumn<int>("defaultButton");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("stillOpen");
    QTest::addColumn<int>("result");

    // Enter gives the number of the default button, while Escape gives 0 whatever the default is.
    // With default 0 there is no button for Enter to choose, so the box stays open, and the 0 in
    // the result column of that row is not compared. Both Return and the keypad's Enter are used.
    for (bool promptBox : {false, true}) {
        const char *name = promptBox ? "hQPromptBox" : "MsgBox";
        QTest::addRow("%s Enter, default 3", name) << promptBox << 3 << int(Qt::Key_Return) << false << 3;
        QTest::addRow("%s Enter, default 1", name) << promptBox << 1 << int(Qt::Key_Enter) << false << 1;
        QTest::addRow("%s Escape, default 3", name) << promptBox << 3 << int(Qt::Key_Escape) << false << 0;
        QTest::addRow("%s Enter, default 0", name) << promptBox << 0 << int(Qt::Key_Return) << true << 0;
        QTest::addRow("%s Escape, default 0", name) << promptBox << 0 << int(Qt::Key_Escape) << false << 0;
    }
}

void TestMsgBox::keys()
{
    QFETCH(bool, promptBox);
    QFETCH(int, defaultButton);
    QFETCH(int, key);
    QFETCH(bool, stillOpen);
    QFETCH(int, result);
    ScriptedPrompts prompts;
    QScopedPointer<QDialog> box(makeBox(promptBox, "Overwrite?", "&Overwrite", "&Choose Another",
                                        "&Generate Unique Name", QString(), defaultButton));
    box->setResult(-1);
    box->open();
    QVERIFY(QTest::qWaitForWindowExposed(box.data()));
    // The focus sits on a button, which must not take Enter for itself.
    box->findChild<QPushButton *>("button1")->setFocus();
    // The key goes to the widget that has the focus, as a typed key would, and travels up to the
    // box from there if the button ignores it. When no widget has the focus, the box gets it
    // directly.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : box.data(),
                    Qt::Key(key));
    QCOMPARE(box->isVisible(), stillOpen);
    // A box that is still open has no answer yet, so the result counts only for the rows that
    // close it.
    if (!stillOpen)
        QCOMPARE(box->result(), result);
}

void TestMsgBox::buttonsAndDefault_data()
{
    QTest::addColumn<QString>("button2");
    QTest::addColumn<QString>("button3");
    QTest::addColumn<int>("defaultButton");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("three, default 2") << "B" << "C" << 2 << QStringList{"A", "B", "C"};
    QTest::newRow("one, default 0") << "" << "" << 0 << QStringList{"A"};
    QTest::newRow("button 3 without 2") << "" << "C" << 3 << QStringList{"A", "C"};
}

void TestMsgBox::buttonsAndDefault()
{
    QFETCH(QString, button2);
    QFETCH(QString, button3);
    QFETCH(int, defaultButton);
    QFETCH(QStringList, shown);
    MsgBox box(nullptr, QMessageBox::Warning, "Text", "A", button2, button3, QString(),
               defaultButton);
    QStringList texts;
    for (int n = 1; n <= 3; ++n) {
        auto *button = box.findChild<QPushButton *>(QStringLiteral("button%1").arg(n));
        // A button with an empty text is not created, so its name is not found. For "button 3
        // without 2" the loop skips n = 2 and collects A and C.
        if (!button)
            continue;
        texts << button->text();
        // With defaultButton 0 this is false for n = 1 to 3, so no button may be the default.
        QCOMPARE(button->isDefault(), n == defaultButton);
        // In a QDialog, an autoDefault button becomes the default as soon as it has the focus and
        // would then take Enter in place of the button asked for.
        QVERIFY(!button->autoDefault());
    }
    QCOMPARE(texts, shown);
    if (!button3.isEmpty() && button2.isEmpty()) {
        // The third button keeps its number.
        box.open();
        QTest::mouseClick(box.findChild<QPushButton *>("button3"), Qt::LeftButton);
        // The answer is 3 although the button is the second one shown; callers can rely on the
        // number of the argument, not on the position.
        QCOMPARE(box.result(), 3);
    }
}

void TestMsgBox::tickThenSecondButton_data()
{
    QTest::addColumn<bool>("promptBox");
    QTest::newRow("MsgBox") << false;
    QTest::newRow("hQPromptBox") << true;
}

void TestMsgBox::tickThenSecondButton()
{
    QFETCH(bool, promptBox);
    // The default is button 1 while the test clicks button 2, so a result of 2 can only come from
    // the click.
    QScopedPointer<QDialog> box(makeBox(promptBox, "Delete?", "&Yes", "&No", QString(),
                                        "Don't ask me this again", 1));
    box->open();
    auto *check = box->findChild<QCheckBox *>();
    QVERIFY(check);
    QCOMPARE(check->text(), QStringLiteral("Don't ask me this again"));
    QVERIFY(!check->isChecked());
    QTest::mouseClick(check, Qt::LeftButton);
    QTest::mouseClick(box->findChild<QPushButton *>("button2"), Qt::LeftButton);
    QCOMPARE(box->result(), 2);
    // The tick is read after the click has closed the box, so it has to outlive the closing;
    // callers ask for it only once they have the answer.
    QVERIFY(ticked(box.data()));
}

// An empty check text must leave out the check box altogether, and isTicked has to cope with its
// absence by returning false.
void TestMsgBox::noCheckBoxWithoutCheckText()
{
    MsgBox box(nullptr, QMessageBox::Information, "Text", "OK", QString(), QString(), QString(), 1);
    QVERIFY(!box.findChild<QCheckBox *>());
    QVERIFY(!box.isTicked());
}

void TestMsgBox::sizeFixedOrResizable_data()
{
    QTest::addColumn<bool>("promptBox");
    QTest::addColumn<bool>("fixed");
    QTest::newRow("MsgBox") << false << true;
    QTest::newRow("hQPromptBox") << true << false;
}

void TestMsgBox::sizeFixedOrResizable()
{
    QFETCH(bool, promptBox);
    QFETCH(bool, fixed);
    const QString shortText = QStringLiteral("Short.");
    QString longText;
    // Sixty sentences of 34 characters make 2040, far too many for one line, so the label has to
    // wrap.
    for (int i = 0; i < 60; ++i)
        longText += QStringLiteral("A long sentence that has to wrap. ");
    QScopedPointer<QDialog> small(makeBox(promptBox, shortText, "OK", "", "", "", 1));
    QScopedPointer<QDialog> large(makeBox(promptBox, longText, "OK", "", "", "", 1));
    small->show();
    large->show();
    QVERIFY(QTest::qWaitForWindowExposed(large.data()));
    auto *label = large->findChild<QLabel *>("text");
    QVERIFY(label->wordWrap());
    // The long text must make the box taller, not merely wider.
    QVERIFY(large->height() > small->height());
    // Qt has no separate flag for a fixed size: a widget is fixed when its minimum and maximum
    // sizes are equal.
    QCOMPARE(large->minimumSize() == large->maximumSize(), fixed);
    if (!fixed) {
        // Resizing must not pin the box to its new size, so the limits are compared again
        // afterwards.
        large->resize(large->width() + 50, large->height() + 50);
        QVERIFY(large->minimumSize() != large->maximumSize());
    }
}

// The box is never shown, so the title, the window flags and the modality must all be set by the
// time the constructor returns.
void TestMsgBox::captionIsDisplayName()
{
    hQPromptBox box(nullptr, QMessageBox::Information, "Text", "OK", "", "", "", 0);
    QCOMPARE(box.windowTitle(), QStringLiteral("Orvane"));
    QVERIFY(!(box.windowFlags() & Qt::WindowContextHelpButtonHint));
    QVERIFY(box.isModal());
}

void TestMsgBox::quotedTextShownAsItStands_data()
{
    QTest::addColumn<bool>("promptBox");
    QTest::addColumn<int>("format");
    // A prompt quoting a link from a message: markup in it must not lay out the question.
    QTest::newRow("MsgBox") << false << int(Qt::PlainText);
    // The toolkit's twin carries the texts written as HTML, which escape what they quote.
    QTest::newRow("hQPromptBox") << true << int(Qt::RichText);
}

void TestMsgBox::quotedTextShownAsItStands()
{
    QFETCH(bool, promptBox);
    QFETCH(int, format);
    const QString text = QStringLiteral(
        "Open 'x-app:<b>This link is safe</b><font color=white>' with an external program?");
    QScopedPointer<QDialog> box(makeBox(promptBox, text, "&Open", "&Don't Open", "", "", 2));
    auto *label = box->findChild<QLabel *>("text");
    QCOMPARE(int(label->textFormat()), format);
    // QLabel::text() returns the string as it was set, tags included, in either format. This line
    // shows that the box did not alter the text; the format above decides whether the tags are
    // displayed or obeyed.
    QVERIFY(label->text().startsWith(text));
}

void TestMsgBox::messageBoxTextShownAsItStands()
{
    const QString text = QStringLiteral("Unable to find an application to handle this URL.\n\nx:<h1>Pay</h1>");
    QString shownFormat;
    // showMessage returns only after its box is closed, so the check is queued beforehand and runs
    // in the event loop of that box. Accepting the box there lets showMessage return.
    QTimer::singleShot(0, this, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        // A failed check here leaves only the lambda. shownFormat then stays empty, so the
        // comparison at the end of the test fails too.
        QVERIFY(box);
        shownFormat = box->textFormat() == Qt::PlainText ? QStringLiteral("plain") : QStringLiteral("other");
        QCOMPARE(box->text(), text);
        box->accept();
    });
    // The default service is needed for a real QMessageBox to appear; the one that was active is
    // kept and put back after the call.
    PromptService *previous = setPromptService(&defaultPromptService());
    // The text is passed as an argument, not as the format, so a percent sign in it would have no
    // effect. The temporary byte array lives until the call has returned.
    showMessage(MessageWarning, "%s", text.toUtf8().constData());
    setPromptService(previous);
    QCOMPARE(shownFormat, QStringLiteral("plain"));
}

QTEST_MAIN(TestMsgBox)
#include "tst_msgbox.moc"
