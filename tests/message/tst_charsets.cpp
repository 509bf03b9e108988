/*
 * Checks converting text to and from named charsets, looking charsets up by MIB number or name,
 * picking a charset for a text, and the menu that offers them. Qt Test runs each function ending
 * in _data first and then the test of the same name once per row, with QFETCH reading the columns
 * by name. The conversion tests work on byte arrays and strings alone. The menu tests build a real
 * menu, look up its items by the number stored in them and watch the signal it sends on a trigger.
 */
#include "message/charsetmenu.h"
#include "message/charsets.h"

#include <QSignalSpy>
#include <QtTest>

// Since the class with Q_OBJECT sits in a .cpp file, the generated .moc file has to be included
// after it; without that include the test does not link.
class TestCharsets : public QObject
{
    Q_OBJECT

private slots:
    void everyNameConverts_data();
    void everyNameConverts();
    void utf16_data();
    void utf16();
    void lookups_data();
    void lookups();
    void charsetForTextOrder_data();
    void charsetForTextOrder();
    void unknownCharset();
    void menuChecksAndForwards();
    void menuRefill();
};

// Each row pairs a charset name with a sample and its exact bytes. The samples use characters
// outside ASCII wherever the charset has them, because plain letters would pass even if the wrong
// table were used.
void TestCharsets::everyNameConverts_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("sample");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("iso-8859-1") << QStringLiteral("iso-8859-1") << QStringLiteral("Café") << QByteArray("\x43\x61\x66\xe9", 4);
    QTest::newRow("us-ascii") << QStringLiteral("us-ascii") << QStringLiteral("plain text") << QByteArray("\x70\x6c\x61\x69\x6e\x20\x74\x65\x78\x74", 10);
    QTest::newRow("iso-8859-2") << QStringLiteral("iso-8859-2") << QStringLiteral("Zażółć") << QByteArray("\x5a\x61\xbf\xf3\xb3\xe6", 6);
    QTest::newRow("iso-8859-3") << QStringLiteral("iso-8859-3") << QStringLiteral("ħaġa") << QByteArray("\xb1\x61\xf5\x61", 4);
    QTest::newRow("iso-8859-4") << QStringLiteral("iso-8859-4") << QStringLiteral("ĀāĒēķ") << QByteArray("\xc0\xe0\xaa\xba\xf3", 5);
    QTest::newRow("iso-8859-5") << QStringLiteral("iso-8859-5") << QStringLiteral("Привет") << QByteArray("\xbf\xe0\xd8\xd2\xd5\xe2", 6);
    QTest::newRow("iso-8859-6") << QStringLiteral("iso-8859-6") << QStringLiteral("مرحبا") << QByteArray("\xe5\xd1\xcd\xc8\xc7", 5);
    QTest::newRow("iso-8859-7") << QStringLiteral("iso-8859-7") << QStringLiteral("Γειά") << QByteArray("\xc3\xe5\xe9\xdc", 4);
    QTest::newRow("iso-8859-8") << QStringLiteral("iso-8859-8") << QStringLiteral("שלום") << QByteArray("\xf9\xec\xe5\xed", 4);
    // Expects the same bytes in the same order as the iso-8859-8 row, so neither name reverses the
    // Hebrew text.
    QTest::newRow("iso-8859-8-i") << QStringLiteral("iso-8859-8-i") << QStringLiteral("שלום") << QByteArray("\xf9\xec\xe5\xed", 4);
    QTest::newRow("iso-8859-9") << QStringLiteral("iso-8859-9") << QStringLiteral("İşğ") << QByteArray("\xdd\xfe\xf0", 3);
    QTest::newRow("iso-8859-10") << QStringLiteral("iso-8859-10") << QStringLiteral("ŋŧĸ") << QByteArray("\xbf\xbb\xff", 3);
    QTest::newRow("iso-8859-13") << QStringLiteral("iso-8859-13") << QStringLiteral("ąčęė") << QByteArray("\xe0\xe8\xe6\xeb", 4);
    QTest::newRow("iso-8859-14") << QStringLiteral("iso-8859-14") << QStringLiteral("ŵŷẁ") << QByteArray("\xf0\xfe\xb8", 3);
    // The euro sign is one byte here, a4, but 80 in the windows-1252 row further down, so mixing
    // up the two Western tables shows.
    QTest::newRow("iso-8859-15") << QStringLiteral("iso-8859-15") << QStringLiteral("€œ") << QByteArray("\xa4\xbd", 2);
    QTest::newRow("utf-8") << QStringLiteral("utf-8") << QStringLiteral("日本€") << QByteArray("\xe6\x97\xa5\xe6\x9c\xac\xe2\x82\xac", 9);
    // Two bytes of byte order mark, three characters of two bytes and one of four make 12. The
    // last character, U+1D11E, lies beyond 16 bits and becomes the surrogate pair d834 dd1e.
    QTest::newRow("utf-16") << QStringLiteral("utf-16") << QStringLiteral("日本€𝄞") << QByteArray("\xfe\xff\x65\xe5\x67\x2c\x20\xac\xd8\x34\xdd\x1e", 12);
    QTest::newRow("big5") << QStringLiteral("big5") << QStringLiteral("中文") << QByteArray("\xa4\xa4\xa4\xe5", 4);
    QTest::newRow("euc-jp") << QStringLiteral("euc-jp") << QStringLiteral("日本語") << QByteArray("\xc6\xfc\xcb\xdc\xb8\xec", 6);
    QTest::newRow("euc-kr") << QStringLiteral("euc-kr") << QStringLiteral("한국어") << QByteArray("\xc7\xd1\xb1\xb9\xbe\xee", 6);
    QTest::newRow("gb2312") << QStringLiteral("gb2312") << QStringLiteral("中文") << QByteArray("\xd6\xd0\xce\xc4", 4);
    // The escape 1b 24 42 switches to two-byte Japanese characters and 1b 28 42 returns to ASCII:
    // 3 + 6 + 3 = 12 bytes.
    QTest::newRow("iso-2022-jp-2") << QStringLiteral("iso-2022-jp-2") << QStringLiteral("日本語") << QByteArray("\x1b\x24\x42\x46\x7c\x4b\x5c\x38\x6c\x1b\x28\x42", 12);
    QTest::newRow("shift_jis") << QStringLiteral("shift_jis") << QStringLiteral("日本語") << QByteArray("\x93\xfa\x96\x7b\x8c\xea", 6);
    QTest::newRow("koi8-r") << QStringLiteral("koi8-r") << QStringLiteral("Привет") << QByteArray("\xf0\xd2\xc9\xd7\xc5\xd4", 6);
    // Differs from the koi8-r row in the fifth letter alone: the Ukrainian і is a6, where the
    // Russian word has c5.
    QTest::newRow("koi8-u") << QStringLiteral("koi8-u") << QStringLiteral("Привіт") << QByteArray("\xf0\xd2\xc9\xd7\xa6\xd4", 6);
    QTest::newRow("windows-1250") << QStringLiteral("windows-1250") << QStringLiteral("Zażółć") << QByteArray("\x5a\x61\xbf\xf3\xb3\xe6", 6);
    QTest::newRow("windows-1251") << QStringLiteral("windows-1251") << QStringLiteral("Привет") << QByteArray("\xcf\xf0\xe8\xe2\xe5\xf2", 6);
    QTest::newRow("windows-1252") << QStringLiteral("windows-1252") << QStringLiteral("Café €") << QByteArray("\x43\x61\x66\xe9\x20\x80", 6);
    QTest::newRow("windows-1253") << QStringLiteral("windows-1253") << QStringLiteral("Γειά") << QByteArray("\xc3\xe5\xe9\xdc", 4);
    QTest::newRow("windows-1254") << QStringLiteral("windows-1254") << QStringLiteral("İşğ") << QByteArray("\xdd\xfe\xf0", 3);
    QTest::newRow("windows-1255") << QStringLiteral("windows-1255") << QStringLiteral("שלום") << QByteArray("\xf9\xec\xe5\xed", 4);
    QTest::newRow("windows-1256") << QStringLiteral("windows-1256") << QStringLiteral("مرحبا") << QByteArray("\xe3\xd1\xcd\xc8\xc7", 5);
    QTest::newRow("windows-1257") << QStringLiteral("windows-1257") << QStringLiteral("ąčęė") << QByteArray("\xe0\xe8\xe6\xeb", 4);
    QTest::newRow("windows-1258") << QStringLiteral("windows-1258") << QStringLiteral("Đà") << QByteArray("\xd0\xe0", 2);
    // A Thai byte is the code point less 0x0e00 plus 0xa0, so the first letter, U+0E20, becomes
    // c0.
    QTest::newRow("tis-620") << QStringLiteral("tis-620") << QStringLiteral("ภาษาไทย") << QByteArray("\xc0\xd2\xc9\xd2\xe4\xb7\xc2", 7);
}

