#pragma once

#include "message/gpgstatus.h"
#include "message/passphrasecache.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class QWidget;

// Result of a gpg run; decrypt adds NoPassphrase and TempFileFailed.
enum PGPError {
    PGPSuccess = 0,
    PGPFailed = 1,          // non-zero exit and no status word below
    PGPCannotLaunch = 2,    // not started, or refused while another run waits
    PGPNoSecretKey = 3,
    PGPBadPassphrase = 4,
    PGPInvalidRecipient = 5,
    PGPBadSignature = 6,
    PGPNoPublicKey = 7,
    PGPNoPassphrase = 1000,
    PGPTempFileFailed = 1001
};

struct PGPKey
{
    QString userId;        // the first user ID, as the user reads it
    QString keyId;         // gpg's long key id
    QString fingerprint;   // what deleteKey and exportKeys take
    QStringList userIds;   // every user ID of the key
};

// Runs gpg as a child process: data through private temporary files, the passphrase on
// standard input, results from its status lines. One run at a time; the GUI thread waits
// in an event loop that keeps timers and sockets served but shuts out user input.
class PGP : public QObject
{
    Q_OBJECT
public:
    explicit PGP(QObject *parent = nullptr);
    ~PGP() override;

    bool isAvailable();

    bool detachSign(QByteArray &data, QByteArray &signature, const QString &address,
                    QWidget *parent);
    bool clearSign(QByteArray &data, const QString &address, QWidget *parent);
    // hideRecipients leaves the key ids out of the encrypted data, so that no reader learns
    // who else could read it.
    bool encrypt(QByteArray &data, const QString &address, const QStringList &recipients,
                 bool sign, QWidget *parent, bool hideRecipients = false);
    // True when gpg reached a verdict; good then tells whether the signature matched.
    // Who signed, and how far that key is trusted, is in lastSignature(). For a clear-signed
    // text, signedText (when given) receives the text gpg verified, as gpg writes it out:
    // the only text a good verdict speaks for. It stays null when gpg wrote none.
    bool verify(const QByteArray &data, bool &good, const QByteArray &signature,
                bool reportErrors, QWidget *parent, QByteArray *signedText = nullptr);
    int decrypt(QByteArray &data, const QString &address, QWidget *parent);

    // The signature gpg reported in the last verify or decrypt (not present() when none).
    const GpgSignature &lastSignature() const { return signatureSeen; }
    // The "micalg" of the signature the last detachSign made, from the hash gpg reported.
    QString lastMicalg() const { return micalgSeen; }
    // Exit status and status output of the last run.
    int lastExitStatus() const { return exitStatus; }

    QString passphrase(const QString &key, QWidget *parent);
    void forgetPassphrase(const QString &key);
    QString keyIdForIdentity(const QString &address) const;

    QList<PGPKey> listKeys();
    // These three return true when gpg reported a failure.
    bool exportKeys(const QStringList &fingerprints, const QString &fileName);
    bool importKeys(const QString &fileName);
    bool deleteKey(const QString &fingerprint);

    QString errorText(int code) const;

private:
    int runGpg(const QStringList &arguments, const QString &passphrase);
    int runSigning(QByteArray &data, const QString &address, QWidget *parent,
                   const QStringList &modeArguments, QByteArray &output,
                   const char *failureFormat);
    QStringList keyServerArguments() const;
    void logOutput() const;

    QList<PGPKey> keys;
    QByteArray collectedOutput;
    QByteArray collectedErrors;
    GpgStatus statusSeen;
    GpgSignature signatureSeen;
    QString micalgSeen;
    int exitStatus = 0;
    bool running = false;
    int availability = -1; // -1 not found out yet
    PassphraseCache passphrases;
};

// The program's one driver, made at start-up.
PGP *createPGP();
PGP *pgp();

// The signed text of a clear-signed block: armour lines and the hash header dropped,
// dash-escaping undone. Armour lines count only as whole lines (trailing blanks aside), as
// gpg reads them; a line that merely begins like one is text.
QByteArray stripClearSignature(const QByteArray &text);

// Whether line is the armour line armour: the whole line, trailing blanks and CR aside.
bool isArmourLine(QByteArrayView line, QByteArrayView armour);
