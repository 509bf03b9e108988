// libFuzzer target: arbitrary text as an HTML body to cut into pieces (the first byte sets
// the smallest piece). The pieces must give back the text byte for byte, and every cut must
// stand at a table start tag after every tag and comment before it has ended. The same text
// with its nesting bounded must be bounded already: bounding it again changes nothing.
#include "toolkit/util/htmlnesting.h"
#include "viewer/htmlpieces_p.h"

#include <QString>

#include <cstdint>
#include <cstdlib>

namespace {

// A cut inside a tag or comment would have a "<" before it that no ">" has ended yet.
bool afterClosedTag(QStringView text, qsizetype position)
{
    const QStringView before = text.left(position);
    const qsizetype open = before.lastIndexOf(u'<');
    return open < 0 || before.indexOf(u'>', open) >= 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const qsizetype minimum = data[0] % 64;
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data) + 1, qsizetype(size) - 1);
    const HtmlPieces pieces = findHtmlPieces(text, minimum);
    if (pieces.bodyStart < 0 && !pieces.cuts.isEmpty())
        abort();
    QString joined;
    qsizetype last = 0;
    for (qsizetype cut : pieces.cuts) {
        if (cut < pieces.bodyStart || cut >= text.size() || cut - last < minimum
            || (cut <= last && last > 0))
            abort();
        qsizetype name = cut + 1;
        while (name < text.size() && text[name].isSpace())
            ++name;
        if (text[cut] != u'<'
            || QStringView(text).mid(name, 5).compare(u"table", Qt::CaseInsensitive) != 0)
            abort();
        if (!afterClosedTag(text, cut))
            abort();
        joined += QStringView(text).mid(last, cut - last);
        last = cut;
    }
    joined += QStringView(text).mid(last);
    if (joined != text)
        abort();
    const QString bounded = boundHtmlNesting(text);
    if (boundHtmlNesting(bounded) != bounded)
        abort();
    return 0;
}
