/*
 * Checks the mapping between file extensions and MIME content types in both directions, the type
 * found for a whole file name, and the icon for a type. The table-driven tests cover the built-in
 * answers and the fallbacks. A later test writes registry entries and checks that they take
 * precedence. Qt Test runs the slots in the order they are declared, and the table rows count on
 * the registry entries not being there yet.
 */
#include "message/contenttypes.h"

#include "testenvironment.h"
#include "toolkit/platform/registry.h"

#include <QFile>
#include <QPixmap>
#include <QtTest>

class TestContentTypes : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void typeForExtension_data();
    void typeForExtension();
    void extensionForType_data();
    void extensionForType();
    void typeForFile_data();
    void typeForFile();
    void registryWins();
    void icons();

private:
    // Created in initTestCase() and held until the test object is destroyed, so it spans every
    // test.
    std::unique_ptr<TestEnvironment> environment;
};

void TestContentTypes::initTestCase()
{
    environment = std::make_unique<TestEnvironment>();
}

void TestContentTypes::typeForExtension_data()
{
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QString>("type");

    QTest::newRow("upper-case JPEG") << QStringLiteral(".JPEG") << QStringLiteral("image/jpeg");
    // The mapping is not symmetrical: .bmp gives image/x-ms-bmp, while image/bmp also leads back
    // to .bmp in the opposite test.
    QTest::newRow("bmp takes the first type") << QStringLiteral(".bmp") << QStringLiteral("image/x-ms-bmp");
    QTest::newRow("rtf") << QStringLiteral(".rtf") << QStringLiteral("text/rtf");
    QTest::newRow("htm") << QStringLiteral(".htm") << QStringLiteral("text/html");
    QTest::newRow("eps") << QStringLiteral(".eps") << QStringLiteral("application/postscript");
    QTest::newRow("snd") << QStringLiteral(".snd") << QStringLiteral("audio/basic");
    QTest::newRow("mpa") << QStringLiteral(".mpa") << QStringLiteral("audio/mpeg");
    QTest::newRow("eml") << QStringLiteral(".eml") << QStringLiteral("message/rfc822");
    QTest::newRow("nws") << QStringLiteral(".nws") << QStringLiteral("message/news");
    QTest::newRow("avi") << QStringLiteral(".avi") << QStringLiteral("video/x-msvideo");
    QTest::newRow("TXT") << QStringLiteral(".TXT") << QStringLiteral("text/plain");
    // The fallback holds only while .xyz has no registry entry. registryWins() adds one, so this
    // row has to run before it.
    QTest::newRow("unknown") << QStringLiteral(".xyz") << QStringLiteral("application/octet-stream");
    QTest::newRow("no dot is not an extension") << QStringLiteral("pdf") << QStringLiteral("application/octet-stream");
    // No extension at all gives an empty type, not the octet-stream fallback of an unknown one.
    QTest::newRow("empty") << QString() << QString();
}

void TestContentTypes::typeForExtension()
{
    QFETCH(QString, extension);
    QFETCH(QString, type);
    QCOMPARE(contentTypeForExtension(extension), type);
}

void TestContentTypes::extensionForType_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("extension");

    QTest::newRow("mixed-case bmp") << QStringLiteral("Image/BMP") << QStringLiteral(".bmp");
    QTest::newRow("html takes the first extension") << QStringLiteral("text/html") << QStringLiteral(".html");
    QTest::newRow("application/rtf") << QStringLiteral("application/rtf") << QStringLiteral(".rtf");
    QTest::newRow("audio/x-mpeg") << QStringLiteral("audio/x-mpeg") << QStringLiteral(".mpa");
    QTest::newRow("jpeg") << QStringLiteral("image/jpeg") << QStringLiteral(".jpg");
    // An unlisted text or message type falls back to .txt, but an unlisted application type has no
    // sensible default and gives an empty string.
    QTest::newRow("other text") << QStringLiteral("text/x-custom") << QStringLiteral(".txt");
    QTest::newRow("other message") << QStringLiteral("message/delivery-status") << QStringLiteral(".txt");
    // Must run before registryWins(), which registers an extension for this very type.
    QTest::newRow("other application") << QStringLiteral("application/x-custom") << QString();
    QTest::newRow("empty") << QString() << QString();
}

