/*
 * Checks the button rows that dialogs share: their texts, default button, position and effect on
 * the dialog. Each test builds a dialog with a layout, lets the helper add the row, and shows the
 * dialog before using it, because positions and key handling depend on a window that is laid out
 * and visible. The finished signal tells how the dialog ended.
 */
#include "toolkit/dialogbuttonrow.h"

#include <QDialog>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

namespace {

// A dialog that, like the import dialog, refuses OK until its form is complete.
class CheckingDialog : public QDialog
{
public:
    bool complete = false;
    int refused = 0;

    // A refused accept() returns without calling the base class, so the dialog stays open and
    // finished is not emitted.
    void accept() override
    {
        if (!complete) {
            ++refused;
            return;
        }
        QDialog::accept();
    }
};

} // namespace

class TestDialogButtonRow : public QObject
{
    Q_OBJECT

private slots:
    void okAndCancel_data();
    void okAndCancel();
    void okLeftOfCancelAtTheRight();
    void close();
};

void TestDialogButtonRow::okAndCancel_data()
{
    QTest::addColumn<QString>("press");   // "OK", "Cancel" or "Enter"
    QTest::addColumn<bool>("complete");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("refused");
    QTest::newRow("OK on a complete form") << "OK" << true << int(QDialog::Accepted) << 0;
    // The result -1 means that finished was not emitted; it cannot be mistaken for Rejected, which
    // is 0, or Accepted, which is 1.
    QTest::newRow("OK on an incomplete form stays open") << "OK" << false << -1 << 1;
    QTest::newRow("Enter presses OK") << "Enter" << true << int(QDialog::Accepted) << 0;
    QTest::newRow("Cancel on an incomplete form") << "Cancel" << false << int(QDialog::Rejected) << 0;
}

void TestDialogButtonRow::okAndCancel()
{
    QFETCH(QString, press);
    QFETCH(bool, complete);
    QFETCH(int, result);
    QFETCH(int, refused);

    CheckingDialog dialog;
    dialog.complete = complete;
    auto *layout = new QVBoxLayout(&dialog);
    const DialogButtons buttons = addDialogButtonRow(&dialog, layout);
    QCOMPARE(buttons.ok->text(), QStringLiteral("OK"));
    QCOMPARE(buttons.cancel->text(), QStringLiteral("Cancel"));
    QVERIFY(buttons.ok->isDefault());
    QVERIFY(!buttons.cancel->isDefault());
    // As children of the dialog the buttons are deleted with it, and their geometry is in its
    // coordinates.
    QCOMPARE(buttons.ok->parent(), &dialog);

    int finished = -1;
    connect(&dialog, &QDialog::finished, this, [&finished](int code) { finished = code; });
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    if (press == QLatin1String("Enter"))
        QTest::keyClick(&dialog, Qt::Key_Return);
    else
        (press == QLatin1String("OK") ? buttons.ok : buttons.cancel)->click();
    QCOMPARE(finished, result);
    // A negative expected result stands for a dialog still open, so it must be visible in exactly
    // that case.
    QCOMPARE(dialog.isVisible(), result < 0);
    QCOMPARE(dialog.refused, refused);
}

void TestDialogButtonRow::okLeftOfCancelAtTheRight()
{
    QDialog dialog;
    auto *layout = new QVBoxLayout(&dialog);
    layout->setContentsMargins(6, 6, 6, 6);
    const DialogButtons buttons = addDialogButtonRow(&dialog, layout);
    dialog.resize(400, 100);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const QRect ok = buttons.ok->geometry();
    const QRect cancel = buttons.cancel->geometry();
    // QRect::right() is the last column inside the rectangle, hence the extra 1: with a width of
    // 400 and a margin of 6 the button ends at column 393.
    QCOMPARE(cancel.right(), dialog.width() - 6 - 1);
    // Counts the free columns between the buttons; a negative value would mean that they overlap
    // or are in the wrong order.
    QCOMPARE(cancel.left() - ok.right() - 1, 6);
}

void TestDialogButtonRow::close()
{
    QDialog dialog;
    auto *layout = new QVBoxLayout(&dialog);
    layout->setContentsMargins(6, 6, 6, 6);
    QPushButton *button = addCloseButtonRow(&dialog, layout);
    QCOMPARE(button->text(), QStringLiteral("Close"));
    QVERIFY(button->isDefault());
    dialog.resize(300, 80);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(button->geometry().right(), dialog.width() - 6 - 1);
    int finished = -1;
    connect(&dialog, &QDialog::finished, this, [&finished](int code) { finished = code; });
    button->click();
    // Close ends the dialog through acceptance, so callers see Accepted, not Rejected.
    QCOMPARE(finished, int(QDialog::Accepted));
}

QTEST_MAIN(TestDialogButtonRow)
#include "tst_dialogbuttonrow.moc"
