/*
 * Drives the attachments of a SendWindow from end to end: they go in by path, as raw bytes, by
 * drop or through the file prompt, and leave by key press, context menu or dragging out. Each test
 * builds its own window, acts on it and reads the result back from attachmentItems(), mostly
 * through names(). Menus and file dialogs are answered by ScriptedPrompts, so an answer has to be
 * queued before the slot that asks for it runs. Files on disk go into one temporary directory that
 * the tests share.
 */
#include "identityfixture.h"
#include "scriptedprompts.h"

#include "compose/sendattachment_p.h"
#include "compose/sendwindow.h"
#include "message/message.h"
#include "store/group.h"
#include "store/grouplist.h"
#include "store/grouptypes.h"
#include "store/messageref.h"
#include "toolkit/settings/config.h"
#include "viewer/attachmenticondrag.h"

#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

using namespace identityfixture;

namespace {

// Hands the path back so that a test can create a file and keep its name in one expression, or a
// null string when the file cannot be opened. The QFile closes on return, so the bytes are written
// out before the caller attaches it.
QString writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    file.write(bytes);
    return path;
}

// A drag entering the widget and dropped there; true when the drop was accepted.
bool dropOn(QWidget *target, QMimeData *data)
{
    // The enter event comes first, as in a real drag, and a target that refuses it gets no drop.
    // Both events can live on the stack because sendEvent() delivers them before it returns. The
    // mime data stays the caller's to delete.
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    if (!enter.isAccepted())
        return false;
    QDropEvent event(QPointF(5, 5), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &event);
    return event.isAccepted();
}

// Keeps the order of attachmentItems(), so comparisons check the order of the attachments as well
// as their names.
QStringList names(SendWindow &window)
{
    QStringList list;
    for (SendAttachmentItem *item : window.attachmentItems())
        list << item->name();
    return list;
}

} // namespace

class TestSendWindowAttachments : public QObject
{
    Q_OBJECT

    QTemporaryDir files;

private slots:
    void initTestCase()
    {
        startTestProcess();
        createConfigDirectories();
    }

    // Runs before each test and each data row. The interval is set after the reset, which would
    // otherwise undo it, and before a window is built.
    void init()
    {
        Config::resetToDefaults();
        Config::setInt(ConfigKey::SendAutoSaveInterval, 0);
    }

