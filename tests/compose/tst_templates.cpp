/*
 * Exercises the template functions on real files in a "Templates" directory under the
 * configuration directory. The test environment and the message recorder are made once and shared
 * by the cases; before each case the directory is removed and the recorded messages are cleared. A
 * case then writes its own entries to disk, calls the functions and compares names, menu entries
 * or file bytes with what it expects. Because listing the templates also makes a missing
 * directory, checks on its absence have to come first.
 */
#include "messagerecorder.h"
#include "testenvironment.h"
#include "testfiles.h"

#include "compose/templates.h"
#include "toolkit/settings/configdirectory.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTest>

#include <memory>

namespace {

// Joins the path without looking at the name: an empty name gives the directory itself with a
// trailing slash, and nothing is created.
QString templateFile(const QString &name)
{
    return configDirectory() + QStringLiteral("/Templates/") + name;
}

// "name" a file, "name/" a directory.
void makeEntries(const QStringList &entries)
{
    // Runs even for an empty list, so "no templates" rows test an empty directory, not a missing
    // one. A failing QVERIFY here returns from this helper only; the calling case carries on.
    QVERIFY(QDir().mkpath(templateFile(QString())));
    for (const QString &entry : entries) {
        if (entry.endsWith(QLatin1Char('/')))
            QVERIFY(QDir().mkpath(templateFile(entry.chopped(1))));
        else
            putFile(templateFile(entry), "Subject: " + entry.toUtf8() + "\n\nBody\n");
    }
}

QStringList menuTexts(QMenu *menu)
{
    QStringList texts;
    for (QAction *item : menu->actions())
        texts << item->text();
    return texts;
}

// An entry without data comes back as an invalid QVariant, which is how the expected lists mark
// placeholder entries.
QVariantList menuData(QMenu *menu)
{
    QVariantList data;
    for (QAction *item : menu->actions())
        data << item->data();
    return data;
}

} // namespace

class TestTemplates : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestEnvironment> environment;
    std::unique_ptr<MessageRecorder> messages;

