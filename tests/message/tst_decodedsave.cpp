/*
 * Checks saving files decoded from uuencoded and yEnc articles. The text goes to the save
 * function, which asks for a file name through a replaceable prompt and writes the decoded bytes
 * there. A scripted prompt supplies the names and records each question, so the tests can check
 * what was proposed, what reached the disk and what was reported. The last chosen directory is
 * remembered between calls, separately for each encoding, so the order of the tests matters.
 */
#include "message/decodedsave.h"
#include "message/transferencoding.h"

#include "messagerecorder.h"

#include <QTemporaryDir>
#include <QtTest>

// The save prompt answers from a script and records what it was asked.
class ScriptedPrompt
{
public:
    struct Question
    {
        QString start;
        QString filter;
        QString caption;
    };

    // The installed function holds a pointer to this object, so the object must stay in place
    // while it is active. The destructor removes the function again.
    explicit ScriptedPrompt(QStringList answers)
        : answers(std::move(answers))
    {
        setSaveFileNamePrompt([this](const QString &start, const QString &filter, QWidget *, const QString &caption) {
            questions.append({start, filter, caption});
            // Inside the lambda, answers alone would name the constructor's parameter, which has
            // been moved from, hence this->. Once the script runs out, the empty name acts as a
            // cancel.
            return this->answers.isEmpty() ? QString() : this->answers.takeFirst();
        });
    }
    ~ScriptedPrompt() { setSaveFileNamePrompt({}); }

    QList<Question> questions;

private:
    QStringList answers;
};

// The marker text tells a file that cannot be opened from one that is there but empty.
static QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

class TestDecodedSave : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void twoUUBlocksAskTwice();
    void uuBlockNameCannotLeaveTheDirectory();
    void uuCancelledBlockIsSkipped();
    void uuUnterminatedBlockIsNotSaved();
    void uuWriteFailureStops();
    void yEncPartsAreJoined();
    void yEncCancelled();
    void yEncWriteFailure();

private:
    // Two separate directories, so the path proposed in a question shows whether it came from the
    // default or from an earlier choice.
    QTemporaryDir defaultDir;
    QTemporaryDir target;
};

void TestDecodedSave::initTestCase()
{
    setDefaultDirectoryProvider([this] { return defaultDir.path(); });
}

// Has to be the first uuencode test, since its first question must still start in the default
// directory.
void TestDecodedSave::twoUUBlocksAskTwice()
{
    const QString first = target.filePath(QStringLiteral("one.bin"));
    const QString second = target.filePath(QStringLiteral("sub/two.bin"));
    QVERIFY(QDir(target.path()).mkpath(QStringLiteral("sub")));
    ScriptedPrompt prompt({first, second});
    MessageRecorder recorder;
    // The first character of a data line gives its length as code less 32: # is 3 bytes, abc, and
    // ! is 1 byte, a. The backtick line has length zero and closes the data.
    const QByteArray articles = "Subject: pictures\n\nbegin 644 one.bin\n#86)C\n`\nend\ntext between\n"
                                "begin 600 two.bin\n!80``\n`\nend\n\n\n";
    QVERIFY(saveUUDecoded(articles, nullptr));
    QCOMPARE(prompt.questions.size(), 2);
    // The first question starts in the default directory, the next in the one last chosen.
    QCOMPARE(prompt.questions[0].start, defaultDir.path() + QStringLiteral("/one.bin"));
    QCOMPARE(prompt.questions[0].caption, QStringLiteral("Save As"));
    QCOMPARE(prompt.questions[0].filter, QStringLiteral("All files (*)"));
    QCOMPARE(prompt.questions[1].start, target.path() + QStringLiteral("/two.bin"));
    QCOMPARE(fileBytes(first), QByteArray("abc"));
    QCOMPARE(fileBytes(second), QByteArray("a"));
    QVERIFY(recorder.reports().isEmpty());
}

void TestDecodedSave::uuBlockNameCannotLeaveTheDirectory()
{
    ScriptedPrompt prompt({QString()});
    QVERIFY(saveUUDecoded("begin 644 ../../etc/pass wd\n#86)C\nend\n", nullptr));
    QCOMPARE(prompt.questions.size(), 1);
    // Slashes become hyphens and the blank an underscore, so the name from the article stays a
    // single path component.
    QVERIFY(prompt.questions[0].start.endsWith(QStringLiteral("/..-..-etc-pass_wd")));
}

