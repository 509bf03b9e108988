// Reading clear-signed text the way gpg reads its armour: whole armour lines only.
#include "message/pgp.h"
#include "message/pgpmessage_p.h"
#include "message/rawlines.h"

bool isArmourLine(QByteArrayView line, QByteArrayView armour)
{
    qsizetype end = line.size();
    while (end > 0 && (line[end - 1] == ' ' || line[end - 1] == '\t' || line[end - 1] == '\r'))
        --end;
    return line.first(end) == armour;
}

QByteArray stripClearSignature(const QByteArray &text)
{
    const QList<QByteArray> lines = splitLines(text, true);
    QList<QByteArray> kept;
    bool inSignature = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QByteArray &line = lines.at(i);
        if (inSignature) {
            if (isArmourLine(line, "-----END PGP SIGNATURE-----"))
                inSignature = false;
            continue;
        }
        if (isArmourLine(line, "-----BEGIN PGP SIGNED MESSAGE-----")) {
            if (i + 1 < lines.size() && lines.at(i + 1).toLower().startsWith("hash: "))
                i += 2;
            continue;
        }
        if (isArmourLine(line, "-----BEGIN PGP SIGNATURE-----")) {
            inSignature = true;
            continue;
        }
        kept.append(line.startsWith("- ") ? line.mid(2) : line);
    }
    return kept.join('\n');
}

bool hasTextOutsideClearSignature(const QByteArray &text)
{
    // gpg skips whatever is not its armour and verifies the first block it finds; so a
    // line that only looks like armour, and a second block, are text the signature does
    // not cover.
    bool inside = false;
    int blocks = 0;
    for (const QByteArray &line : text.split('\n')) {
        if (!inside && isArmourLine(line, "-----BEGIN PGP SIGNED MESSAGE-----")) {
            inside = true;
            if (++blocks > 1)
                return true;
            continue;
        }
        if (inside) {
            if (isArmourLine(line, "-----END PGP SIGNATURE-----"))
                inside = false;
            continue;
        }
        if (!line.trimmed().isEmpty())
            return true;
    }
    return false;
}