private slots:
    void initTestCase()
    {
        environment = std::make_unique<TestEnvironment>();
        messages = std::make_unique<MessageRecorder>();
        resetConfigDirectoryForTesting();
    }

    void init()
    {
        // A directory that is already gone counts as success, so the first case needs no special
        // handling.
        QDir(configDirectory() + QStringLiteral("/Templates")).removeRecursively();
        messages->clear();
    }

    void directoryIsMadeOnFirstUse()
    {
        // Must precede the first call of templatesDirectory(), since that call makes the
        // directory.
        QVERIFY(!QFileInfo::exists(configDirectory() + QStringLiteral("/Templates")));
        QCOMPARE(templatesDirectory(), configDirectory() + QStringLiteral("/Templates"));
        QVERIFY(QFileInfo(templatesDirectory()).isDir());
        QVERIFY(templateNames().isEmpty());
    }

    void names_data()
    {
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("none") << QStringList() << QStringList();
        // Capitals have lower codes than small letters, so "Zed" comes before "answer". The row
        // needs a file system that tells "reply" from "Reply"; otherwise the five entries would be
        // three files.
        QTest::newRow("by character code, capitals first")
            << QStringList{"reply", "Reply", "answer", "Zed", "Answer"}
            << QStringList{"Answer", "Reply", "Zed", "answer", "reply"};
        QTest::newRow("a subdirectory and a hidden file are no templates")
            << QStringList{"Thanks", "Old/", ".hidden", ".Hidden dir/"} << QStringList{"Thanks"};
        // The second character decides between "R&D" and "Re: your mail", as "&" has a lower code
        // than "e". The accented capital lies beyond ASCII and so comes last.
        QTest::newRow("names as they are written")
            << QStringList{"R&D", "Re: your mail", "\xc3\x89t\xc3\xa9", "1 first"}
            << QStringList{"1 first", "R&D", "Re: your mail", "\xc3\x89t\xc3\xa9"};
    }

    void names()
    {
        QFETCH(QStringList, entries);
        QFETCH(QStringList, names);
        makeEntries(entries);
        QCOMPARE(templateNames(), names);
    }

    void menus_data()
    {
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<bool>("withNone");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QVariantList>("data");
        QTest::newRow("no templates") << QStringList() << false << QStringList{"No templates defined"}
                                      << QVariantList{QVariant()};
        // With only a subdirectory present there is nothing to choose, so asking for None changes
        // nothing: the placeholder stands alone.
        QTest::newRow("no templates, None asked for")
            << QStringList{"Old/"} << true << QStringList{"No templates defined"} << QVariantList{QVariant()};
        QTest::newRow("templates") << QStringList{"b", "A"} << false << QStringList{"A", "b"}
                                   << QVariantList{"A", "b"};
        // None carries no data, so a caller can tell it from a template that happens to be called
        // "None", whose data would be that name.
        QTest::newRow("templates and None") << QStringList{"b", "A"} << true << QStringList{"None", "A", "b"}
                                            << QVariantList{QVariant(), "A", "b"};
        // The name travels as data; the text shows it without a shortcut letter.
        QTest::newRow("an ampersand") << QStringList{"R&D"} << false << QStringList{"R&&D"}
                                      << QVariantList{"R&D"};
    }

    void menus()
    {
        QFETCH(QStringList, entries);
        QFETCH(bool, withNone);
        QFETCH(QStringList, texts);
        QFETCH(QVariantList, data);
        makeEntries(entries);
        QWidget parent;
        // Declared after the parent, so the menu is destroyed first and the parent does not delete
        // it a second time.
        std::unique_ptr<QMenu> menu(templatesMenu(withNone, nullptr, &parent));
        QCOMPARE(menu->parent(), &parent);
        QCOMPARE(menuTexts(menu.get()), texts);
        QCOMPARE(menuData(menu.get()), data);
        // fillTemplatesMenu() takes no None argument, so its result is comparable only in rows
        // that do not ask for it. Given no menu it makes one, which the caller owns here.
        if (!withNone) {
            std::unique_ptr<QMenu> filled(fillTemplatesMenu(nullptr, nullptr));
            QCOMPARE(menuTexts(filled.get()), texts);
        }
    }

    void aPassedMenuIsEmptiedFirst()
    {
        makeEntries({QStringLiteral("One"), QStringLiteral("Two")});
        QMenu menu;
        menu.addAction(QStringLiteral("stale"));
        QCOMPARE(fillTemplatesMenu(&menu, nullptr), &menu);
        // The second call shows that filling replaces entries: "One" and "Two" appear once each,
        // and "stale" is gone.
        QCOMPARE(fillTemplatesMenu(&menu, nullptr), &menu);
        QCOMPARE(menuTexts(&menu), (QStringList{"One", "Two"}));
        QVERIFY(QFile::remove(templateFile(QStringLiteral("One"))));
        QVERIFY(QFile::remove(templateFile(QStringLiteral("Two"))));
        templatesMenu(true, &menu, nullptr);
        QCOMPARE(menuTexts(&menu), QStringList{"No templates defined"});
    }

    void readAndDelete_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("removed");
        QTest::newRow("a template") << "Thanks" << QByteArray("Subject: Thanks\n\nBody\n") << true;
        QTest::newRow("missing") << "Gone" << QByteArray() << false;
        QTest::newRow("a subdirectory") << "Old" << QByteArray() << false;
        // This name leads to the Config file that the case writes beside the directory, so the
        // empty result comes from refusing the name, not from a missing file.
        QTest::newRow("a path out of the directory") << "../Config" << QByteArray() << false;
        QTest::newRow("empty name") << "" << QByteArray() << false;
    }

    void readAndDelete()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, removed);
        makeEntries({QStringLiteral("Thanks"), QStringLiteral("Old/")});
        putFile(configDirectory() + QStringLiteral("/Config"), "end\n");
        QCOMPARE(readTemplate(name), bytes);
        QCOMPARE(templateExists(name), removed);
        QCOMPARE(deleteTemplate(name), removed);
        // Holds in each row: the template has just been deleted, and the other names were never
        // listed.
        QCOMPARE(templateNames().contains(name), false);
        QVERIFY(QFile::exists(configDirectory() + QStringLiteral("/Config")));
        QVERIFY(QFileInfo(templateFile(QStringLiteral("Old"))).isDir());
        QVERIFY(messages->texts().isEmpty());
    }

    void unmakeableDirectoryFindsNothing()
    {
        // A plain file under the directory's name keeps the directory from being made.
        putFile(configDirectory() + QStringLiteral("/Templates"), "a file in the way\n");
        QVERIFY(templateNames().isEmpty());
        QVERIFY(readTemplate(QStringLiteral("Templates")).isEmpty());
        QVERIFY(!deleteTemplate(QStringLiteral("x")));
        std::unique_ptr<QMenu> menu(templatesMenu(true, nullptr, nullptr));
        QCOMPARE(menuTexts(menu.get()), QStringList{"No templates defined"});
        QVERIFY(!messages->texts().isEmpty());
        QVERIFY(messages->texts().first().startsWith(QLatin1String("Unable to create configuration directory")));
        // init() removes directories only, so this plain file has to be taken away here or it
        // would stay in the way.
        QVERIFY(QFile::remove(configDirectory() + QStringLiteral("/Templates")));
    }
};

QTEST_MAIN(TestTemplates)
#include "tst_templates.moc"