// Takes one row through lookup, decoding and encoding. QVERIFY leaves the function when it fails,
// so the optionals tested that way hold a value before they are dereferenced.
void TestCharsets::everyNameConverts()
{
    QFETCH(QString, name);
    QFETCH(QString, sample);
    QFETCH(QByteArray, bytes);
    // Zero is the answer for a name that is not known, as unknownCharset() checks.
    QVERIFY(charsetMib(name) != 0);
    QVERIFY(hasCharsetCodec(name));
    QVERIFY(canEncodeCharset(sample, name));
    const std::optional<QString> decoded = decodeCharset(bytes, name);
    QVERIFY(decoded);
    QCOMPARE(*decoded, sample);
    const std::optional<QByteArray> encoded = encodeCharset(sample, name);
    QVERIFY(encoded);
    // Decoding what was just encoded must give the sample back. This is the one check on the
    // encoded bytes that also covers iso-2022-jp-2, which skips the exact comparison below.
    QCOMPARE(*decodeCharset(*encoded, name), sample);
    // Stateful encodings may choose other escape sequences; the others must match.
    if (name != QLatin1String("iso-2022-jp-2"))
        QCOMPARE(*encoded, bytes);
}

void TestCharsets::utf16_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");

    // The explicit length matters: the data starts with a zero byte, and without the 4 QByteArray
    // would stop there and be empty.
    QTest::newRow("no BOM is big-endian") << QByteArray("\x00\x41\x00\xe9", 4) << QStringLiteral("Aé");
    QTest::newRow("big-endian BOM") << QByteArray("\xfe\xff\x00\x41", 4) << QStringLiteral("A");
    // The mark ff fe puts the low byte first, so 41 00 reads as U+0041 and e9 00 as U+00E9. The
    // mark itself does not become part of the text.
    QTest::newRow("little-endian BOM") << QByteArray("\xff\xfe\x41\x00\xe9\x00", 6) << QStringLiteral("Aé");
    QTest::newRow("empty") << QByteArray() << QString();
}

