#include "compose/sendwindow.h"
#include "testenvironment.h"
#include "toolkit/settings/config.h"

#include <QTest>

class TestSendWindow : public QObject
{
    Q_OBJECT

    TestEnvironment environment;

private slots:
    void init() { Config::resetToDefaults(); }

    void listedWhileAlive()
    {
        auto *window = new SendWindow(1, nullptr, nullptr, 0, QString(), false, nullptr,
                                      QString(), QString());
        QVERIFY(sendWindowList.contains(window));
        QVERIFY(window->bodyEdit);
        delete window;
        QVERIFY(!sendWindowList.contains(window));
    }
};

QTEST_MAIN(TestSendWindow)
#include "tst_sendwindow.moc"