    void attachFilePaths_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QStringList>("attached");
        QTest::newRow("blanks around") << "  %1/report.pdf  " << QStringList{"report.pdf"};
        QTest::newRow("only blanks") << "   " << QStringList{};
        QTest::newRow("empty") << "" << QStringList{};
    }

    void attachFilePaths()
    {
        QFETCH(QString, given);
        QFETCH(QStringList, attached);
        writeFile(files.filePath(QStringLiteral("report.pdf")), "%PDF");
        SendWindow window(ComposeMode::NewMail, nullptr, nullptr, 0, QString(), false, nullptr, QString(), QString());
        // Rows with the placeholder alone go through arg(), since QString::arg() warns when it
        // finds no marker. The blanks around "  %1/report.pdf  " survive this step, so trimming
        // them is left to attachFile().
        window.attachFile(given.contains(QLatin1String("%1")) ? given.arg(files.path()) : given);
        QCOMPARE(names(window), attached);
        QCOMPARE(window.hasUnsavedChanges(), !attached.isEmpty());
        if (!attached.isEmpty())
            QCOMPARE(window.attachmentItems().first()->filePath(), files.filePath(QStringLiteral("report.pdf")));
    }

    void deleteKeyRemovesSelection()
    {
        SendWindow window(ComposeMode::NewMail, nullptr, nullptr, 0, QString(), false, nullptr, QString(), QString());
        // isVisible() is true only when the parents are shown too, so the window has to be shown
        // before the view's state can be checked.
        window.show();
        const QByteArray data("x");
        window.addAttachment(QStringLiteral("one.bin"), QString(), QString(), &data, false);
        window.addAttachment(QStringLiteral("two.bin"), QString(), QString(), &data, false);
        window.addAttachment(QStringLiteral("three.bin"), QString(), QString(), &data, false);
        QVERIFY(window.attachments().view()->isVisible());
        // Items 0 and 2 are selected with an unselected one between them, so one key press must
        // remove one.bin and three.bin. That moves two.bin to index 0 for the second half.
        window.attachmentItems().at(0)->setSelected(true);
        window.attachmentItems().at(2)->setSelected(true);
        QTest::keyClick(window.attachments().view(), Qt::Key_Delete);
        QCOMPARE(names(window), QStringList{"two.bin"});
        window.attachmentItems().at(0)->setSelected(true);
        QTest::keyClick(window.attachments().view(), Qt::Key_Backspace);
        QVERIFY(names(window).isEmpty());
        QVERIFY(!window.attachments().view()->isVisible());
    }

    void contextMenuSelectsClickedIcon()
    {
        ScriptedPrompts prompts;
        SendWindow window(ComposeMode::NewMail, nullptr, nullptr, 0, QString(), false, nullptr, QString(), QString());
        const QByteArray data("x");
        window.addAttachment(QStringLiteral("one.bin"), QString(), QString(), &data, false);
        window.addAttachment(QStringLiteral("two.bin"), QString(), QString(), &data, false);
        // No icon is selected beforehand, so losing two.bin and not one.bin shows that the slot
        // acts on the item it was given.
        prompts.menu(QStringLiteral("&Remove Attachment"));
        window.slotShowAttachmentsMenu(window.attachmentItems().at(1));
        QCOMPARE(names(window), QStringList{"one.bin"});
        prompts.menu(QString());
        window.slotShowAttachmentsMenu(nullptr);
        QCOMPARE(names(window), QStringList{"one.bin"});
    }

    void droppedFilesOnTheText()
    {
        const QString a = writeFile(files.filePath(QStringLiteral("a.txt")), "a\n");
        const QString b = writeFile(files.filePath(QStringLiteral("b.png")), "png");
        SendWindow window(ComposeMode::NewMail, nullptr, nullptr, 0, QString(), false, nullptr, QString(), QString());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The text is there so that the last comparison can show that the drop attached the files
        // and inserted nothing into the message.
        window.bodyEditor()->setPlainText(QStringLiteral("text"));
        auto *data = new QMimeData;
        data->setUrls({QUrl::fromLocalFile(a), QUrl::fromLocalFile(b)});
        QVERIFY(dropOn(window.bodyEditor()->viewport(), data));
        delete data;
        QCOMPARE(names(window), (QStringList{"a.txt", "b.png"}));
        QCOMPARE(window.bodyEditor()->toPlainText(), QStringLiteral("text"));
        // The file holds just the letters "png", which is no image data, so the type has to come
        // from the file name.
        QCOMPARE(window.attachmentItems().at(1)->mimeType(), QStringLiteral("image/png"));
    }

    void droppedMessages()
    {
        auto *group = new Group(QStringLiteral("Drops"), GroupType::Folder);
        // The subject is folded over two lines with a CR LF inside, to check that the break does
        // not reach the attachment name made from it.
        Message mail(QByteArray("From: a@example.org\nSubject: Hello\r\n there\nMessage-ID: <m1@x>\n\nmail body\n"));
        Message news(QByteArray("From: b@example.org\nNewsgroups: alt.test\nSubject: Posted\nMessage-ID: <n1@x>\n\nnews body\n"));
        const int first = group->storeMessage(mail, 0);
        const int second = group->storeMessage(news, 0);
        QVERIFY(first > 0);
        QVERIFY(second > 0);

        ScriptedPrompts prompts;
        SendWindow window(ComposeMode::NewMail, nullptr, nullptr, 0, QString(), false, nullptr, QString(), QString());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto *data = new QMimeData;
        // Four references are dropped: the two stored messages, a number the group does not hold
        // and a group id 1000 above the real one. The last two must be skipped without spoiling
        // the drop, which leaves two attachments.
        data->setData(QStringLiteral("x-orvane/message-list"),
                      storedCopiesPayload({{group->id, first}, {group->id, second},
                                           {group->id, 99}, {group->id + 1000, 1}}));
        QVERIFY(dropOn(&window, data));
        delete data;
        const QStringList attached = names(window);
        QCOMPARE(attached.size(), 2);
        QVERIFY(!attached.at(0).contains(QLatin1Char('\n')));
        QVERIFY(!attached.at(0).contains(QLatin1Char('\r')));
        QVERIFY(attached.at(0).startsWith(QStringLiteral("Hello")));
        QVERIFY(attached.at(0).endsWith(QStringLiteral(".eml")));
        QCOMPARE(attached.at(1), QStringLiteral("Posted.nws"));
        const SendAttachment *kept = window.attachmentItems().at(1)->attachment;
        QCOMPARE(kept->mimeType(), QStringLiteral("message/rfc822"));
        QVERIFY(kept->data()->contains("news body"));
        QVERIFY(window.hasUnsavedChanges());
    }

    void attachFilesCommand()
    {
        ScriptedPrompts prompts;
        const QString a = writeFile(files.filePath(QStringLiteral("x.txt")), "x");
        const QString b = writeFile(files.filePath(QStringLiteral("y.txt")), "y");
        SendWindow window(ComposeMode::NewMail, nullptr, nullptr, 0, QString(), false, nullptr, QString(), QString());
        prompts.files({a, b});
        window.slotAttach();
        QCOMPARE(names(window), (QStringList{"x.txt", "y.txt"}));
        // An empty selection must add nothing. The request it records also shows that the dialog
        // now opens in the directory of the files attached before.
        prompts.files({});
        window.slotAttach();
        QCOMPARE(prompts.last().startPath, files.path());
        QCOMPARE(names(window).size(), 2);
    }

    void insertTextFile()
    {
        ScriptedPrompts prompts;
        const QString path = writeFile(files.filePath(QStringLiteral("insert.txt")), "inserted words");
        SendWindow window(ComposeMode::NewMail, nullptr, nullptr, 0, QString(), false, nullptr, QString(), QString());
        window.bodyEditor()->setPlainText(QString());
        prompts.file(PromptKind::OpenFile, path);
        window.slotInsertFile();
        QCOMPARE(window.bodyEditor()->toPlainText(), QStringLiteral("inserted words"));
        // This file is never written, so reading it fails. The list must hold exactly one message,
        // which also shows that the first insertion reported nothing.
        prompts.file(PromptKind::OpenFile, files.filePath(QStringLiteral("missing.txt")));
        window.slotInsertFile();
        QCOMPARE(prompts.messages(), QStringList{"Unable to read file"});
    }

    void dragOutWritesPrivateFiles()
    {
        SendWindow window(ComposeMode::NewMail, nullptr, nullptr, 0, QString(), false, nullptr, QString(), QString());
        const QByteArray data("in memory\n");
        // This attachment exists only in memory, under a name that climbs out of its directory, so
        // it has to be written to a file to get a URI. The one from disk is expected under its own
        // path.
        window.addAttachment(QStringLiteral("../../evil name.txt"), QStringLiteral("text/plain"), QString(), &data, false);
        const QString onDisk = writeFile(files.filePath(QStringLiteral("disk.bin")), "d");
        window.attachFile(onDisk);
        for (SendAttachmentItem *item : window.attachmentItems())
            item->setSelected(true);
        std::unique_ptr<AttachmentIconDrag> drag(window.attachments().view()->dragObject());
        QCOMPARE(drag->uris.size(), 2);
        const QString written = QUrl(drag->uris.at(0)).toLocalFile();
        const QFileInfo info(written);
        QVERIFY(info.exists());
        QVERIFY(!info.fileName().contains(QLatin1Char('/')));
        QVERIFY(info.fileName().endsWith(QStringLiteral("evil name.txt")) || info.fileName().contains(QStringLiteral("evil")));
        // Masking with the unwanted bits and comparing with an empty set fails if even one of them
        // is set. Group and others may read neither the directory nor the file.
        QCOMPARE(QFileInfo(info.path()).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::ExeOther), QFile::Permissions());
        QCOMPARE(info.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther), QFile::Permissions());
        QFile file(written);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), data);
        QCOMPARE(QUrl(drag->uris.at(1)).toLocalFile(), onDisk);
        QVERIFY(drag->formats().contains(QStringLiteral("text/uri-list")));
        QVERIFY(drag->formats().contains(QStringLiteral("application/x-qiconlist")));
    }
};

QTEST_MAIN(TestSendWindowAttachments)
#include "tst_sendwindowattachments.moc"
