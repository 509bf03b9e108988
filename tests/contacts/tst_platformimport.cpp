// Outlook and the Windows Address Book: on Linux the system's sources are not there and say
// so; stand-ins for their interfaces check the mapping, the order of calls and the clean-up.
#include "contactsfixture.h"
#include "scriptedprompts.h"

#include "contacts/platformaddressbooks_p.h"
#include "toolkit/platform/outlooksource.h"
#include "toolkit/platform/wabsource.h"

#include <QTest>
#include <QTreeWidget>

using namespace contactsfixture;

namespace {

// --- Outlook ---

struct OutlookWorld
{
    // Calls in the order they reach the fakes, each written as kind, dot and name, with arguments
    // in brackets: "session.GetDefaultFolder(OlDefaultFolders)[olFolderContacts]". Property reads
    // leave no entry, so the expected lists do not depend on how many fields are read.
    QStringList calls;
    QList<QMap<QString, QString>> contacts;
    bool hasSession = true;
    bool hasFolder = true;
    bool hasItems = true;
    // Index of the contact handed out next. It lives in the world and not in the items object, so
    // whichever object is asked continues from the same place.
    int next = 0;
    // Counts application() calls, which are not entered in calls; outlookOpenedTwice() reads it to
    // see that the second opening asked for no new application.
    int applications = 0;
};

// One class plays application, session, folder, items and contact: kind tells which, and
// subObject() answers only the names that fit it. The objects keep a reference to the world, not a
// copy, so the world must outlive them. Contacts carry properties; for the other kinds the map is
// empty.
class FakeOutlookObject : public OutlookObject
{
public:
    FakeOutlookObject(OutlookWorld &world, QString kind, QMap<QString, QString> properties = {})
        : world(world), kind(std::move(kind)), properties(std::move(properties))
    {
    }

    std::unique_ptr<OutlookObject> subObject(const QString &name, const QStringList &arguments) override
    {
        // Logged before an answer is chosen, so a request that ends in null still shows in calls.
        world.calls << kind + QLatin1Char('.') + name
                + (arguments.isEmpty() ? QString() : QLatin1Char('[') + arguments.join(QLatin1Char(',')) + QLatin1Char(']'));
        if (kind == QLatin1String("application") && name == QLatin1String("Session"))
            return world.hasSession ? make(QStringLiteral("session")) : nullptr;
        // The argument is compared as well as the name, so a request for a different default
        // folder finds nothing.
        if (kind == QLatin1String("session") && name == QLatin1String("GetDefaultFolder(OlDefaultFolders)")
            && arguments == QStringList{"olFolderContacts"})
            return world.hasFolder ? make(QStringLiteral("folder")) : nullptr;
        if (kind == QLatin1String("folder") && name == QLatin1String("Items"))
            return world.hasItems ? make(QStringLiteral("items")) : nullptr;
        // This only rewinds. There is no return here, so control goes on to the branch below,
        // which hands out contact 0 for the same GetFirst().
        if (kind == QLatin1String("items") && name == QLatin1String("GetFirst()"))
            world.next = 0;
        if (kind == QLatin1String("items")
            && (name == QLatin1String("GetFirst()") || name == QLatin1String("GetNext()"))) {
            // With two contacts GetFirst() gives index 0 and leaves next at 1, GetNext() gives
            // index 1, and the second GetNext() meets 2 >= 2 and returns null, the sign that the
            // list is at its end.
            if (world.next >= world.contacts.size())
                return nullptr;
            return std::make_unique<FakeOutlookObject>(world, QStringLiteral("contact"),
                                                       world.contacts.at(world.next++));
        }
        return nullptr;
    }
    // A name missing from the map gives an empty string, so a test lists only the properties it
    // cares about.
    QString property(const QString &name) override { return properties.value(name); }
    void call(const QString &method) override { world.calls << kind + QLatin1Char('.') + method; }

private:
    std::unique_ptr<OutlookObject> make(const QString &what)
    {
        return std::make_unique<FakeOutlookObject>(world, what);
    }

