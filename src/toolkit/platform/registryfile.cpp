/*
 * Turns the registry's text form into keys and values and back. parse goes through the lines,
 * letting a bracketed header choose the key that the value lines below it fill; serialize writes
 * the same layout. Keys are held under the folded form made by orderKey, while the path in each
 * entry keeps the spelling to be written. The escapes written by appendQuoted must stay matched
 * with those in readQuoted, or stored text would not survive a save and a load.
 */
#include "toolkit/platform/registryfile_p.h"

#include <QStringList>

#include <algorithm>

namespace {

const char *const rootNames[] = {"HKEY_LOCAL_MACHINE", "HKEY_CURRENT_USER", "HKEY_CLASSES_ROOT"};

// Escaping line breaks keeps a value on one line, which parse needs because it splits the file at
// line ends before it looks at quotes.
void appendQuoted(QByteArray &out, const QByteArray &bytes)
{
    static const char hexDigits[] = "0123456789abcdef";
    out += '"';
    for (const char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '"': out += "\\\""; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            // Byte 0x1b becomes "\x1b": the high half gives "1", the low half 11 gives "b". Bytes
            // from 0x80 up pass unchanged, so UTF-8 text stays readable. The unsigned copy
            // matters, as a negative char would pass for a control character.
            if (u < 0x20 || u == 0x7f) {
                out += "\\x";
                out += hexDigits[u >> 4];
                out += hexDigits[u & 15];
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    // Tells callers that the character is no hexadecimal digit.
    return -1;
}

// Reads a quoted text starting at line[pos] == '"'; pos ends just past the closing quote.
bool readQuoted(const QByteArray &line, qsizetype &pos, QByteArray &out)
{
    if (pos >= line.size() || line[pos] != '"')
        return false;
    out.clear();
    for (++pos; pos < line.size(); ++pos) {
        const char c = line[pos];
        if (c == '"') {
            ++pos;
            return true;
        }
        if (c != '\\') {
            out += c;
            continue;
        }
        if (++pos >= line.size())
            return false;
        switch (line[pos]) {
        case '\\': out += '\\'; break;
        case '"': out += '"'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'x': {
            // Both digits must lie within the line before they are read.
            if (pos + 2 >= line.size())
                return false;
            const int high = hexValue(line[pos + 1]);
            const int low = hexValue(line[pos + 2]);
            if (high < 0 || low < 0)
                return false;
            out += static_cast<char>(high * 16 + low);
            // Stops on the second digit; the loop's own step moves past it.
            pos += 2;
            break;
        }
        default:
            // An unknown escape refuses the whole text rather than guessing at its meaning.
            return false;
        }
    }
    // The line ended before a closing quote was found.
    return false;
}

bool parseHex(const QByteArray &text, QByteArray &out)
{
    out.clear();
    // Binary data of zero length is written as a bare "hex:", so empty text is valid.
    if (text.isEmpty())
        return true;
    // "0a,ff" gives the bytes 0x0a and 0xff. Each item needs exactly two digits, so a trailing
    // comma fails through the empty item it leaves.
    for (const QByteArray &item : text.split(',')) {
        const QByteArray byte = item.trimmed();
        if (byte.size() != 2 || hexValue(byte[0]) < 0 || hexValue(byte[1]) < 0)
            return false;
        out += static_cast<char>(hexValue(byte[0]) * 16 + hexValue(byte[1]));
    }
    return true;
}

// Splits a line into name, "=" and data, with the prefix of the data deciding the type. On false,
// value may be partly filled and must not be used.
bool parseValueLine(const QByteArray &line, RegistryValueData &value)
{
    qsizetype pos = 0;
    QByteArray name;
    // "@" stands for the value with the empty name; appendValue writes it the same way.
    if (line.startsWith('@')) {
        pos = 1;
    } else if (!readQuoted(line, pos, name)) {
        return false;
    }
    if (pos >= line.size() || line[pos] != '=')
        return false;
    const QByteArray rest = line.mid(pos + 1);
    value.name = QString::fromUtf8(name);
    value.data.clear();
    qsizetype at = 0;
    if (rest.startsWith('"')) {
        value.type = RegistryType::String;
        // Reading must end exactly at the end of the line; anything after the closing quote
        // refuses it.
        return readQuoted(rest, at, value.data) && at == rest.size();
    }
    if (rest.startsWith("expand:")) {
        value.type = RegistryType::ExpandString;
        // Skips the seven characters of "expand:" so that readQuoted starts at the quote.
        at = 7;
        return readQuoted(rest, at, value.data) && at == rest.size();
    }
    if (rest.startsWith("hex:")) {
        value.type = RegistryType::Binary;
        return parseHex(rest.mid(4), value.data);
    }
    if (rest.startsWith("dword:")) {
        const QByteArray digits = rest.mid(6);
        bool ok = false;
        const quint32 number = digits.toUInt(&ok, 16);
        if (!ok || digits.size() != 8)
            return false;
        value.type = RegistryType::Dword;
        // Lowest byte first, whatever the machine's byte order: "dword:0000000a" gives 0a 00 00
        // 00.
        for (int shift = 0; shift < 32; shift += 8)
            value.data += static_cast<char>((number >> shift) & 0xff);
        return true;
    }
    return false;
}

void appendValue(QByteArray &out, const RegistryValueData &value)
{
    if (value.name.isEmpty())
        out += '@';
    else
        appendQuoted(out, value.name.toUtf8());
    out += '=';
    switch (value.type) {
    case RegistryType::None:
        break;
    case RegistryType::String:
        appendQuoted(out, value.data);
        break;
    case RegistryType::ExpandString:
        out += "expand:";
        appendQuoted(out, value.data);
        break;
    case RegistryType::Binary:
        out += "hex:";
        out += value.data.toHex(',');
        break;
    case RegistryType::Dword: {
        quint32 number = 0;
        // Puts the bytes together lowest first, the reverse of parseValueLine; missing bytes count
        // as zero.
        for (int i = 0; i < 4 && i < value.data.size(); ++i)
            number |= quint32(static_cast<unsigned char>(value.data[i])) << (8 * i);
        // Padded to eight digits, because parseValueLine refuses any other length: 10 is written
        // as "0000000a".
        out += "dword:" + QByteArray::number(number, 16).rightJustified(8, '0');
        break;
    }
    }
    out += '\n';
}

} // namespace

// The pointer leads into values, so it holds only until that list changes.
const RegistryValueData *RegistryKeyData::findValue(const QString &name) const
{
    for (const RegistryValueData &value : values) {
        if (value.name.compare(name, Qt::CaseInsensitive) == 0)
            return &value;
    }
    return nullptr;
}

void RegistryKeyData::setValue(const RegistryValueData &value)
{
    for (RegistryValueData &existing : values) {
        if (existing.name.compare(value.name, Qt::CaseInsensitive) == 0) {
            // The name keeps its first spelling and the value its place in the list; only type and
            // data change.
            existing.type = value.type;
            existing.data = value.data;
            return;
        }
    }
    values.append(value);
}

QString RegistryDocument::normalisePath(const QString &path)
{
    // "A\\B\" becomes "A\B". A "/" is left alone as part of a name.
    return path.split(QLatin1Char('\\'), Qt::SkipEmptyParts).join(QLatin1Char('\\'));
}

bool RegistryDocument::isRootName(const QString &name)
{
    for (const char *root : rootNames) {
        if (name.compare(QLatin1String(root), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Sorting part by part keeps every key's subtree together: the separator sorts below any
// character a key name may hold.
QString RegistryDocument::orderKey(const QString &path)
{
    QString key = path.toCaseFolded();
    // With "\" itself, "a-b" would sort between "a" and "a\c", since "-" comes before "\". With
    // character 1 the order is "a", "a\c", "a-b".
    key.replace(QLatin1Char('\\'), QChar(1));
    return key;
}

bool RegistryDocument::keyExists(const QString &path) const
{
    const QString parts = normalisePath(path);
    // The roots count as present even in an empty document.
    if (isRootName(parts))
        return true;
    return findKey(parts) != nullptr;
}

const RegistryKeyData *RegistryDocument::findKey(const QString &path) const
{
    const auto it = keys.constFind(orderKey(path));
    return it == keys.constEnd() ? nullptr : &it.value();
}

// Walks down the path, adding each missing level, and returns the last one. For
// "HKEY_CURRENT_USER\A\B" it makes sure of "HKEY_CURRENT_USER\A", then of the full path. The path
// must already be normalised, for an empty part would become a level of its own.
RegistryKeyData &RegistryDocument::createKey(const QString &path)
{
    const QStringList parts = path.split(QLatin1Char('\\'));
    QString prefix;
    RegistryKeyData *key = nullptr;
    for (const QString &part : parts) {
        prefix = prefix.isEmpty() ? part : prefix + QLatin1Char('\\') + part;
        const bool isRoot = prefix.size() == part.size();
        // A root gets an entry only when it is the whole path, as when a value is set directly on
        // it.
        if (isRoot && parts.size() > 1)
            continue;
        auto it = keys.find(orderKey(prefix));
        if (it == keys.end()) {
            // An ancestor created earlier keeps the spelling it was created with.
            const RegistryKeyData *parent = nullptr;
            const qsizetype cut = prefix.lastIndexOf(QLatin1Char('\\'));
            QString spelled = prefix;
            // If "Software" exists, creating "software\X" stores "Software\X", so that parent and
            // child are written alike.
            if (cut > 0 && (parent = findKey(prefix.left(cut))))
                spelled = parent->path + prefix.mid(cut);
            it = keys.insert(orderKey(prefix), RegistryKeyData{spelled, {}});
        }
        key = &it.value();
    }
    // Never null here: splitting gives at least one part, and the last part is never skipped.
    return *key;
}

void RegistryDocument::removeKeyTree(const QString &path)
{
    const QString own = orderKey(path);
    // The separator at the end keeps siblings out: removing "A\B" also removes "A\B\C" but leaves
    // "A\BC".
    const QString below = own + QChar(1);
    for (auto it = keys.begin(); it != keys.end();) {
        if (it.key() == own || it.key().startsWith(below))
            it = keys.erase(it);
        else
            ++it;
    }
}

// Lines that cannot be understood are skipped and the rest is still read. Comments and skipped
// lines are not held in the document, so a later save writes the file without them.
RegistryDocument RegistryDocument::parse(const QByteArray &bytes)
{
    RegistryDocument document;
    RegistryKeyData *current = nullptr;
    for (QByteArray line : bytes.split('\n')) {
        // Lets files with CR LF line ends be read as well.
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty() || line.startsWith(';') || line.startsWith('#'))
            continue;
        if (line.startsWith('[')) {
            // Cleared before the header is checked, so values below a refused header are dropped
            // instead of landing in the key before it.
            current = nullptr;
            if (!line.endsWith(']'))
                continue;
            // Only the outer brackets are removed, so a key name may itself contain "]".
            QString path = normalisePath(QString::fromUtf8(line.mid(1, line.size() - 2)));
            const QString root = path.section(QLatin1Char('\\'), 0, 0);
            // Control characters never belong to key names (and "\x01" orders the parts).
            const bool control = std::any_of(path.cbegin(), path.cend(),
                                             [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; });
            if (!isRootName(root) || control)
                continue;
            // Roots are written in capitals whatever the file used, matching the names that
            // fullPath builds.
            path.replace(0, root.size(), root.toUpper());
            // Stays valid while values are added, because keys are inserted only at headers, where
            // it is set anew. A repeated header finds the same key again, and its values merge
            // with the earlier ones.
            current = &document.createKey(path);
            continue;
        }
        RegistryValueData value;
        // Going through setValue means that the later of two lines with the same name wins.
        if (current && parseValueLine(line, value))
            current->setValue(value);
    }
    return document;
}

QByteArray RegistryDocument::serialize() const
{
    QByteArray out;
    // Follows the order made by orderKey, so a key is written before its subkeys.
    for (const RegistryKeyData &key : keys) {
        out += '[' + key.path.toUtf8() + "]\n";
        for (const RegistryValueData &value : key.values)
            appendValue(out, value);
        // The blank line only separates the sections for a reader; parse skips it.
        out += '\n';
    }
    return out;
}
