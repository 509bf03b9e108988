/*
 * Signs, encrypts, verifies and decrypts message text and manages keys by running gpg with an
 * argument list built for each task. Message data goes in through temporary files and comes back
 * through a file gpg writes, which leaves standard input for the passphrase and standard output
 * for status lines or a key listing. Every task ends in runGpg, whose collected output, status and
 * exit code last only until the next run, so they must be read or copied before that. Passphrases
 * come from the cache or a prompt and are dropped when gpg rejects them.
 */
#include "message/pgp.h"

#include "message/pgpports.h"

#include "toolkit/promptservice.h"
#include "toolkit/settings/config.h"
#include "toolkit/util/showmessage.h"
#include "toolkit/util/globallog.h"
#include "toolkit/util/privatetemp.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QProcess>

namespace {

// The pointer is handed out by reference so that createPGP and the destructor can assign to it.
PGP *&globalPGP()
{
    static PGP *object = nullptr;
    return object;
}

const QString Gpg = QStringLiteral("gpg");

QStringList baseArguments()
{
    // Batch mode makes gpg fail rather than ask a question that nobody could answer on a child
    // without a terminal.
    return {QStringLiteral("--no-auto-check-trustdb"), QStringLiteral("--batch"),
            QStringLiteral("--no-tty")};
}

// gpg 2.2 only reads a passphrase from the descriptor in loopback mode; without it it
// starts pinentry, which has no terminal here.
QStringList passphraseArguments()
{
    // Descriptor 0 is standard input, where runGpg writes the passphrase and then closes the
    // channel.
    return {QStringLiteral("--pinentry-mode"), QStringLiteral("loopback"),
            QStringLiteral("--passphrase-fd"), QStringLiteral("0")};
}

QStringList statusArguments()
{
    // Descriptor 1 is standard output, which runGpg collects and parses. Signing, encrypting and
    // decrypting name an --output file as well, so that the result does not mix with the status
    // lines.
    return {QStringLiteral("--status-fd"), QStringLiteral("1")};
}

// Signatures are made over CR LF lines; text that already has them keeps one CR.
QByteArray toCrLf(const QByteArray &data)
{
    QByteArray result = data;
    // CR LF is first reduced to LF, or the second step would make CR CR LF of it: "a\r\nb\n"
    // becomes "a\nb\n" and then "a\r\nb\r\n".
    result.replace("\r\n", "\n");
    result.replace("\n", "\r\n");
    return result;
}

QByteArray toLf(const QByteArray &data)
{
    QByteArray result = data;
    result.replace("\r\n", "\n");
    return result;
}

QByteArray local(const QString &text)
{
    // The result is a temporary, so constData() on it is good only until the end of the calling
    // statement.
    return text.toUtf8();
}

// The files of one gpg run, in the run's private temporary directory, gone when it ends.
class RunFiles
{
public:
    ~RunFiles()
    {
        // Names for which gpg never created a file are listed too; removing those fails and the
        // result is ignored.
        for (const QString &path : std::as_const(paths))
            QFile::remove(path);
    }

    // False also when no name could be had; tempFileName has warned about that already.
    bool input(const QByteArray &data, QString &path)
    {
        path = tempFileName();
        if (path.isEmpty())
            return false;
        // Listed before the write, so that a file left half written is removed as well.
        paths << path;
        return writeNewPrivateFile(path, data);
    }