    OutlookWorld &world;
    QString kind;
    QMap<QString, QString> properties;
};

// Registered as the Outlook source for exactly as long as it lives. Tests hold it as a local, so
// it is withdrawn when the test function returns, also after a failed check, and before cleanup()
// deletes the dialogs.
class FakeOutlook : public OutlookSource
{
public:
    OutlookWorld world;
    FakeOutlook() { setOutlookSource(this); }
    ~FakeOutlook() override { setOutlookSource(nullptr); }
    std::unique_ptr<OutlookObject> application() override
    {
        ++world.applications;
        return std::make_unique<FakeOutlookObject>(world, QStringLiteral("application"));
    }
};

// --- Windows Address Book ---

struct WabWorld
{
    // The book's calls are matched by prefix in step(), whereas FakeWab compares "path" and
    // "WABOpen" whole.
    QString failAt; // the call that fails: "path", "open", "GetPAB", ... ; empty: none
    quint32 objectType = WabValue::AddressBookContainer;
    // queryRows() hands out the address of this member, not a copy. Its rows must stay put while
    // an importer reads them, because wabRows() compares their addresses with freed.
    WabRowSet rowSet;
    QStringList calls;
    // Addresses in the order freeBuffer() received them. Nothing is really released, as the rows
    // belong to rowSet; a buffer given back twice would simply appear twice.
    QList<const void *> freed;
};

// Each call fills its out parameter even when it is about to fail. A caller that ignores the
// result therefore gets plausible data, and the checks on the listed rows and on freed can catch
// it.
class FakeWabBook : public WabAddressBook
{
public:
    explicit FakeWabBook(WabWorld &world) : world(world) {}

    bool getPAB(QByteArray &entryId) override
    {
        entryId = "pab";
        return step(QStringLiteral("GetPAB"));
    }
    bool openEntry(const QByteArray &entryId, quint32 flags, quint32 &objectType) override
    {
        objectType = world.objectType;
        // The flags are written in base 16 without a prefix: the 10 in "OpenEntry pab 10" is 0x10,
        // that is 16. The id in the entry shows that the one from getPAB() was passed on.
        return step(QStringLiteral("OpenEntry %1 %2").arg(QString::fromLatin1(entryId)).arg(flags, 0, 16));
    }
    bool getContentsTable(quint32 flags) override
    {
        return step(QStringLiteral("GetContentsTable %1").arg(flags));
    }
    bool getRowCount(quint32 flags, quint32 &count) override
    {
        // The importer is expected to ask for this many rows, so four rows here lead to the entry
        // "QueryRows 4 0".
        count = quint32(world.rowSet.rows.size());
        return step(QStringLiteral("GetRowCount %1").arg(flags));
    }
    bool queryRows(int count, quint32 flags, WabRowSet *&rows) override
    {
        rows = &world.rowSet;
        return step(QStringLiteral("QueryRows %1 %2").arg(count).arg(flags));
    }
    void freeBuffer(const void *buffer) override { world.freed << buffer; }

private:
    bool step(const QString &call)
    {
        world.calls << call;
        // startsWith() is true for an empty prefix, so without the isEmpty() test a world with no
        // failure set would fail at its first call. A prefix is used because entries carry
        // arguments: "OpenEntry" has to match "OpenEntry pab 10".
        return !call.startsWith(world.failAt) || world.failAt.isEmpty();
    }

