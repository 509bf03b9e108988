/*
 * Converts between plain text and HTML text: one direction escapes markup characters, the other
 * removes tags and turns character entities back into characters. Stripping walks the text once
 * and hands each entity it meets to the decoder, which resolves decimal codes by arithmetic and
 * names through a hash table. That table is built from two constant arrays on the first named
 * lookup and only read afterwards. Failure travels as code 0 inside the decoder and as an empty
 * string outside it, so callers get no separate error signal.
 */
#include "toolkit/util/html.h"

#include <QHash>

#include <iterator>

namespace {

struct Entity
{
    // Stored without "&" and ";", the form the decoder has reduced its input to before the lookup.
    const char *name;
    char32_t code;
};

// Latin-1 upper half: the names of 160 to 255 in code order.
const char *const latin1Names[] = {
    "nbsp",   "iexcl",  "cent",   "pound",  "curren", "yen",    "brvbar", "sect",
    "uml",    "copy",   "ordf",   "laquo",  "not",    "shy",    "reg",    "macr",
    "deg",    "plusmn", "sup2",   "sup3",   "acute",  "micro",  "para",   "middot",
    "cedil",  "sup1",   "ordm",   "raquo",  "frac14", "frac12", "frac34", "iquest",
    "Agrave", "Aacute", "Acirc",  "Atilde", "Auml",   "Aring",  "AElig",  "Ccedil",
    "Egrave", "Eacute", "Ecirc",  "Euml",   "Igrave", "Iacute", "Icirc",  "Iuml",
    "ETH",    "Ntilde", "Ograve", "Oacute", "Ocirc",  "Otilde", "Ouml",   "times",
    "Oslash", "Ugrave", "Uacute", "Ucirc",  "Uuml",   "Yacute", "THORN",  "szlig",
    "agrave", "aacute", "acirc",  "atilde", "auml",   "aring",  "aelig",  "ccedil",
    "egrave", "eacute", "ecirc",  "euml",   "igrave", "iacute", "icirc",  "iuml",
    "eth",    "ntilde", "ograve", "oacute", "ocirc",  "otilde", "ouml",   "divide",
    "oslash", "ugrave", "uacute", "ucirc",  "uuml",   "yacute", "thorn",  "yuml",
};

// These codes have gaps, so each name carries its own, unlike the consecutive run above.
const Entity otherEntities[] = {
    // Markup-significant and Latin Extended
    {"quot", 34}, {"amp", 38}, {"lt", 60}, {"gt", 62},
    {"OElig", 338}, {"oelig", 339}, {"Scaron", 352}, {"scaron", 353}, {"Yuml", 376},
    {"fnof", 402}, {"circ", 710}, {"tilde", 732},
    // Greek
    {"Alpha", 913}, {"Beta", 914}, {"Gamma", 915}, {"Delta", 916}, {"Epsilon", 917},
    {"Zeta", 918}, {"Eta", 919}, {"Theta", 920}, {"Iota", 921}, {"Kappa", 922},
    {"Lambda", 923}, {"Mu", 924}, {"Nu", 925}, {"Xi", 926}, {"Omicron", 927}, {"Pi", 928},
    {"Rho", 929}, {"Sigma", 931}, {"Tau", 932}, {"Upsilon", 933}, {"Phi", 934},
    {"Chi", 935}, {"Psi", 936}, {"Omega", 937},
    {"alpha", 945}, {"beta", 946}, {"gamma", 947}, {"delta", 948}, {"epsilon", 949},
    {"zeta", 950}, {"eta", 951}, {"theta", 952}, {"iota", 953}, {"kappa", 954},
    {"lambda", 955}, {"mu", 956}, {"nu", 957}, {"xi", 958}, {"omicron", 959}, {"pi", 960},
    {"rho", 961}, {"sigmaf", 962}, {"sigma", 963}, {"tau", 964}, {"upsilon", 965},
    {"phi", 966}, {"chi", 967}, {"psi", 968}, {"omega", 969},
    {"thetasym", 977}, {"upsih", 978}, {"piv", 982},
    // Spaces, joiners, marks and punctuation
    {"ensp", 8194}, {"emsp", 8195}, {"thinsp", 8201}, {"zwnj", 8204}, {"zwj", 8205},
    {"lrm", 8206}, {"rlm", 8207}, {"ndash", 8211}, {"mdash", 8212}, {"lsquo", 8216},
    {"rsquo", 8217}, {"sbquo", 8218}, {"ldquo", 8220}, {"rdquo", 8221}, {"bdquo", 8222},
    {"dagger", 8224}, {"Dagger", 8225}, {"bull", 8226}, {"hellip", 8230}, {"permil", 8240},
    {"prime", 8242}, {"Prime", 8243}, {"lsaquo", 8249}, {"rsaquo", 8250}, {"oline", 8254},
    {"frasl", 8260}, {"euro", 8364},
    // Letterlike symbols
    {"image", 8465}, {"weierp", 8472}, {"real", 8476}, {"trade", 8482}, {"alefsym", 8501},
    // Arrows
    {"larr", 8592}, {"uarr", 8593}, {"rarr", 8594}, {"darr", 8595}, {"harr", 8596},
    {"crarr", 8629}, {"lArr", 8656}, {"uArr", 8657}, {"rArr", 8658}, {"dArr", 8659},
    {"hArr", 8660},
    // Mathematical operators
    {"forall", 8704}, {"part", 8706}, {"exist", 8707}, {"empty", 8709}, {"nabla", 8711},
    {"isin", 8712}, {"notin", 8713}, {"ni", 8715}, {"prod", 8719}, {"sum", 8721},
    {"minus", 8722}, {"lowast", 8727}, {"radic", 8730}, {"prop", 8733}, {"infin", 8734},
    {"ang", 8736}, {"and", 8743}, {"or", 8744}, {"cap", 8745}, {"cup", 8746},
    {"int", 8747}, {"there4", 8756}, {"sim", 8764}, {"cong", 8773}, {"asymp", 8776},
    {"ne", 8800}, {"equiv", 8801}, {"le", 8804}, {"ge", 8805}, {"sub", 8834},
    {"sup", 8835}, {"nsub", 8836}, {"sube", 8838}, {"supe", 8839}, {"oplus", 8853},
    {"otimes", 8855}, {"perp", 8869}, {"sdot", 8901},
    // Technical, shapes and card suits
    {"lceil", 8968}, {"rceil", 8969}, {"lfloor", 8970}, {"rfloor", 8971}, {"lang", 9001},
    {"rang", 9002}, {"loz", 9674}, {"spades", 9824}, {"clubs", 9827}, {"hearts", 9829},
    {"diams", 9830},
};

// 96 Latin-1 names plus 156 others. A name lost from the first array would also shift the code of
// each name after it; the count catches that at compile time, but not two names swapped.
static_assert(std::size(latin1Names) + std::size(otherEntities) == 252,
              "HTML 4.01 defines 252 character entity references");

const QHash<QString, char32_t> &entityTable()
{
    // A local static is initialised once, on the first call, and C++ makes that initialisation
    // thread-safe. The returned reference stays valid until the program's statics are destroyed.
    static const QHash<QString, char32_t> table = [] {
        QHash<QString, char32_t> t;
        t.reserve(252);
        // The position in the array gives the code: "nbsp" gets 160, "iexcl" 161, and "yuml", the
        // 96th name, 255.
        char32_t code = 160;
        for (const char *name : latin1Names)
            t.insert(QLatin1String(name), code++);
        for (const Entity &e : otherEntities)
            t.insert(QLatin1String(e.name), e.code);
        return t;
    }();
    return table;
}

} // namespace