    // A fresh name gpg creates itself: gpg in batch mode refuses to overwrite a file.
    QString output()
    {
        const QString path = tempFileName();
        if (!path.isEmpty())
            paths << path;
        return path;
    }

private:
    QStringList paths;
};

// The input file of a run; a write failure is reported here, a missing name was reported
// by tempFileName.
bool writeInput(RunFiles &files, const QByteArray &data, QString &path, QWidget *parent)
{
    if (files.input(data, path))
        return true;
    if (!path.isEmpty())
        showMessageTo(parent, MessageWarning, "%s",
                      QCoreApplication::translate("PGP", "Unable to write temporary file").toUtf8().constData());
    return false;
}

// A run's input file holding data and a fresh name for its output; false when either
// cannot be had, the reason already shown.
bool prepareRun(RunFiles &files, const QByteArray &data, QString &in, QString &out, QWidget *parent)
{
    if (!writeInput(files, data, in, parent))
        return false;
    out = files.output();
    return !out.isEmpty();
}

bool readFile(const QString &path, QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // readAll() returns what it got before an error, so the error state must tell a complete file
    // from a truncated one.
    bytes = file.readAll();
    return file.error() == QFileDevice::NoError;
}

// gpg's colon listings escape ':' and control characters as "\xHH".
QString decodeColonField(const QByteArray &field)
{
    // In "a\x3ab" the backslash is at 1, the digits "3a" give 58, which is ':', and i moves on to
    // 'b': the result is "a:b". A sequence without two valid hex digits is copied as it stands.
    QByteArray bytes;
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field.at(i) == '\\' && i + 3 < field.size() && field.at(i + 1) == 'x') {
            bool ok = false;
            const int value = field.mid(i + 2, 2).toInt(&ok, 16);
            if (ok) {
                bytes.append(char(value));
                i += 3;
                continue;
            }
        }
        bytes.append(field.at(i));
    }
    // Decoded only at the end, since the bytes of one UTF-8 character may be spread over several
    // escapes.
    return QString::fromUtf8(bytes);
}

} // namespace

// Call it once the application object exists: that becomes the parent and deletes the driver.
// Later calls return the same object.
PGP *createPGP()
{
    if (!globalPGP())
        globalPGP() = new PGP(QCoreApplication::instance());
    return globalPGP();
}

// Null before createPGP has run and again after the driver is destroyed.
PGP *pgp()
{
    return globalPGP();
}

PGP::PGP(QObject *parent) : QObject(parent) {}

PGP::~PGP()
{
    passphrases.clear();
    // The constructor is public, so another object may exist; destroying that one must not reset
    // the shared pointer.
    if (globalPGP() == this)
        globalPGP() = nullptr;
}