    WabWorld &world;
};

class FakeWab : public WabSource
{
public:
    WabWorld world;
    FakeWab() { setWabSource(this); }
    ~FakeWab() override { setWabSource(nullptr); }
    QString libraryPath() override
    {
        world.calls << QStringLiteral("path");
        // Failure is an empty path here, a null pointer in open() and false in the book's own
        // calls.
        return world.failAt == QLatin1String("path") ? QString() : QStringLiteral("C:/wab32.dll");
    }
    std::unique_ptr<WabAddressBook> open(const QString &path) override
    {
        world.calls << QStringLiteral("WABOpen ") + path;
        if (world.failAt == QLatin1String("WABOpen"))
            return nullptr;
        return std::make_unique<FakeWabBook>(world);
    }
};

// A null name or address leaves the property out of the row; an empty but non-null one, such as
// "", would be added with an empty value.
WabRow row(const QByteArray &name, const QByteArray &address)
{
    WabRow r;
    if (!name.isNull())
        r.properties << WabProperty{WabValue::DisplayName, name};
    // Stands ahead of the address in the row, so a reader that went by position instead of by tag
    // would pick up "ignored".
    r.properties << WabProperty{0x3A08001E, "ignored"};
    if (!address.isNull())
        r.properties << WabProperty{WabValue::EmailAddress, address};
    return r;
}

// Name, address and check state of every row of the dialog, in the list's order.
QStringList listed(AddressBookImporter *dialog)
{
    QStringList out;
    // Empty parts keep their bars: a surname alone gives "|Nomail| [x]", a first name and an
    // address give "Kay||KNOWN@x [ ]".
    for (ABListViewItem *item : dialog->rows())
        out << item->record().firstName + QLatin1Char('|') + item->record().surname + QLatin1Char('|')
                + item->record().address + (item->isOn() ? QStringLiteral(" [x]") : QStringLiteral(" [ ]"));
    return out;
}

} // namespace

// Opens both importers, mostly against the fakes, and checks what the dialogs list, which calls
// were made and what was released. A test must install its fake and fill the world before it opens
// the importer, because the reading is done by the time the opening call returns.
class TestPlatformImport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { startTestProcess(false); }
    void init() { cleanSlate(); }
    void cleanup()
    {
        // Runs after failed tests too. A dialog left over would be found again by the next
        // opening, as outlookOpenedTwice() shows, and that test would then read nothing from its
        // own fake.
        delete OutlookAddressBook::instance();
        delete WindowsAddressBook::instance();
        forgetContacts();
    }

    void systemSourcesAreNotAvailable();
    void outlookProperties();
    void outlookFirstAndMiddleNames_data();
    void outlookFirstAndMiddleNames();
    void outlookReading_data();
    void outlookReading();
    void outlookOpenedTwice();
    void wabRows();
    void wabFailures_data();
    void wabFailures();
};

// No fake is installed, so the importers meet the system's own sources: one message each, and no
// dialog left behind.
void TestPlatformImport::systemSourcesAreNotAvailable()
{
    ScriptedPrompts prompts;
    openOutlookImporter(nullptr);
    openWindowsAddressBookImporter(nullptr);
    QCOMPARE(prompts.messages(), (QStringList{"Unable to connect to Outlook",
                                              "Unable to connect to Windows Address Book"}));
    QVERIFY(!OutlookAddressBook::instance());
    QVERIFY(!WindowsAddressBook::instance());
}

