// Signature files and the taglines file of one identity.
#include "compose/identity.h"

#include "toolkit/settings/configdirectory.h"
#include "toolkit/util/safewrite.h"
#include "toolkit/util/showmessage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdlib>

namespace {

// Names become file names inside the signature directory; these would leave it, hide the
// file or name the directory itself.
bool acceptableSignatureName(const QString &name)
{
    // The leading dot covers "." and ".." as well; a dot further in, as in "work.txt", is
    // accepted.
    if (name.isEmpty() || name.startsWith(QLatin1Char('.')))
        return false;
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c.unicode() < 32 || c.unicode() == 127)
            return false;
    }
    return true;
}

// For id 3 the relative path is Identities/3/Signatures. An empty result means that configPath
// failed, and callers must test for it.
QString signatureDirectory(int id)
{
    QString path = QStringLiteral("Identities/%1/Signatures").arg(id);
    if (!configPath(path, true))
        return QString();
    return path;
}

} // namespace

// Reading, writing and deleting get their path here, so the name check holds for all three. Empty
// stands for a refused name or a missing directory.
QString Identity::signaturePath(const QString &signatureName) const
{
    if (!acceptableSignatureName(signatureName))
        return QString();
    const QString directory = signatureDirectory(identityId);
    if (directory.isEmpty())
        return QString();
    return directory + QLatin1Char('/') + signatureName;
}

// An empty name means the identity's own chosen signature. A missing file quietly gives an empty
// text; only a file that exists but cannot be opened brings a warning.
QString Identity::readSignature(const QString &signatureName) const
{
    const QString chosen = signatureName.isEmpty() ? signature : signatureName;
    if (chosen.isEmpty())
        return QString();
    const QString path = signaturePath(chosen);
    if (path.isEmpty() || !QFile::exists(path))
        return QString();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        showMessage(MessageWarning, "Unable to open signature file");
        return QString();
    }
    // Line ends become a single newline, with one after the last line too: "a\r\nb\n" and "a\nb"
    // both give "a\nb\n". Splitting an empty file still yields one empty element, so last() is
    // valid and the result is empty.
    QStringList lines = QString::fromLocal8Bit(file.readAll()).split(QLatin1Char('\n'));
    if (lines.last().isEmpty())
        lines.removeLast();
    QString text;
    for (QString &line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        text += line + QLatin1Char('\n');
    }
    return text;
}

bool Identity::writeSignature(const QString &signatureName, const QString &text) const
{
    const QString path = signaturePath(signatureName);
    // A refused name ends in the same warning and false as a failed write.
    if (path.isEmpty() || !writeFileSafely(path, text.toLocal8Bit())) {
        showMessage(MessageWarning, "Unable to write signature file");
        return false;
    }
    return true;
}

bool Identity::deleteSignature(const QString &signatureName) const
{
    const QString path = signaturePath(signatureName);
    return !path.isEmpty() && QFile::remove(path);
}

QStringList Identity::signatureNames() const
{
    const QString directory = signatureDirectory(identityId);
    if (directory.isEmpty())
        return {};
    QStringList names = QDir(directory).entryList(QDir::Files | QDir::NoDotAndDotDot);
    // Files put there by other means may have names signaturePath refuses; dropping them keeps the
    // list to names readSignature accepts.
    names.erase(std::remove_if(names.begin(), names.end(),
                               [](const QString &n) { return !acceptableSignatureName(n); }),
                names.end());
    // Case is ignored, so "beta" sorts before "Work".
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    return names;
}

QString Identity::randomSignature() const
{
    const QStringList names = signatureNames();
    // An empty list must leave here, as the remainder below would divide by zero. Listed names are
    // not empty, so readSignature does not fall back to the chosen signature.
    if (names.isEmpty())
        return QString();
    return readSignature(names.at(std::rand() % names.size()));
}

// One taglines file per identity, beside its Signatures directory: Identities/3/Taglines for id 3.
QString Identity::taglinesPath() const
{
    QString path = QStringLiteral("Identities/%1/Taglines").arg(identityId);
    if (!configPath(path, false))
        return QString();
    return path;
}

QString Identity::readTaglines() const
{
    const QString path = taglinesPath();
    if (path.isEmpty() || !QFile::exists(path))
        return QString();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        showMessage(MessageWarning, "Unable to open tagline file");
        return QString();
    }
    // The text is returned as stored, without the line-end clean-up readSignature does.
    return QString::fromLocal8Bit(file.readAll());
}

bool Identity::writeTaglines(const QString &text) const
{
    const QString path = taglinesPath();
    // A path that cannot be had gives false without a message; a failed write also warns.
    if (path.isEmpty())
        return false;
    if (!writeFileSafely(path, text.toLocal8Bit())) {
        showMessage(MessageWarning, "Unable to open tagline file");
        return false;
    }
    return true;
}

QString Identity::randomTagline() const
{
    // Each non-empty line is one tagline: "a\n\nb\n" holds two, and the blank line cannot be
    // drawn.
    const QStringList taglines = readTaglines().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (taglines.isEmpty())
        return QString();
    return taglines.at(std::rand() % taglines.size());
}
