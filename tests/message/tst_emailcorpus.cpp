// The sample messages of Python's e-mail package, parsed by our MIME parser and by
// Python's, leaf part by leaf part. Python writes its reading at test time, so a new
// sample or a changed reading shows up here; the places where the two parsers read a
// message differently on purpose are listed below with the reason, and a listed
// difference that goes away fails as well, so the list stays true.
#include "message/message.h"
#include "message/mimestructure.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QtTest>

namespace {

const char corpusDir[] = "/usr/lib/python3.11/test/test_email/data";
// Debian's own interpreter: its standard library is the one the sample files ship with.
const char python[] = "/usr/bin/python3";

// Leaf parts in walk order: message/* parts and the children of multipart/signed are
// leaves (our parser keeps both whole), a multipart Python found no parts in is a leaf
// too, and a part without Content-Type is text/plain.
const char walker[] = R"PY(
import email, glob, os, sys

def leaves(message, out):
    kind = message.get_content_type()
    if kind.startswith('message/') or not message.is_multipart():
        out.append(kind)
        return
    for child in message.get_payload():
        if kind == 'multipart/signed':
            out.append(child.get_content_type())
        else:
            leaves(child, out)

for path in sorted(glob.glob(os.path.join(sys.argv[1], 'msg_*.txt'))):
    with open(path, 'rb') as f:
        message = email.message_from_binary_file(f)
    out = []
    leaves(message, out)
    print(os.path.basename(path) + '\t' + ' '.join(out))
)PY";

struct Divergence
{
    const char *file;
    const char *ours;
    const char *python;
    const char *reason;
};

// Each row: what we read, what Python reads, and why ours stands.
const Divergence divergences[] = {
    {"msg_14.txt", "text", "text/plain",
     "\"Content-Type: text\" has no subtype: Python replaces the invalid type by text/plain, we keep "
     "the declared word, which reads as plain text all the same"},
    {"msg_15.txt", "text/plain text/html image/gif", "multipart/alternative text/plain text/html",
     "the inner multipart/alternative reuses its outer boundary: we take its close delimiter as "
     "the inner one's and find the image after it; Python reads an empty alternative, puts "
     "its two parts in the outer multipart and loses the image"},
    {"msg_17.txt", "text/plain", "multipart/mixed",
     "a multipart whose boundary never occurs: we read it as text/plain (RFC 2045 5.2 for a type "
     "that cannot be used), so its text shows; Python keeps the declared type with no parts"},
    {"msg_25.txt", "text/plain", "multipart/report",
     "the boundary parameter is cut short (\"bo\"): no usable boundary, read as text/plain (see "
     "msg_17)"},
    {"msg_31.txt", "text/plain", "multipart/mixed",
     "the declared boundary \"BOUNDARY_\" never occurs, the lines hold \"--BOUNDARY\": read as "
     "text/plain (see msg_17)"},
    {"msg_39.txt",
     "application/octet-stream application/octet-stream application/octet-stream "
     "application/octet-stream application/octet-stream application/octet-stream text/plain",
     "multipart/alternative application/octet-stream application/octet-stream text/plain",
     "three inner multiparts reuse the boundary of the one holding them: each close delimiter "
     "ends the innermost, so we find all six attachments; Python reads the first alternative "
     "as empty, its two parts as the outer one's and drops the other four"},
    {"msg_41.txt", "text/plain", "multipart/alternative",
     "a multipart without a boundary parameter: read as text/plain (see msg_17)"},
};

QMap<QString, QString> pythonReadings(QString *error)
{
    QProcess process;
    process.start(QString::fromLatin1(python),
                  {QStringLiteral("-c"), QString::fromLatin1(walker), QString::fromLatin1(corpusDir)});
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        *error = QStringLiteral("python failed: ") + QString::fromLocal8Bit(process.readAllStandardError());
        process.kill();
        process.waitForFinished();
        return {};
    }
    QMap<QString, QString> readings;
    for (const QByteArray &line : process.readAllStandardOutput().split('\n')) {
        const qsizetype tab = line.indexOf('\t');
        if (tab > 0)
            readings.insert(QString::fromLatin1(line.left(tab)), QString::fromLatin1(line.mid(tab + 1)));
    }
    return readings;
}

QString leafTypes(const MIMEStructure &structure)
{
    QStringList types;
    for (const MIMEPart &part : structure.parts)
        types << (part.contentType.type.isEmpty() ? QStringLiteral("text/plain") : part.contentType.type);
    return types.join(QLatin1Char(' '));
}

// Every part and block decoded every way a caller can ask for it.
void decodeEverything(const MIMEStructure &structure, const QByteArray &content)
{
    for (int n = 1; n <= structure.parts.size(); ++n) {
        const MIMEPart part = structure.part(n);
        QVERIFY(part.headerOffset <= part.bodyOffset);
        QVERIFY(part.bodyLength >= 0);
        QVERIFY(qsizetype(part.bodyOffset) + part.bodyLength <= content.size());
        MIMEStructure::decodePart(content, part, true, false);
        MIMEStructure::decodePart(content, part, false, true);
        MIMEStructure::partText(content, part, true);
        MIMEStructure::partText(content, part, false);
    }
    for (int n = 1; n <= structure.blocks.size(); ++n) {
        const MIMEBlock block = structure.block(n);
        QVERIFY(qsizetype(block.offset) + block.length <= content.size());
        MIMEStructure::decodeBlock(content, block);
    }
}

} // namespace

class TestEmailCorpus : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void leafParts_data();
    void leafParts();
    void divergencesNameSamples();

private:
    QMap<QString, QString> readings;
};

void TestEmailCorpus::initTestCase()
{
    QVERIFY2(QDir(QString::fromLatin1(corpusDir)).exists(),
             "the sample messages are missing: install libpython3.11-testsuite");
    QString error;
    readings = pythonReadings(&error);
    QVERIFY2(!readings.isEmpty(), qPrintable(error));
}

void TestEmailCorpus::leafParts_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");
    for (auto it = readings.cbegin(); it != readings.cend(); ++it)
        QTest::newRow(qPrintable(it.key())) << QDir(QString::fromLatin1(corpusDir)).filePath(it.key())
                                            << it.value();
}

void TestEmailCorpus::leafParts()
{
    QFETCH(QString, path);
    QFETCH(QString, expected);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    Message message(file.readAll());
    QVERIFY(message.parseMIME(false, false));
    QVERIFY(message.mimeStructure());
    const MIMEStructure &structure = *message.mimeStructure();
    decodeEverything(structure, message.contentBytes());
    if (QTest::currentTestFailed())
        return;

    const QString ours = leafTypes(structure);
    const QString name = QFileInfo(path).fileName();
    for (const Divergence &divergence : divergences) {
        if (name != QLatin1String(divergence.file))
            continue;
        // A listed difference must still be exactly the listed one on both sides.
        const QByteArray listed = QByteArray("listed as: ") + divergence.reason;
        QVERIFY2(ours != expected, qPrintable("no longer differs; " + listed));
        QVERIFY2(expected == QLatin1String(divergence.python),
                 qPrintable("Python now reads \"" + expected + "\"; " + listed));
        QVERIFY2(ours == QLatin1String(divergence.ours), qPrintable("we now read \"" + ours + "\"; " + listed));
        return;
    }
    QCOMPARE(ours, expected);
}

void TestEmailCorpus::divergencesNameSamples()
{
    for (const Divergence &divergence : divergences)
        QVERIFY2(readings.contains(QLatin1String(divergence.file)), divergence.file);
}

QTEST_GUILESS_MAIN(TestEmailCorpus)
#include "tst_emailcorpus.moc"