void TestPlatformImport::outlookProperties()
{
    FakeOutlook outlook;
    const char *names[] = {"Title", "FirstName", "MiddleName", "LastName", "Email1Address",
                           "CompanyName", "JobTitle", "HomeAddressStreet", "HomeAddressCity",
                           "HomeAddressState", "HomeAddressPostalCode", "HomeAddressCountry",
                           "HomeTelephoneNumber", "HomeFaxNumber", "MobileTelephoneNumber",
                           "PersonalHomePage", "BusinessAddressStreet", "BusinessAddressCity",
                           "BusinessAddressState", "BusinessAddressPostalCode",
                           "BusinessAddressCountry", "BusinessTelephoneNumber", "BusinessFaxNumber",
                           "BusinessHomePage"};
    QMap<QString, QString> properties;
    // Each value is its own property name with two blanks before and one after. A field equal to
    // the bare name then proves the mapping and the trimming together.
    for (const char *name : names)
        properties.insert(QLatin1String(name), QLatin1String("  ") + QLatin1String(name) + QLatin1String(" "));
    // Not among the names above; the check further down that department is empty shows that it is
    // passed over.
    properties.insert(QStringLiteral("Department"), QStringLiteral("not read"));
    outlook.world.contacts = {properties};
    ScriptedPrompts prompts;
    openOutlookImporter(nullptr);
    OutlookAddressBook *dialog = OutlookAddressBook::instance();
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    const ContactRecord r = dialog->rows().first()->record();
    QCOMPARE(r.title, QStringLiteral("Title"));
    QCOMPARE(r.firstName, QStringLiteral("FirstName MiddleName"));
    QCOMPARE(r.surname, QStringLiteral("LastName"));
    QCOMPARE(r.address, QStringLiteral("Email1Address"));
    QCOMPARE(r.organisation, QStringLiteral("CompanyName"));
    QCOMPARE(r.jobTitle, QStringLiteral("JobTitle"));
    // The initialisers go by position, so a member added in the middle of ContactAddress would
    // shift the values after it. The mobile number and the personal page belong to the home block.
    const ContactAddress home{QStringLiteral("HomeAddressStreet"), {}, {}, QStringLiteral("HomeAddressCity"),
                              QStringLiteral("HomeAddressState"), QStringLiteral("HomeAddressPostalCode"),
                              QStringLiteral("HomeAddressCountry"), QStringLiteral("HomeTelephoneNumber"),
                              QStringLiteral("HomeFaxNumber"), QStringLiteral("MobileTelephoneNumber"),
                              QStringLiteral("PersonalHomePage"), {}};
    // The empty braces before the home page hold the place of the mobile number, which has no
    // counterpart at work.
    const ContactAddress work{QStringLiteral("BusinessAddressStreet"), {}, {},
                              QStringLiteral("BusinessAddressCity"), QStringLiteral("BusinessAddressState"),
                              QStringLiteral("BusinessAddressPostalCode"),
                              QStringLiteral("BusinessAddressCountry"),
                              QStringLiteral("BusinessTelephoneNumber"), QStringLiteral("BusinessFaxNumber"),
                              {}, QStringLiteral("BusinessHomePage"), {}};
    QVERIFY(r.home == home);
    QVERIFY(r.work == work);
    QCOMPARE(r.department, QString());
    QCOMPARE(r.notes, QString());
    QVERIFY(!r.birthday.isValid());
    QVERIFY(prompts.messages().isEmpty());
}

void TestPlatformImport::outlookFirstAndMiddleNames_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("middle");
    QTest::addColumn<QString>("joined");
    QTest::newRow("both") << "Ann" << "Marie" << "Ann Marie";
    QTest::newRow("middle only") << "" << "Marie" << "Marie";
    // The middle name is one blank. It has to be trimmed before the parts are joined, or a blank
    // would be left at the end of "Ann".
    QTest::newRow("first only") << "Ann" << " " << "Ann";
}

void TestPlatformImport::outlookFirstAndMiddleNames()
{
    QFETCH(QString, first);
    QFETCH(QString, middle);
    QFETCH(QString, joined);
    FakeOutlook outlook;
    outlook.world.contacts = {{{"FirstName", first}, {"MiddleName", middle}}};
    openOutlookImporter(nullptr);
    QCOMPARE(OutlookAddressBook::instance()->rows().first()->record().firstName, joined);
}