void TestDecodedSave::uuCancelledBlockIsSkipped()
{
    const QString path = target.filePath(QStringLiteral("kept.bin"));
    ScriptedPrompt prompt({QString(), path});
    // Cancelling drops just the one block. The next is still offered, and the call counts as
    // successful.
    QVERIFY(saveUUDecoded("begin 644 a\n#86)C\nend\nbegin 644 b\n!80``\nend\n", nullptr));
    QCOMPARE(prompt.questions.size(), 2);
    QCOMPARE(fileBytes(path), QByteArray("a"));
}

void TestDecodedSave::uuUnterminatedBlockIsNotSaved()
{
    ScriptedPrompt prompt({target.filePath(QStringLiteral("never.bin"))});
    QVERIFY(saveUUDecoded("begin 644 a\n#86)C\n", nullptr));
    // An answer was ready but not asked for: the missing end line is noticed before the prompt, so
    // the user is not asked about an incomplete file.
    QVERIFY(prompt.questions.isEmpty());
    // "begin" needs three digits in the mode field.
    QVERIFY(saveUUDecoded("begin with me\n#86)C\nend\n", nullptr));
    QVERIFY(prompt.questions.isEmpty());
}

// Unlike a cancel, a failed write ends the whole run. It gives one question, one report and a
// false result, and the second block is left alone although an answer was waiting.
void TestDecodedSave::uuWriteFailureStops()
{
    ScriptedPrompt prompt({QStringLiteral("/nonexistent/dir/a.bin"), target.filePath(QStringLiteral("b.bin"))});
    MessageRecorder recorder;
    QVERIFY(!saveUUDecoded("begin 644 a\n#86)C\nend\nbegin 644 b\n!80``\nend\n", nullptr));
    QCOMPARE(prompt.questions.size(), 1);
    QCOMPARE(recorder.texts(), QStringList{QStringLiteral("Unable to save decoded file")});
    QVERIFY(!QFile::exists(target.filePath(QStringLiteral("b.bin"))));
}

void TestDecodedSave::yEncPartsAreJoined()
{
    const QString path = target.filePath(QStringLiteral("joined.bin"));
    ScriptedPrompt prompt({path});
    // A yEnc byte is the original plus 42, so b (98) is 56, the digit 8. An equals sign marks a
    // further 64: J is 74, less 64 and 42 gives -32, which is e0 as a byte. The header lines
    // between the parts must not end up in the file.
    const QByteArray articles = "=ybegin part=1 line=128 size=2 name=joined.bin\n=ypart begin=1 end=1\nb\n"
                                "=yend size=1 part=1\nSubject: next\n\n"
                                "=ybegin part=2 line=128 size=2 name=joined.bin\n=ypart begin=2 end=2\n=J\n"
                                "=yend size=1 part=2\n";
    QVERIFY(saveYDecoded(articles, nullptr));
    QCOMPARE(prompt.questions.size(), 1);
    // Still the default directory, even though the uuencode tests have chosen others by now.
    QCOMPARE(prompt.questions[0].start, defaultDir.path() + QStringLiteral("/joined.bin"));
    QCOMPARE(fileBytes(path), QByteArray("8\xe0"));
}

void TestDecodedSave::yEncCancelled()
{
    ScriptedPrompt prompt({QString()});
    QVERIFY(saveYDecoded("=ybegin line=128 size=1 name=x\nb\n=yend size=1\n", nullptr));
    QCOMPARE(prompt.questions.size(), 1);
    // The yEnc directory is separate from the uuencode one and moved with the last choice.
    QCOMPARE(prompt.questions[0].start, target.path() + QStringLiteral("/x"));
}

// A write failure returns false and is reported, whereas the cancelled prompt above returns true.
void TestDecodedSave::yEncWriteFailure()
{
    ScriptedPrompt prompt({QStringLiteral("/nonexistent/dir/x")});
    MessageRecorder recorder;
    QVERIFY(!saveYDecoded("=ybegin line=128 size=1 name=x\nb\n=yend size=1\n", nullptr));
    QCOMPARE(recorder.texts(), QStringList{QStringLiteral("Unable to save decoded file")});
}

// The scripted prompt takes the place of a dialog and the parent widget is null, so no GUI is
// needed.
QTEST_GUILESS_MAIN(TestDecodedSave)
#include "tst_decodedsave.moc"
