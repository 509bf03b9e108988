/*
 * Checks that the export dialog turns each choice of format into its number, and each way of
 * giving up into 0. ExportDialog::getFormat blocks in a modal loop, so the first test queues its
 * clicks beforehand and they run inside that loop. The second test shows a dialog of its own
 * without such a loop and looks at its buttons directly.
 */
#include "app/exportdialog.h"

#include <QApplication>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QtTest>

#include <functional>

namespace {

// Acts on the dialog once its modal loop runs; getFormat builds it on its own stack.
void whenDialogShows(std::function<void(ExportDialog *)> act)
{
    // A timer of zero fires once events are processed, which here is inside getFormat's loop. The
    // function object is copied into the timer because this helper returns before then, while
    // whatever it refers to in the caller stays alive as getFormat blocks.
    QTimer::singleShot(0, [act] {
        for (QWidget *window : QApplication::topLevelWidgets())
            if (auto *dialog = qobject_cast<ExportDialog *>(window); dialog && dialog->isVisible())
                act(dialog);
    });
}

QAbstractButton *buttonNamed(QWidget *dialog, const QString &text)
{
    // The text includes the "&" that marks the shortcut letter, so callers have to write "r&news"
    // and not "rnews".
    for (QAbstractButton *button : dialog->findChildren<QAbstractButton *>())
        if (button->text() == text)
            return button;
    return nullptr;
}

} // namespace

class TestExportDialog : public QObject
{
    Q_OBJECT

private slots:
    void eachChoiceGivesItsCode_data();
    void eachChoiceGivesItsCode();
    void onlyOneFormatIsChecked();
};

void TestExportDialog::eachChoiceGivesItsCode_data()
{
    QTest::addColumn<QString>("choice");   // empty: leave the form as it starts
    QTest::addColumn<QString>("close");    // "OK", "Cancel", "Escape" or "window"
    QTest::addColumn<int>("code");
    // Pressing OK at once gives 1, so the mbox format is the one selected at the start.
    QTest::newRow("untouched") << QString() << "OK" << 1;
    QTest::newRow("mbox") << "UNIX mailbox (&mbox) format" << "OK" << 1;
    QTest::newRow("rmail") << "#! &rmail separated format" << "OK" << 2;
    QTest::newRow("rnews") << "#! r&news separated format" << "OK" << 3;
    QTest::newRow("ctrl-a") << "Ctrl-&A separated format" << "OK" << 4;
    // The choice made before cancelling is dropped: the result is 0, not the 2 of the rmail
    // format.
    QTest::newRow("cancel after a choice") << "#! &rmail separated format" << "Cancel" << 0;
    QTest::newRow("escape") << "Ctrl-&A separated format" << "Escape" << 0;
    QTest::newRow("window closed") << QString() << "window" << 0;
}

void TestExportDialog::eachChoiceGivesItsCode()
{
    QFETCH(QString, choice);
    QFETCH(QString, close);
    QFETCH(int, code);
    bool acted = false;
    whenDialogShows([&](ExportDialog *dialog) {
        acted = true;
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Export Messages"));
        if (!choice.isEmpty())
            buttonNamed(dialog, choice)->click();
        if (close == "Escape")
            QTest::keyClick(dialog, Qt::Key_Escape);
        else if (close == "window")
            dialog->close();
        else
            buttonNamed(dialog, close)->click();
    });
    // This call returns once the queued action has closed the dialog, so the action has to be
    // queued before it.
    QCOMPARE(ExportDialog::getFormat(nullptr), code);
    QVERIFY(acted);
}

void TestExportDialog::onlyOneFormatIsChecked()
{
    ExportDialog dialog(nullptr);
    dialog.show();
    buttonNamed(&dialog, "#! r&news separated format")->click();
    buttonNamed(&dialog, "#! &rmail separated format")->click();
    int checked = 0;
    // Counting over all radio buttons shows that the second click took the mark away from the
    // first choice.
    for (QRadioButton *button : dialog.findChildren<QRadioButton *>())
        checked += button->isChecked() ? 1 : 0;
    QCOMPARE(checked, 1);
    QVERIFY(buttonNamed(&dialog, "#! &rmail separated format")->isChecked());
    // Enter presses OK, the default button.
    QTest::keyClick(&dialog, Qt::Key_Return);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.format(), 2);
}

QTEST_MAIN(TestExportDialog)
#include "tst_exportdialog.moc"