// Runs gpg once and waits for it to end. Exit status 0 gives PGPSuccess; otherwise the result is
// the code found in the status lines, or PGPFailed when they name none.
int PGP::runGpg(const QStringList &arguments, const QString &passphrase)
{
    // One child and one set of results: a request from a timer or socket handler served
    // while a run waits would overwrite them.
    if (running)
        return PGPCannotLaunch;
    running = true;
    collectedOutput.clear();
    collectedErrors.clear();
    statusSeen = GpgStatus();
    exitStatus = 0;

    QProcess process;
    // Declared after process and so destroyed before it: as the context of the connections below,
    // it cuts them before the process object goes.
    QEventLoop loop;
    bool finished = false;
    bool failedToStart = false;
    connect(&process, &QProcess::readyReadStandardOutput, &loop,
            [&] { collectedOutput += process.readAllStandardOutput(); });
    // Drained so a chatty gpg never blocks on a full pipe.
    connect(&process, &QProcess::readyReadStandardError, &loop,
            [&] { collectedErrors += process.readAllStandardError(); });
    connect(&process, &QProcess::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    connect(&process, &QProcess::errorOccurred, &loop, [&](QProcess::ProcessError error) {
        // Only a failed start ends the wait here; a crash is also followed by finished(), which
        // quits the loop.
        if (error == QProcess::FailedToStart) {
            failedToStart = true;
            loop.quit();
        }
    });

    process.start(Gpg, arguments);
    // A failed start may be reported at once or later: this test catches the first, the handler
    // above ends the loop for the second.
    if (!failedToStart && process.state() != QProcess::NotRunning) {
        QByteArray bytes = passphrase.toUtf8();
        if (!bytes.isEmpty())
            process.write(bytes);
        bytes.fill('\0');
        // Gives gpg end of file after the passphrase, or at once in a run without one.
        process.closeWriteChannel();
        // quit() does nothing to a loop that is not running yet, so an end already signalled must
        // be seen in the flags, or exec() would wait for ever.
        if (!finished && !failedToStart)
            loop.exec(QEventLoop::ExcludeUserInputEvents);
    } else if (process.error() == QProcess::FailedToStart) {
        failedToStart = true;
    }
    running = false;

    if (failedToStart)
        return PGPCannotLaunch;
    // Output may still be unread when the process ends; it is fetched before the status lines are
    // parsed.
    collectedOutput += process.readAllStandardOutput();
    collectedErrors += process.readAllStandardError();
    // A crashed process has no meaningful exit code; 255 keeps it from passing for success.
    exitStatus = process.exitStatus() == QProcess::CrashExit ? 255 : process.exitCode();
    statusSeen = parseGpgStatus(collectedOutput);
    logOutput();
    if (exitStatus == 0)
        return PGPSuccess;
    return statusSeen.errorCode ? statusSeen.errorCode : PGPFailed;
}

void PGP::logOutput() const
{
    if (!Config::getBool(ConfigKey::LogGnuPGOutput))
        return;
    const QString dashes = QStringLiteral("GNUPG:--------------------------------------------------");
    globalLog(dashes);
    for (const QByteArray &line : collectedOutput.split('\n')) {
        // With the CR gone, a line that held nothing else counts as empty and is left out of the
        // log.
        const QByteArray bare = QByteArray(line).replace('\r', "");
        if (!bare.isEmpty())
            globalLog(QStringLiteral("GNUPG: ") + QString::fromUtf8(bare));
    }
    globalLog(dashes);
}

bool PGP::isAvailable()
{
    // Found out once and then kept. A run that started counts as available, even when it exits
    // with an error.
    if (availability < 0) {
        // runGpg would refuse with PGPCannotLaunch, which would be stored as 0 for good. Answering
        // false without storing leaves -1, so a later call asks again.
        if (running)
            return false;
        const int code = runGpg({QStringLiteral("--version"), QStringLiteral("--no-auto-check-trustdb")},
                                QString());
        availability = code == PGPCannotLaunch ? 0 : 1;
    }
    return availability == 1;
}

// The signing, encrypting and decrypting methods use the address as key, not the gpg user ID, and
// have to forget a passphrase under that same address.
QString PGP::passphrase(const QString &key, QWidget *parent)
{
    const int minutes = Config::getInt(ConfigKey::RememberPassphrases);
    QString text = passphrases.find(key, minutes);
    if (!text.isEmpty())
        return text;
    text = promptPassword(parent, tr("Enter Passphrase"),
                          tr("Please enter the passphrase for key '") + key + tr("'"));
    // With minutes at 0 nothing is stored and the next operation asks again. Callers take an empty
    // answer as a reason to stop.
    if (!text.isEmpty() && minutes != 0)
        passphrases.store(key, text);
    return text;
}

void PGP::forgetPassphrase(const QString &key)
{
    passphrases.forget(key);
}

QString PGP::keyIdForIdentity(const QString &address) const
{
    // Without a configured user ID the address itself serves, since gpg also finds keys by mail
    // address.
    const QString user = pgpIdentities()->pgpUserId(address);
    return user.isEmpty() ? address : user;
}

// Used by verify and decrypt, where the signer's key may be missing. The setting and a server name
// are both needed, or no option is added.
QStringList PGP::keyServerArguments() const
{
    const QString server = Config::getString(ConfigKey::KeyServer);
    if (!Config::getBool(ConfigKey::DownloadKeys) || server.isEmpty())
        return {};
    // gpg 2.2 only fetches a missing key when asked to, beside naming the server.
    return {QStringLiteral("--keyserver"), server, QStringLiteral("--auto-key-retrieve")};
}

// The common part of detachSign and clearSign, which differ in modeArguments. The contents of
// output count only when PGPSuccess is returned. Apart from a missing passphrase, a failure has
// been shown to the user by the time this returns.
int PGP::runSigning(QByteArray &data, const QString &address, QWidget *parent,
                    const QStringList &modeArguments, QByteArray &output,
                    const char *failureFormat)
{
    const QString pass = passphrase(address, parent);
    if (pass.isEmpty())
        return PGPNoPassphrase;
    // Changed in the caller's array, because a detached signature matches only these exact bytes.
    // This comes after the prompt, so a call without a passphrase leaves data as it was.
    data = toCrLf(data);
    RunFiles files;
    QString in;
    QString out;
    if (!prepareRun(files, data, in, out, parent))
        return PGPTempFileFailed;
    QStringList arguments = baseArguments() + passphraseArguments() + statusArguments();
    // The input file comes last, since gpg reads what follows the command as file names.
    arguments << QStringLiteral("--output") << out << QStringLiteral("--local-user")
              << keyIdForIdentity(address) << modeArguments << in;
    const int code = runGpg(arguments, pass);
    // Left in the cache, a wrong passphrase would be used again without asking until its time ran
    // out.
    if (code == PGPBadPassphrase)
        forgetPassphrase(address);
    if (code != PGPSuccess) {
        showMessageTo(parent, MessageWarning, failureFormat, local(errorText(code)).constData());
        return code;
    }
    if (!readFile(out, output)) {
        showMessageTo(parent, MessageWarning, "%s", local(tr("Unable to read temporary file")).constData());
        return PGPTempFileFailed;
    }
    return PGPSuccess;
}

bool PGP::detachSign(QByteArray &data, QByteArray &signature, const QString &address,
                     QWidget *parent)
{
    // Cleared first, so that after a failed call lastMicalg() is empty instead of naming the hash
    // of an earlier signature.
    micalgSeen.clear();
    QByteArray output;
    const int code = runSigning(data, address, parent,
                                {QStringLiteral("--armor"), QStringLiteral("--detach-sign")},
                                output, "Unable to sign message - %s");
    if (code != PGPSuccess)
        return false;
    // A multipart/signed names its hash; one gpg did not report cannot be named truly.
    const QString micalg = micalgForHash(statusSeen.signatureHash);
    if (micalg.isEmpty()) {
        showMessageTo(parent, MessageWarning, "Unable to sign message - %s",
                      local(tr("GnuPG did not report the hash of the signature")).constData());
        return false;
    }
    micalgSeen = micalg;
    signature = output;
    return true;
}

bool PGP::clearSign(QByteArray &data, const QString &address, QWidget *parent)
{
    QByteArray output;
    // runSigning changes its argument to CR LF lines; working on a copy keeps data as it was when
    // signing fails.
    QByteArray work = data;
    const int code = runSigning(work, address, parent, {QStringLiteral("--clearsign")}, output,
                                "Unable to sign message - %s");
    if (code != PGPSuccess)
        return false;
    // Unlike detachSign, which leaves CR LF in data, this hands back LF lines.
    data = toLf(output);
    return true;
}

// Signs and encrypts in one run when sign is set. data is replaced only at the very end, so a
// failed call leaves it unchanged.
bool PGP::encrypt(QByteArray &data, const QString &address, const QStringList &recipients,
                  bool sign, QWidget *parent, bool hideRecipients)
{
    QString pass;
    // Encrypting alone needs only public keys, so no passphrase is asked for.
    if (sign) {
        pass = passphrase(address, parent);
        if (pass.isEmpty())
            return false;
    }
    const QString user = keyIdForIdentity(address);
    RunFiles files;
    QString in;
    QString out;
    if (!prepareRun(files, toCrLf(data), in, out, parent))
        return false;
    QStringList arguments = baseArguments();
    if (sign)
        arguments << passphraseArguments();
    arguments << statusArguments() << QStringLiteral("--armor") << QStringLiteral("--output") << out;
    if (sign)
        arguments << QStringLiteral("--local-user") << user;
    // The sender's own key can always read what was sent.
    arguments << QStringLiteral("--encrypt-to") << user;
    for (const QString &recipient : recipients)
        arguments << QStringLiteral("--recipient") << recipient;
    if (sign)
        arguments << QStringLiteral("--sign");
    // Otherwise gpg in batch mode refuses a recipient whose key is not trusted, as it cannot ask
    // for confirmation.
    if (Config::getBool(ConfigKey::AlwaysTrust))
        arguments << QStringLiteral("--always-trust");
    if (hideRecipients)
        arguments << QStringLiteral("--throw-keyids");
    arguments << QStringLiteral("--encrypt") << in;

    const int code = runGpg(arguments, pass);
    if (code == PGPBadPassphrase)
        forgetPassphrase(address);
    if (code != PGPSuccess) {
        showMessageTo(parent, MessageWarning, "Unable to encrypt message - %s",
                      local(errorText(code)).constData());
        return false;
    }
    QByteArray output;
    if (!readFile(out, output)) {
        showMessageTo(parent, MessageWarning, "%s", local(tr("Unable to read temporary file")).constData());
        return false;
    }
    data = output;
    return true;
}

bool PGP::verify(const QByteArray &data, bool &good, const QByteArray &signature,
                 bool reportErrors, QWidget *parent, QByteArray *signedText)
{
    // Reset before anything can fail, so that no verdict or signer of an earlier call remains.
    good = false;
    signatureSeen = GpgSignature();
    if (signedText)
        *signedText = QByteArray();
    RunFiles files;
    QString dataFile;
    QString signatureFile;
    // The text is brought to the CR LF lines that signatures are made over; a detached signature
    // is written as it came.
    if (!writeInput(files, toCrLf(data), dataFile, parent)
        || (!signature.isEmpty() && !writeInput(files, signature, signatureFile, parent)))
        return false;
    // Text is written out only for a clear-signed block. When no name can be had, the path is
    // empty and the check goes on without it, leaving signedText null.
    const QString textFile = signedText && signature.isEmpty() ? files.output() : QString();
    QStringList arguments = baseArguments() + statusArguments() + keyServerArguments();
    if (!textFile.isEmpty())
        arguments << QStringLiteral("--output") << textFile;
    arguments << QStringLiteral("--verify");
    // gpg expects a detached signature before the data it covers; a single file is read as holding
    // both.
    if (!signatureFile.isEmpty())
        arguments << signatureFile;
    arguments << dataFile;

    const int code = runGpg(arguments, QString());
    // Copied because the next run resets statusSeen, while lastSignature() must still answer.
    signatureSeen = statusSeen.signature;
    if (code == PGPSuccess) {
        // gpg exits 0 only with a matching signature, but the flag follows what it said.
        good = signatureSeen.good && !signatureSeen.bad;
        QByteArray text;
        if (!textFile.isEmpty() && readFile(textFile, text))
            *signedText = toLf(text);
        return true;
    }
    // A bad signature is shown even when reportErrors is false, other failures only when it is
    // true.
    if (code == PGPBadSignature || reportErrors)
        showMessageTo(parent, MessageWarning, "Unable to verify signature - %s",
                      local(errorText(code)).constData());
    // A bad signature is a verdict too: the result is true while good stays false. A missing
    // public key, for example, gives false.
    return code == PGPBadSignature;
}

int PGP::decrypt(QByteArray &data, const QString &address, QWidget *parent)
{
    signatureSeen = GpgSignature();
    const QString pass = passphrase(address, parent);
    if (pass.isEmpty())
        return PGPNoPassphrase;
    RunFiles files;
    QString in;
    QString out;
    // The encrypted data goes in unchanged; only the text that comes out has its line ends
    // converted.
    if (!prepareRun(files, data, in, out, parent))
        return PGPTempFileFailed;
    QStringList arguments = baseArguments() + passphraseArguments() + statusArguments()
        + keyServerArguments();
    arguments << QStringLiteral("--output") << out << QStringLiteral("--decrypt") << in;

    const int code = runGpg(arguments, pass);
    if (code == PGPBadPassphrase)
        forgetPassphrase(address);
    // These two codes concern a signature inside the message, and gpg may have written the text
    // all the same. data is then replaced and the code returned, so a caller has to look at the
    // code before it relies on the signature. Other failures leave data alone.
    if (code != PGPSuccess && code != PGPBadSignature && code != PGPNoPublicKey) {
        showMessageTo(parent, MessageWarning, "Unable to decrypt message - %s",
                      local(errorText(code)).constData());
        return code;
    }
    signatureSeen = statusSeen.signature;
    QByteArray output;
    if (!readFile(out, output)) {
        showMessageTo(parent, MessageWarning, "%s", local(tr("Unable to read temporary file")).constData());
        return PGPTempFileFailed;
    }
    data = toLf(output);
    return code;
}

// Reads gpg's colon listing: a pub line opens a key, and the fpr, sub and uid lines after it
// belong to that key until the next pub. Only a failed launch shows a message; after another
// failure the keys that were listed are still returned.
QList<PGPKey> PGP::listKeys()
{
    keys.clear();
    const int code = runGpg({QStringLiteral("--with-colons"), QStringLiteral("--list-keys")},
                            QString());
    if (code == PGPCannotLaunch) {
        showMessage(MessageWarning, "%s", local(tr("Unable to start GnuPG")).constData());
        return keys;
    }
    PGPKey *current = nullptr;
    // Lets one fpr line through for each key. In the order pub, fpr, uid, sub, fpr the first fpr
    // is kept and the second passed over.
    bool fingerprintTaken = true;
    for (QByteArray line : collectedOutput.split('\n')) {
        line.replace('\r', "");
        if (line.isEmpty())
            continue;
        const QList<QByteArray> fields = line.split(':');
        const QByteArray &record = fields.at(0);
        if (record == "pub") {
            // Counting from 0, field 4 is the key ID and field 9 the user ID or fingerprint. A
            // shorter pub line clears current, so that the lines after it are not added to the
            // previous key.
            if (fields.size() > 9) {
                keys.append(PGPKey{QString(), QString::fromLatin1(fields.at(4)), QString(), {}});
                // append() may move the elements, so the pointer is taken anew after each one.
                current = &keys.last();
                fingerprintTaken = false;
            } else {
                current = nullptr;
            }
        } else if (!current) {
            continue;
        } else if (record == "fpr" && !fingerprintTaken && fields.size() > 9) {
            current->fingerprint = QString::fromLatin1(fields.at(9));
            fingerprintTaken = true;
        } else if (record == "sub") {
            // Fingerprints after this belong to the subkey.
            fingerprintTaken = true;
        } else if (record == "uid" && fields.size() > 9) {
            const QString userId = decodeColonField(fields.at(9));
            if (current->userIds.isEmpty())
                current->userId = userId;
            current->userIds.append(userId);
        }
    }
    return keys;
}

bool PGP::exportKeys(const QStringList &fingerprints, const QString &fileName)
{
    if (QFile::exists(fileName) && !QFile::remove(fileName))
        return false;
    QStringList arguments = {QStringLiteral("--no-auto-check-trustdb"), QStringLiteral("--batch"),
                             QStringLiteral("--armor"), QStringLiteral("-o"), fileName,
                             QStringLiteral("--export"), QStringLiteral("--")};
    // An empty list names no key, and gpg then exports every public key it has.
    arguments << fingerprints;
    return runGpg(arguments, QString()) != PGPSuccess;
}

bool PGP::importKeys(const QString &fileName)
{
    // "--" keeps a file name that starts with a dash from reading as an option.
    return runGpg({QStringLiteral("--no-auto-check-trustdb"), QStringLiteral("--batch"),
                   QStringLiteral("--import"), QStringLiteral("--"), fileName},
                  QString())
        != PGPSuccess;
}

bool PGP::deleteKey(const QString &fingerprint)
{
    // Batch mode cannot ask for confirmation, so --yes gives it beforehand. gpg still refuses
    // while a secret key for the fingerprint exists.
    QStringList arguments = baseArguments();
    arguments << QStringLiteral("--yes") << QStringLiteral("--delete-key") << QStringLiteral("--")
              << fingerprint;
    return runGpg(arguments, QString()) != PGPSuccess;
}

QString PGP::errorText(int code) const
{
    switch (code) {
    case PGPSuccess:
        return QString();
    case PGPCannotLaunch:
        return tr("GnuPG cannot be launched");
    case PGPNoSecretKey:
        return tr("You do not have the required secret key");
    case PGPBadPassphrase:
        return tr("The passphrase you have entered is incorrect");
    case PGPInvalidRecipient:
        // Without --always-trust a key can be present and still be refused, so that text mentions
        // trust.
        return Config::getBool(ConfigKey::AlwaysTrust)
            ? tr("You do not have public keys for all of the recipients")
            : tr("You do not have (trusted) public keys for all of the recipients");
    case PGPBadSignature:
        return tr("The signature does not match the message content");
    case PGPNoPublicKey:
        return tr("You do not have the required public key");
    default:
        // exitStatus belongs to the last run, so the text must be fetched before another starts.
        // After exit status 2 it ends in "(2)".
        return tr("A GnuPG error has occurred (%1)").arg(exitStatus);
    }
}