QString escapeHtml(const QString &text)
{
    QString out = text;
    // The ampersand has to go first. Done last, it would escape the "&" of the entities just
    // written, and "<" would end as "&amp;lt;".
    out.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    out.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    out.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    return out;
}

QString decodeHtmlEntity(const QString &entity)
{
    // A view into the caller's string, so trimming the delimiters copies nothing.
    QStringView name(entity);
    if (name.startsWith(QLatin1Char('&')))
        name = name.mid(1);
    if (name.endsWith(QLatin1Char(';')))
        name.chop(1);

    // Zero means "no character" on both paths below: a failed parse leaves it, and a missing name
    // returns it as the default.
    char32_t code = 0;
    if (name.startsWith(QLatin1Char('#'))) {
        bool ok = false;
        // Base 10 only, so "#x41" fails to parse and gives nothing, while "#65" gives "A". The
        // 64-bit type lets codes too large for 32 bits reach the range check instead of wrapping.
        const qint64 value = name.mid(1).toLongLong(&ok, 10);
        // Values that name no character (negative, surrogate halves, beyond Unicode)
        // decode to nothing rather than to a broken string.
        if (ok && value > 0 && value <= 0x10FFFF && !(value >= 0xD800 && value <= 0xDFFF))
            code = static_cast<char32_t>(value);
    } else {
        code = entityTable().value(name.toString(), 0);
    }
    if (code == 0)
        return QString();
    // Codes above 0xFFFF become two QChars, a surrogate pair: "&#128512;" yields a string of size
    // 2.
    return QString::fromUcs4(&code, 1);
}

QString stripHtml(const QString &html)
{
    QString out;
    // The input's size is enough, as no decoded entity is longer than its source text.
    out.reserve(html.size());
    qsizetype i = 0;
    const qsizetype size = html.size();
    while (i < size) {
        const QChar c = html[i];
        if (c == QLatin1Char('<')) {
            const qsizetype close = html.indexOf(QLatin1Char('>'), i + 1);
            // A "<" that is never closed drops the rest of the text. The first ">" ends the tag,
            // even one inside a quoted attribute.
            i = close < 0 ? size : close + 1;
        } else if (c == QLatin1Char('&')) {
            const qsizetype semicolon = html.indexOf(QLatin1Char(';'), i + 1);
            const qsizetype end = semicolon < 0 ? size : semicolon + 1;
            // The result goes straight to the output and is not scanned again, so "&amp;lt;"
            // becomes the text "&lt;" and not "<". For "&lt;b" at i = 0, the semicolon is at 3,
            // end is 4, and "b" is read next.
            out += decodeHtmlEntity(html.mid(i, end - i));
            i = end;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}