void TestContentTypes::extensionForType()
{
    QFETCH(QString, type);
    QFETCH(QString, extension);
    QCOMPARE(extensionForContentType(type), extension);
}

// The result tells two cases apart: a name without a usable extension gives an empty type, while a
// usable but unknown extension gives application/octet-stream.
void TestContentTypes::typeForFile_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("type");

    QTest::newRow("last dot counts") << QStringLiteral("report.final.pdf") << QStringLiteral("application/pdf");
    QTest::newRow("no extension") << QStringLiteral("README") << QString();
    // The text after the dot is seven characters long and is not taken for an extension, although
    // the four of JPEG below are.
    QTest::newRow("extension too long") << QStringLiteral("archive.backup1") << QString();
    QTest::newRow("four letters") << QStringLiteral("photo.JPEG") << QStringLiteral("image/jpeg");
    QTest::newRow("ends with a dot") << QStringLiteral("name.") << QString();
    QTest::newRow("unknown extension") << QStringLiteral("data.q") << QStringLiteral("application/octet-stream");
}

void TestContentTypes::typeForFile()
{
    QFETCH(QString, fileName);
    QFETCH(QString, type);
    QCOMPARE(contentTypeForFile(fileName), type);
}

// Registry entries must win over the built-in table in both directions. The lookups ignore case:
// .XYZ finds the key .xyz.
void TestContentTypes::registryWins()
{
    QVERIFY(setRegistryString(RegistryRoot::ClassesRoot, QStringLiteral(".xyz"), QStringLiteral("Content Type"),
                              QStringLiteral("application/x-xyz")));
    QVERIFY(setRegistryString(RegistryRoot::ClassesRoot, QStringLiteral(".jpg"), QStringLiteral("Content Type"),
                              QStringLiteral("image/pjpeg")));
    // The way from type to extension uses another place, a key named after the type with a value
    // called Extension. The doubled backslashes are single separators in the key path.
    QVERIFY(setRegistryString(RegistryRoot::ClassesRoot,
                              QStringLiteral("MIME\\Database\\Content Type\\application/x-custom"),
                              QStringLiteral("Extension"), QStringLiteral(".cst")));
    QCOMPARE(contentTypeForExtension(QStringLiteral(".XYZ")), QStringLiteral("application/x-xyz"));
    QCOMPARE(contentTypeForExtension(QStringLiteral(".jpg")), QStringLiteral("image/pjpeg"));
    QCOMPARE(contentTypeForFile(QStringLiteral("a.xyz")), QStringLiteral("application/x-xyz"));
    QCOMPARE(extensionForContentType(QStringLiteral("Application/X-Custom")), QStringLiteral(".cst"));
    // The entry for .jpg must not spill over to .jpeg, which has no key and still gets the
    // built-in type.
    QCOMPARE(contentTypeForExtension(QStringLiteral(".jpeg")), QStringLiteral("image/jpeg"));
    // With the key gone the built-in answer must return at once, so a result kept from the earlier
    // lookup would fail here.
    QVERIFY(deleteRegistryKey(RegistryRoot::ClassesRoot, QStringLiteral(".jpg")));
    QCOMPARE(contentTypeForExtension(QStringLiteral(".jpg")), QStringLiteral("image/jpeg"));
}

// An empty or unknown type gives a null pointer, not a blank picture, so callers can test for it.
// The returned pixmap belongs to the caller.
void TestContentTypes::icons()
{
    QVERIFY(!iconForContentType(QString()));
    QVERIFY(!iconForContentType(QStringLiteral("application/x-unknown-thing")));
    const std::unique_ptr<QPixmap> icon = iconForContentType(QStringLiteral("application/pdf"));
    QVERIFY(icon);
}

// QPixmap needs a GUI application object, so this test cannot use the variant without a GUI.
QTEST_MAIN(TestContentTypes)
#include "tst_contenttypes.moc"