void TestPlatformImport::outlookReading_data()
{
    QTest::addColumn<QString>("missing"); // "session", "folder", "items" or none
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<bool>("shown");
    // The whole way to the contacts. Rows below cut it at the missing object: without a folder its
    // first three entries remain.
    const QStringList toItems = {"application.Session", "session.Logon()",
                                 "session.GetDefaultFolder(OlDefaultFolders)[olFolderContacts]",
                                 "folder.Items"};
    // Two contacts take three calls on the items, the last answered with null. Logoff() is
    // expected while the dialog is still open.
    QTest::newRow("read through")
        << "" << toItems + QStringList{"items.GetFirst()", "items.GetNext()", "items.GetNext()",
                                       "session.Logoff()"}
        << true;
    // Nothing was logged on, so no Logoff() is expected either; the two rows after this one do log
    // on and must log off once.
    QTest::newRow("no session") << "session" << QStringList{"application.Session"} << false;
    QTest::newRow("no contacts folder: logged off when the dialog goes")
        << "folder" << toItems.mid(0, 3) + QStringList{"session.Logoff()"} << false;
    QTest::newRow("no items: logged off when the dialog goes")
        << "items" << toItems + QStringList{"session.Logoff()"} << false;
}

void TestPlatformImport::outlookReading()
{
    QFETCH(QString, missing);
    QFETCH(QStringList, calls);
    QFETCH(bool, shown);
    // Held in lower case, while the Outlook contact has KNOWN@x: the row must still count as
    // known.
    person(QStringLiteral("Known"), QString(), QStringLiteral("known@x"));
    FakeOutlook outlook;
    outlook.world.hasSession = missing != QLatin1String("session");
    outlook.world.hasFolder = missing != QLatin1String("folder");
    outlook.world.hasItems = missing != QLatin1String("items");
    outlook.world.contacts = {{{"FirstName", "Kay"}, {"Email1Address", "KNOWN@x"}},
                              {{"LastName", "Nomail"}}};
    ScriptedPrompts prompts;
    openOutlookImporter(nullptr);
    // Compared while the fake is alive and before cleanup(), so a Logoff() that came only with the
    // end of the test would be too late.
    QCOMPARE(outlook.world.calls, calls);
    QCOMPARE(bool(OutlookAddressBook::instance()), shown);
    QCOMPARE(prompts.messages(), shown ? QStringList() : QStringList{"Unable to connect to Outlook"});
    if (shown) {
        // A known address comes unchecked; no address at all is listed, checked.
        QCOMPARE(listed(OutlookAddressBook::instance()),
                 (QStringList{"Kay||KNOWN@x [ ]", "|Nomail| [x]"}));
        QVERIFY(OutlookAddressBook::instance()->optionsBox->isHidden());
    }
}

// The second opening must come back to the dialog already there: the same pointer, one application
// asked for, and the contact not listed a second time.
void TestPlatformImport::outlookOpenedTwice()
{
    FakeOutlook outlook;
    outlook.world.contacts = {{{"LastName", "Once"}}};
    openOutlookImporter(nullptr);
    OutlookAddressBook *first = OutlookAddressBook::instance();
    openOutlookImporter(nullptr);
    QCOMPARE(OutlookAddressBook::instance(), first);
    QCOMPARE(outlook.world.applications, 1);
    QCOMPARE(first->rows().size(), 1);
}

