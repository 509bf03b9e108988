#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class Group;

// The bits of Identity::flags; other bits are kept as read.
namespace IdentityFlag {
enum : quint32 {
    Primary = 0x1,
    AppendTagline = 0x2,
    NoSeparator = 0x4 // set when no "-- " line should stand before the signature
};
}

// One sender profile. identities().list owns every instance: constructing registers it,
// deleting it removes it. The text fields are plain members; whoever assigns one sets
// identities().modified.
class Identity
{
public:
    // id 0 makes a new identity: it takes the next id and the file is written at once.
    Identity(const QString &name, const QString &email, const QString &organization,
             const QString &signature, const QString &replyTo, quint32 flags,
             int sentMailFolder, int sentNewsFolder, const QString &hostName,
             const QString &pgpUserId, int id);
    ~Identity();
    Identity(const Identity &) = delete;
    Identity &operator=(const Identity &) = delete;

    QString name;
    QString email;
    QString organization;
    QString signature; // name of the default signature; empty for none
    QString replyTo;
    QString hostName;  // domain of generated Message-IDs; empty: the address's domain
    QString pgpUserId; // empty: the address itself

    int id() const { return identityId; }
    quint32 flags() const { return flagBits; }
    int sentMailFolder() const { return sentMailId; }
    int sentNewsFolder() const { return sentNewsId; }
    bool isPrimary() const { return flagBits & IdentityFlag::Primary; }
    bool appendTagline() const { return flagBits & IdentityFlag::AppendTagline; }
    bool useSeparator() const { return !(flagBits & IdentityFlag::NoSeparator); }

    Group *sentMailGroup() const;
    Group *sentNewsGroup() const;
    void setSentMailGroup(Group *group);
    void setSentNewsGroup(Group *group);

    void setPrimary(bool on);
    void setFlag(quint32 bit, bool on);
    void setAppendTagline(bool on);
    void setUseSeparator(bool use);

    // The From header text; CR, LF and NUL of name or address become blanks so the text
    // stays one header line.
    QString fromHeader() const;
    // The texts handed to header lines: organization, reply-to address, host name.
    QString organizationHeader() const;
    QString replyToHeader() const;
    QString hostNameHeader() const;

    // Signatures: one file per name in the identity's signature directory. A name that
    // would leave that directory or hide its file is refused: the path is empty.
    QString signaturePath(const QString &signatureName) const;
    QString readSignature(const QString &signatureName) const;
    bool writeSignature(const QString &signatureName, const QString &text) const;
    bool deleteSignature(const QString &signatureName) const;
    QStringList signatureNames() const;
    QString randomSignature() const;

    QString readTaglines() const;
    bool writeTaglines(const QString &text) const;
    QString randomTagline() const;

private:
    QString taglinesPath() const;

    int identityId = 0;
    quint32 flagBits = 0;
    int sentMailId = 0;
    int sentNewsId = 0;
};

// The identities of this run and the state of their file.
struct IdentityRegistry
{
    // In file order; owns its entries.
    QList<Identity *> list;
    // The identity holding Primary, or null.
    Identity *primary = nullptr;
    // The last id given out; 0 before any identity was ever made.
    int lastId = 0;
    // Set by every change; cleared by a load that mended nothing and by a good save.
    bool modified = false;

    // Back to the state at program start: every identity deleted, no id given out.
    void resetForTesting();
};

// The one set of identities of the program.
IdentityRegistry &identities();

// Gives the first identity Primary when none holds it.
void ensurePrimaryIdentity();

// Whether name and address form a valid From text the way Identity::fromHeader builds it.
bool isValidFrom(const QString &name, const QString &email);
// The From text of those two values (CR, LF and NUL as blanks).
QString buildFromText(const QString &name, const QString &email);

// Each CR, LF and NUL as a blank: the form of an identity text inside a header line.
QString headerSafeText(const QString &text);
