// The address book at 1,000, 10,000 and 50,000 contacts (10% in folders, 5% links, 2% with
// aliases): reading and writing "Contacts", opening the address book and the picker, look-ups
// by address and id (hits and misses), expanding 50 entries, and the checked state of a
// 5,000-row import. Prints one row per size and the scaling of each figure against 1,000.
//
// "contacts_bench vcard [photoMB=50] [noteMB=23]": importVCardFiles on one card holding a
// photo and a note of those sizes (73 MB in all by default), with the time taken and this
// process's peak resident memory before and after. Run it under /usr/bin/time -v too.
#include "benchhome.h"

#include "contacts/addressbookimporter_p.h"
#include "contacts/addresspicker.h"
#include "contacts/aliases.h"
#include "contacts/contact.h"
#include "contacts/contactlistview_p.h"
#include "contacts/contactsfile_p.h"
#include "contacts/contactstore.h"
#include "contacts/fileimporters_p.h"
#include "toolkit/settings/config.h"
#include "toolkit/settings/configdirectory.h"
#include "toolkit/util/showmessage.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <random>

namespace {

// With the 19 surnames below these 18 make 342 different names, so names repeat often in a large
// book while addresses stay distinct.
const char *const firstNames[] = {"Ann", "Bob", "Cat", "Dan", "Eve", "Fay", "Gus", "Hal", "Ivy",
                                  "Jon", "Kim", "Lou", "Max", "Ned", "Ola", "Pat", "Quy", "Ray"};
const char *const surnames[] = {"Smith", "Jones", "Taylor", "Brown", "Williams", "Wilson",
                                "Johnson", "Davies", "Robinson", "Wright", "Thompson", "Evans",
                                "Walker", "White", "Roberts", "Green", "Hall", "Wood", "Jackson"};

QString addressOf(int i)
{
    return QStringLiteral("user%1@host%2.example.test").arg(i).arg(i % 97);
}

// Makes n entries in all, folders included: 1,000 are 10 folders and 990 contacts and links. The
// folders come first in made, and the index ranges below depend on that order.
void seed(int n, std::mt19937 &random)
{
    deleteAllContacts();
    contactStore().setLastId(0);
    // At least one folder is made even for a small n, which keeps the modulo by folders further
    // down from dividing by zero.
    const int folders = std::max(1, n / 100);
    QList<Contact *> made;
    for (int f = 0; f < folders; ++f)
        made << new Contact(QStringLiteral("Folder %1").arg(f));
    const int people = n - folders;
    for (int i = 0; i < people; ++i) {
        // One draw settles both questions: below 5 the entry becomes a link, from 5 to 14 it goes
        // into a folder, and from 15 on it is a contact outside any folder.
        const int roll = int(random() % 100);
        Contact *c = nullptr;
        // Until something other than a folder exists there is nothing to link to and the modulo
        // would be by zero, so an early low draw makes an ordinary contact instead.
        if (roll < 5 && made.size() > folders) {
            c = new Contact(made.at(folders + int(random() % (made.size() - folders)))->id());
        } else {
            ContactFields f;
            f.firstName = QLatin1String(firstNames[random() % std::size(firstNames)]);
            f.surname = QLatin1String(surnames[random() % std::size(surnames)]);
            f.address = addressOf(i);
            f.organisation = QStringLiteral("Company %1").arg(i % 300);
            f.home.town = QStringLiteral("Town %1").arg(i % 50);
            f.home.phone = QStringLiteral("0123 %1").arg(i);
            f.notes = QStringLiteral("Met at the conference\nin %1").arg(2000 + i % 20);
            if (i % 50 == 0)
                f.alias = QStringLiteral("alias%1").arg(i);
            // Days stop at 28, so every combination with a month is a valid date.
            if (i % 7 == 0)
                f.birthday = QDate(1950 + i % 50, 1 + i % 12, 1 + i % 28);
            c = new Contact(f);
        }
        if (roll >= 5 && roll < 15)
            c->setParent(made.at(int(random() % folders)), false);
        made << c;
    }
}

// Returns the shortest of the rounds in seconds. The indirect call happens once per round, so its
// cost vanishes beside the loops that the callers place inside work.
double seconds(const std::function<void()> &work, int rounds = 3)
{
    double best = 1e30;
    for (int r = 0; r < rounds; ++r) {
        QElapsedTimer timer;
        timer.start();
        work();
        best = std::min(best, timer.nsecsElapsed() / 1e9);
    }
    return best;
}

// All times are in seconds and are scaled only when printed. The two ending in Per are divided by
// the number of contacts, the look-ups and expand are per call, and write, format, indexBuild, the
// windows and importChecks are whole runs.
struct Row
{
    int n = 0;
    double readPer = 0, writePer = 0, write = 0, format = 0, bytesPer = 0;
    double idHit = 0, idMiss = 0, addressHit = 0, addressMiss = 0, indexBuild = 0, scanHit = 0;
    double expand = 0, openBook = 0, openPicker = 0, importChecks = 0;
};

// The steps build on each other: the seeded book is written, the file is read back, and the
// look-ups and windows then work on what was read. Moving the reading before the writing would
// leave it without this size's file.
Row measure(int n)
{
    // The seed depends on n, so one size repeats exactly from run to run, while different sizes
    // get different draws.
    std::mt19937 random(20261216u + unsigned(n));
    Row row;
    row.n = n;
    seed(n, random);
    const QString path = configDirectory() + QStringLiteral("/Contacts");
    // The store is marked dirty before each write, so no round depends on what the last one did to
    // that mark.
    row.write = seconds([] {
        contactStore().setDirty(true);
        if (!writeContacts())
            std::abort();
    });
    row.writePer = row.write / n;
    // The text alone, without the synced write of the file.
    row.format = seconds([] {
        if (contactsFileText(contactStore().lastId(), contactStore().contacts()).toLocal8Bit().isEmpty())
            std::abort();
    });
    row.bytesPer = double(QFileInfo(path).size()) / n;
    row.readPer = seconds([] {
        if (!readContacts(false))
            std::abort();
    }) / n;
    // Three reads must leave exactly n entries, folders and links included. A read that added to
    // the book or lost entries would make the figures below meaningless.
    if (contactStore().contacts().size() != n)
        std::abort();

    // One look-up is too short to time by itself, so each round makes this many and the result is
    // divided by it.
    constexpr int lookups = 100000;
    QList<QString> known, unknown;
    QList<quint32> ids, missingIds;
    for (int i = 0; i < lookups; ++i) {
        // Nine tenths of n stays within the indexes that seed() used: for 1,000 contacts the draws
        // end at 899 and the seeded indexes at 989.
        known << addressOf(int(random() % (n * 9 / 10)));
        unknown << QStringLiteral("nobody%1@host%2.example.test").arg(i).arg(i % 97);
        ids << contactStore().contacts().at(int(random() % n))->id();
        // Numbers above the last id given out, so none of them can belong to a contact.
        missingIds << contactStore().lastId() + 1 + quint32(i);
    }
    // Times touchContacts() together with the first look-up after it, so any rebuilding that the
    // look-up has to do is in this figure.
    row.indexBuild = seconds([] {
        touchContacts();
        findContactById(1);
    });
    // Adding each result to a volatile keeps the compiler from dropping look-ups whose answers
    // nobody uses.
    volatile quintptr sink = 0;
    row.addressHit = seconds([&] {
        for (const QString &a : std::as_const(known))
            sink = sink + quintptr(findContactByAddress(a));
    }) / lookups;
    row.addressMiss = seconds([&] {
        for (const QString &a : std::as_const(unknown))
            sink = sink + quintptr(findContactByAddress(a));
    }) / lookups;
    // For scale: the scan from the front that the look-up answers for (200 look-ups).
    row.scanHit = seconds([&] {
        // Only 200 look-ups and a single round, because each may walk the whole book: at 50,000
        // contacts that is up to ten million steps.
        for (int i = 0; i < 200; ++i) {
            const QString wanted = known.at(i).toLower();
            for (Contact *c : std::as_const(contactStore().contacts())) {
                if (!c->isFolder() && !c->isLink() && c->emailAddress().toLower() == wanted) {
                    sink = sink + quintptr(c);
                    break;
                }
            }
        }
    }, 1) / 200;
    row.idHit = seconds([&] {
        for (quint32 id : std::as_const(ids))
            sink = sink + quintptr(findContactById(id));
    }) / lookups;
    row.idMiss = seconds([&] {
        for (quint32 id : std::as_const(missingIds))
            sink = sink + quintptr(findContactById(id));
    }) / lookups;

    QStringList entries;
    // Half the entries look like aliases and half are plain addresses. Alias numbers are multiples
    // of 50, as in seed(), and stay in its range: for 1,000 contacts n / 60 + 1 is 17, so the
    // highest is 800.
    for (int i = 0; i < 50; ++i)
        entries << (i % 2 ? QStringLiteral("alias%1").arg(50 * int(random() % (n / 60 + 1)))
                          : QStringLiteral("plain%1@example.test").arg(i));
    const QString text = entries.join(QStringLiteral(", "));
    row.expand = seconds([&] {
        for (int i = 0; i < 20; ++i)
            if (expandAliases(text, true).isEmpty())
                std::abort();
    }) / 20;

    // Building and destroying the tree are both timed. The check for children makes sure that the
    // list was really filled.
    row.openBook = seconds([] {
        ContactListView tree(nullptr, false);
        if (!tree.yourContactsRoot()->childCount())
            std::abort();
    });
    row.openPicker = seconds([] {
        AddressPicker picker(QStringLiteral("To"), QStringLiteral("a@x, b@y"), nullptr);
    });

    QList<ContactRecord> records;
    for (int i = 0; i < 5000; ++i) {
        ContactRecord r;
        r.firstName = QLatin1String(firstNames[random() % std::size(firstNames)]);
        r.surname = QLatin1String(surnames[random() % std::size(surnames)]);
        // Half of them already in the book.
        r.address = i % 2 ? addressOf(int(random() % (n * 9 / 10))) : QStringLiteral("new%1@x").arg(i);
        records << r;
    }
    // The even rows, 2,500 of the 5,000, carry addresses that are not in the book, and at least
    // that many rows have to start out checked. The records are built beforehand, while the
    // dialog's own construction counts.
    row.importChecks = seconds([&] {
        AddressBookImporter dialog(nullptr);
        int on = 0;
        for (const ContactRecord &r : std::as_const(records))
            on += dialog.addRecord(r)->isOn();
        if (on < 2500)
            std::abort();
    });
    return row;
}

// VmHWM is the highest resident size the process has reached so far, in KB, and does not drop when
// memory is freed. The result is 0 if the file cannot be opened or has no such line.
long peakResidentKilobytes()
{
    FILE *status = std::fopen("/proc/self/status", "r");
    long kb = 0;
    char line[256];
    while (status && std::fgets(line, sizeof line, status)) {
        if (std::sscanf(line, "VmHWM: %ld", &kb) == 1)
            break;
    }
    if (status)
        std::fclose(status);
    return kb;
}

// The card is written in small pieces, so making it does not itself raise the memory peak that is
// to be measured.
int runVCardBench(double photoMegabytes, double noteMegabytes)
{
    const QString path = benchHome().filePath(QStringLiteral("big.vcf"));
    {
        // The enclosing block closes the file, so everything is on disk before its size is taken
        // and the import opens it.
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        file.write("BEGIN:VCARD\r\nVERSION:3.0\r\nN:Large;Card\r\nFN:Card Large\r\n"
                   "EMAIL;TYPE=INTERNET:large@example.test\r\nPHOTO;ENCODING=b;TYPE=JPEG:");
        // Folded as 3.0 writers fold: 75 characters, then CR LF and a blank.
        const QByteArray photoLine = QByteArray(74, 'Q') + "\r\n ";
        // Each piece is 77 bytes with its line end and blank, and all of them count towards the
        // size, so 50 MB take 680,894 pieces. The value left after unfolding is about 4% smaller.
        for (qint64 written = 0; written < qint64(photoMegabytes * 1024 * 1024); written += photoLine.size())
            file.write(photoLine);
        // The last piece ended with a line break and a blank, so these characters still continue
        // the photo. In the same way "end" below closes the note.
        file.write("AA==\r\nNOTE:");
        const QByteArray noteLine = QByteArray(74, 'n') + "\r\n ";
        for (qint64 written = 0; written < qint64(noteMegabytes * 1024 * 1024); written += noteLine.size())
            file.write(noteLine);
        file.write("end\r\nTEL;TYPE=HOME:0123\r\nEND:VCARD\r\n");
    }
    const double fileMegabytes = QFileInfo(path).size() / 1048576.0;
    const long before = peakResidentKilobytes();
    QElapsedTimer timer;
    timer.start();
    // Imported once only: a second round would start with the peak already raised by the first.
    // The book has to hold exactly this one contact afterwards.
    if (!importVCardFiles({path}) || contactStore().contacts().size() != 1)
        std::abort();
    const double seconds = timer.nsecsElapsed() / 1e9;
    const QList<Contact *> &contacts = contactStore().contacts();
    std::printf("card %.1f MB (photo %.1f MB, note %.1f MB): import %.2f s, contacts %lld, note "
                "%lld characters, peak resident %.1f MB before, %.1f MB after\n",
                fileMegabytes, photoMegabytes, noteMegabytes, seconds, qlonglong(contacts.size()),
                qlonglong(contacts.first()->notes().size()), before / 1024.0,
                peakResidentKilobytes() / 1024.0);
    deleteAllContacts();
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    enterBenchHome();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Messages go to the error stream, which keeps them out of the table on standard output.
    setMessageHandler([](QWidget *, int, const QString &text) {
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
    });
    resetConfigDirectoryForTesting();
    Config::resetToDefaults();
    createConfigDirectories();

    // The first argument is either this word or a list of sizes separated by commas.
    if (argc > 1 && QLatin1String(argv[1]) == QLatin1String("vcard"))
        return runVCardBench(argc > 2 ? std::atof(argv[2]) : 50, argc > 3 ? std::atof(argv[3]) : 23);
    QList<int> sizes = {1000, 10000, 50000};
    if (argc > 1) {
        sizes.clear();
        for (const QString &size : QString::fromLocal8Bit(argv[1]).split(QLatin1Char(',')))
            sizes << size.toInt();
    }
    QList<Row> rows;
    std::printf("%7s %9s %9s %8s %9s %7s %8s %8s %8s %8s %9s %9s %9s %9s %9s %9s\n", "contacts",
                "read us/c", "write us/c", "write ms", "format ms", "bytes/c", "id hit", "id miss",
                "addr hit", "addr miss", "scan us", "index ms", "expand us", "book ms",
                "picker ms", "import ms");
    for (int n : sizes) {
        const Row r = measure(n);
        rows << r;
        // The factors turn seconds into the units of the heading: 0.000004 s per contact prints as
        // 4.00 microseconds.
        std::printf("%7d %9.2f %9.2f %8.1f %9.1f %7.0f %7.0fns %7.0fns %7.0fns %7.0fns %9.1f %9.2f "
                    "%9.1f %9.1f %9.1f %9.1f\n",
                    r.n, r.readPer * 1e6, r.writePer * 1e6, r.write * 1e3, r.format * 1e3, r.bytesPer,
                    r.idHit * 1e9, r.idMiss * 1e9, r.addressHit * 1e9, r.addressMiss * 1e9,
                    r.scanHit * 1e6, r.indexBuild * 1e3,
                    r.expand * 1e6, r.openBook * 1e3, r.openPicker * 1e3, r.importChecks * 1e3);
        std::fflush(stdout);
    }
    const Row &first = rows.first();
    std::printf("\nscaling against %d contacts (per contact for read and write, per look-up for "
                "look-ups, open time / (n log n) for the windows):\n",
                first.n);
    for (const Row &r : rows) {
        // The windows are held against n log n: from 1,000 to 10,000 contacts it grows from about
        // 9,966 to 132,877, so a window that takes 13.3 times as long prints 1.00. The first size
        // has to be above 1, since the logarithm of 1 is zero and is divided by. The import figure
        // is compared as it is, because its 5,000 rows are the same number at every size.
        const double nlogn = r.n * std::log2(double(r.n));
        const double firstNlogn = first.n * std::log2(double(first.n));
        std::printf("%7d read %.2f write %.2f id %.2f/%.2f addr %.2f/%.2f expand %.2f book %.2f "
                    "picker %.2f import %.2f\n",
                    r.n, r.readPer / first.readPer, r.writePer / first.writePer, r.idHit / first.idHit,
                    r.idMiss / first.idMiss, r.addressHit / first.addressHit,
                    r.addressMiss / first.addressMiss, r.expand / first.expand,
                    (r.openBook / nlogn) / (first.openBook / firstNlogn),
                    (r.openPicker / nlogn) / (first.openPicker / firstNlogn),
                    r.importChecks / first.importChecks);
    }
    deleteAllContacts();
    return 0;
}