void TestPlatformImport::wabRows()
{
    person(QStringLiteral("Known"), QString(), QStringLiteral("known@x"));
    FakeWab wab;
    // Four shapes of row: a name of one word, one of several words, a byte outside ASCII without
    // an address, and an address without a name.
    wab.world.rowSet.rows = {row("Solo", "solo@x"), row("Mary Ann Smith", "known@x"),
                             row(QByteArray("M\xfcller"), QByteArray()), row(QByteArray(), "nameless@x")};
    ScriptedPrompts prompts;
    openWindowsAddressBookImporter(nullptr);
    WindowsAddressBook *dialog = WindowsAddressBook::instance();
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    // Pins the order, in which later steps use earlier results: the path goes to WABOpen, the id
    // to OpenEntry and the count to QueryRows.
    QCOMPARE(wab.world.calls,
             (QStringList{"path", "WABOpen C:/wab32.dll", "GetPAB", "OpenEntry pab 10",
                          "GetContentsTable 0", "GetRowCount 0", "QueryRows 4 0"}));
    QStringList rows = listed(dialog);
    // The order in the dialog is not under test. Sorting goes by code unit and 'M' comes before
    // the bar, so the row with a first name leads and the one with two leading bars ends the list.
    rows.sort();
    // The last word is the surname and what precedes it the first name, so a single word is a
    // surname. The byte 0xFC reads as ü.
    QCOMPARE(rows, (QStringList{"Mary Ann|Smith|known@x [ ]", "|M\u00fcller| [x]", "|Solo|solo@x [x]",
                                "||nameless@x [x]"}));
    // Every row's buffer once, then the row set, nothing twice.
    QList<const void *> expected;
    // as_const keeps the loop from detaching the list; rows copied to new addresses would no
    // longer match the pointers in freed.
    for (const WabRow &r : std::as_const(wab.world.rowSet.rows))
        expected << &r;
    expected << &wab.world.rowSet;
    QCOMPARE(wab.world.freed, expected);
    QVERIFY(prompts.messages().isEmpty());
}

void TestPlatformImport::wabFailures_data()
{
    QTest::addColumn<QString>("failAt");
    QTest::addColumn<quint32>("objectType");
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<int>("freed");
    const quint32 container = WabValue::AddressBookContainer;
    // The failing cases still hold two rows: a reader that carried on after the failure would have
    // something to list and to free, and the expected values would not hold.
    QTest::newRow("no library path") << "path" << container << 2 << false << 0;
    QTest::newRow("WABOpen missing or failing") << "WABOpen" << container << 2 << false << 0;
    QTest::newRow("GetPAB fails") << "GetPAB" << container << 2 << false << 0;
    QTest::newRow("OpenEntry fails") << "OpenEntry" << container << 2 << false << 0;
    QTest::newRow("no contents table") << "GetContentsTable" << container << 2 << false << 0;
    QTest::newRow("no row count") << "GetRowCount" << container << 2 << false << 0;
    // The fake sets the row pointer even now; the 0 says that a pointer from a failed call must
    // not be freed.
    QTest::newRow("QueryRows fails") << "QueryRows" << container << 2 << false << 0;
    // The entry was opened, only its type differs from AddressBookContainer, so this counts as
    // success: a dialog without rows and no message.
    QTest::newRow("not a container: an empty list") << "" << 3u << 2 << true << 0;
    // A freed count of 0 means that not even an empty row set is given back.
    QTest::newRow("no rows: an empty list") << "" << container << 0 << true << 0;
}

void TestPlatformImport::wabFailures()
{
    QFETCH(QString, failAt);
    QFETCH(quint32, objectType);
    QFETCH(int, rows);
    QFETCH(bool, shown);
    QFETCH(int, freed);
    FakeWab wab;
    wab.world.failAt = failAt;
    wab.world.objectType = objectType;
    for (int i = 0; i < rows; ++i)
        wab.world.rowSet.rows << row("Some One", "one@x");
    ScriptedPrompts prompts;
    openWindowsAddressBookImporter(nullptr);
    QCOMPARE(bool(WindowsAddressBook::instance()), shown);
    QCOMPARE(prompts.messages(),
             shown ? QStringList() : QStringList{"Unable to connect to Windows Address Book"});
    // After a failure instance() is null, so the rows can be asked for only in the cases that show
    // a dialog.
    if (shown)
        QCOMPARE(WindowsAddressBook::instance()->rows().size(), 0);
    QCOMPARE(wab.world.freed.size(), freed);
}

// The class with Q_OBJECT stands in a source file, so the moc output has to be included after it;
// without that its meta-object would be missing at link time.
QTEST_MAIN(TestPlatformImport)
#include "tst_platformimport.moc"