void TestCharsets::utf16()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(*decodeCharset(bytes, QStringLiteral("UTF-16")), text);
    // Encoding does not depend on the row: it writes the big-endian mark and then big-endian
    // units, so "A" takes four bytes. The name is in capitals in one call and in small letters in
    // the other, as both spellings must work.
    QCOMPARE(*encodeCharset(QStringLiteral("A"), QStringLiteral("utf-16")), QByteArray("\xfe\xff\x00\x41", 4));
}

// Each row goes from number to name and back. The third column is separate because the way back
// need not end at the number it started from.
void TestCharsets::lookups_data()
{
    QTest::addColumn<int>("mib");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("mibOfName");

    QTest::newRow("Latin-1 is the first row of 4") << 4 << QStringLiteral("iso-8859-1") << 4;
    // The expected number comes from looking up US-ASCII in capitals. The row passes only if that
    // equals the number of iso-8859-1, which the row above sets to 4. Two names thus share one
    // number, and the number leads back to iso-8859-1.
    QTest::newRow("upper-case name") << 4 << QStringLiteral("iso-8859-1") << charsetMib(QStringLiteral("US-ASCII"));
    QTest::newRow("utf-16") << 1000 << QStringLiteral("utf-16") << 1000;
    QTest::newRow("tis-620") << 2259 << QStringLiteral("tis-620") << 2259;
    QTest::newRow("ISO-2022-JP-2") << 16 << QStringLiteral("iso-2022-jp-2") << 16;
    // An unknown number gives an empty name, and looking up that empty name gives 0 instead of the
    // 9999 it began with.
    QTest::newRow("unknown MIB") << 9999 << QString() << 0;
}

void TestCharsets::lookups()
{
    QFETCH(int, mib);
    QFETCH(QString, name);
    QFETCH(int, mibOfName);
    QCOMPARE(charsetName(mib), name);
    QCOMPARE(charsetMib(name), mibOfName);
}

// The rows set which charset is preferred when several could hold the text. Changing the order in
// which candidates are tried can break them even if each conversion still works.
void TestCharsets::charsetForTextOrder_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("mib");

    QTest::newRow("ASCII") << QStringLiteral("hello") << 4;
    // The é exists in Latin-1, so the answer stays at 4, the same as for plain ASCII.
    QTest::newRow("Latin-1") << QStringLiteral("Café") << 4;
    QTest::newRow("Polish") << QStringLiteral("Zażółć") << 5;
    QTest::newRow("Cyrillic") << QStringLiteral("Привет") << 8;
    QTest::newRow("euro sign") << QStringLiteral("5 €") << 10;
    // The Cyrillic word alone gets 8 in the row above the last. Adding Japanese rules that out and
    // moves the answer to 106.
    QTest::newRow("mixed scripts") << QStringLiteral("Привет 日本") << 106;
}

