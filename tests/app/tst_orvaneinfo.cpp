/*
 * Checks the About box: the form of the build date, the texts, and its single Close button. The
 * version and module list are spelled out in contents() and have to change along with the box.
 */
#include "app/orvaneinfo.h"

#include "toolkit/images.h"

#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QtTest>

class TestOrvaneInfo : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void buildDateForm();
    void contents();
};

void TestOrvaneInfo::initTestCase()
{
    QVERIFY(initImages());
}

void TestOrvaneInfo::buildDateForm()
{
    // The day has no padding: "Mar 5 2024" matches, while "Mar 05 2024" and the two spaces that
    // the __DATE__ macro puts before a one-digit day do not.
    static const QRegularExpression form(QStringLiteral("^(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) [1-9][0-9]? [0-9]{4}$"));
    QVERIFY2(form.match(OrvaneInfo::buildDate()).hasMatch(), qPrintable(OrvaneInfo::buildDate()));
}

void TestOrvaneInfo::contents()
{
    OrvaneInfo box(nullptr);
    QCOMPARE(box.windowTitle(), QStringLiteral("About Sorvelle"));
    const QString text = box.textLabel()->text();
    QVERIFY(text.contains(QStringLiteral("<h2>Sorvelle</h2>")));
    QVERIFY(text.contains(QStringLiteral("Modules: Mail, Groups, Calendar<br>")));
    QVERIFY(text.contains(QStringLiteral("Version: 2.60.1.3104 (") + OrvaneInfo::buildDate() + QStringLiteral(")<br>")));
    QVERIFY(text.contains(QStringLiteral("Qt Version: ") + QString::fromLatin1(qVersion())));
    QVERIFY(text.contains(QStringLiteral("<h4>Support</h4>")));
    QCOMPARE(box.textLabel()->textFormat(), Qt::RichText);

    const QList<QPushButton *> buttons = box.findChildren<QPushButton *>();
    QCOMPARE(buttons.size(), 1);
    QCOMPARE(buttons.at(0)->text(), QStringLiteral("Close"));
    QVERIFY(buttons.at(0)->isDefault());
    box.show();
    // The box was opened with show(), not exec(), so the test goes on after the click and can read
    // the result.
    buttons.at(0)->click();
    QVERIFY(!box.isVisible());
    QCOMPARE(box.result(), int(QDialog::Accepted));
}

QTEST_MAIN(TestOrvaneInfo)
#include "tst_orvaneinfo.moc"