void TestCharsets::charsetForTextOrder()
{
    QFETCH(QString, text);
    QFETCH(int, mib);
    QCOMPARE(charsetForText(text), mib);
}

// An unknown name has to give an empty optional, which differs from a successful conversion with
// an empty result. An empty name counts as unknown too.
void TestCharsets::unknownCharset()
{
    QVERIFY(!hasCharsetCodec(QStringLiteral("x-unknown")));
    QVERIFY(!decodeCharset("abc", QStringLiteral("x-unknown")));
    QVERIFY(!encodeCharset(QStringLiteral("abc"), QStringLiteral("x-unknown")));
    QVERIFY(!decodeCharset("abc", QString()));
    QCOMPARE(charsetMib(QStringLiteral("x-unknown")), 0);
}

// Searches the direct items of one menu and returns the first match, or null. It does not enter
// submenus, so an item in the Windows submenu must be looked up in that submenu.
static QAction *findItem(QMenu *menu, int mib)
{
    for (QAction *action : menu->actions()) {
        // Submenu titles and separators are skipped since an action without data reads as 0 and
        // could pass for an item with that number.
        if (!action->menu() && !action->isSeparator() && action->data().toInt() == mib)
            return action;
    }
    return nullptr;
}

void TestCharsets::menuChecksAndForwards()
{
    std::unique_ptr<CharsetMenu> menu(buildCharsetMenu(nullptr, 2251, nullptr));
    QStringList titles;
    QMenu *windows = nullptr;
    // Collects the titles in menu order, so the comparison below fixes the sequence of the
    // submenus as well as their names.
    for (QAction *action : menu->actions()) {
        if (action->menu()) {
            titles << action->text();
            if (action->text() == QLatin1String("Windows"))
                windows = action->menu();
        }
    }
    QCOMPARE(titles, (QStringList{QStringLiteral("ISO"), QStringLiteral("Windows"), QStringLiteral("Other")}));
    QVERIFY(windows);
    QAction *cp1251 = findItem(windows, 2251);
    QVERIFY(cp1251);
    QCOMPARE(cp1251->text(), QStringLiteral("Cryillic (CP1251)"));
    QVERIFY(cp1251->isChecked());
    // The mark must be on the requested number and not on a neighbour in the same submenu or on a
    // top-level item.
    QVERIFY(!findItem(windows, 2250)->isChecked());
    QVERIFY(!findItem(menu.get(), 4)->isChecked());

    // The spy has to exist before the first trigger, as it records only what is sent after it
    // connects.
    QSignalSpy spy(menu.get(), &CharsetMenu::activated);
    cp1251->trigger();
    // This item sits at the top level and the previous one in a submenu, yet both must arrive
    // through the one signal of the top menu, each with its own number.
    findItem(menu.get(), 1000)->trigger();
    QCOMPARE(spy.size(), 2);
    QCOMPARE(spy.at(0).at(0).toInt(), 2251);
    QCOMPARE(spy.at(1).at(0).toInt(), 1000);
}

// Passing an existing menu must refill it and return the same pointer, so the unique_ptr stays the
// owner. The check mark then moves from 4 to 106.
void TestCharsets::menuRefill()
{
    std::unique_ptr<CharsetMenu> menu(buildCharsetMenu(nullptr, 4, nullptr));
    QCOMPARE(buildCharsetMenu(menu.get(), 106, nullptr), menu.get());
    QVERIFY(findItem(menu.get(), 106)->isChecked());
    QVERIFY(!findItem(menu.get(), 4)->isChecked());
    // Top items: 2 + separator + 2 + separator + 3 submenus.
    QCOMPARE(menu->actions().size(), 9);
    // Submenus are child objects apart from the actions that show them, so they are counted
    // separately. Three left over from the first filling would make 6.
    QCOMPARE(menu->findChildren<QMenu *>(QString(), Qt::FindDirectChildrenOnly).size(), 3);

    QSignalSpy spy(menu.get(), &CharsetMenu::activated);
    findItem(menu.get(), 111)->trigger();
    // The menu has been filled twice by now, and a single trigger must still send a single signal.
    // A connection made again on refilling could send two.
    QCOMPARE(spy.size(), 1);
}

// Menus are widgets and need a full application object, so the variant without a GUI would not do
// here.
QTEST_MAIN(TestCharsets)
#include "tst_charsets.moc"
