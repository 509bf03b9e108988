#include "toolkit/util/importreport.h"

#include <QCoreApplication>

namespace {

// Enough to tell the entries apart, few enough that the whole report fits one message box.
constexpr int namesPerKind = 3;
constexpr int kindsShown = 5;
constexpr int longestName = 32;
constexpr int longestDetail = 60;

QString translated(const char *text)
{
    return QCoreApplication::translate("ImportReport", text);
}

// One line of outside text, cut where it grows too long for a list in a sentence.
QString shortened(const QString &text, int longest)
{
    QString line = text.simplified();
    if (line.size() > longest) {
        line.truncate(longest - 1);
        // At a word's end where one is near; never half of a character outside the BMP.
        const qsizetype blank = line.lastIndexOf(QLatin1Char(' '));
        if (blank > longest / 2)
            line.truncate(blank);
        else if (line.back().isHighSurrogate())
            line.chop(1);
        line += QChar(0x2026);
    }
    return line;
}

} // namespace

void ImportReport::add(const char *one, const char *many, const QString &detail,
                       const QString &name)
{
    const QString key = QLatin1String(one) + QChar(0) + detail;
    qsizetype index = kindIndex.value(key, -1);
    if (index < 0) {
        index = kinds.size();
        kindIndex.insert(key, index);
        Kind kind;
        kind.one = one;
        kind.many = many;
        kind.detail = shortened(detail, longestDetail);
        kinds << kind;
    }
    Kind &kind = kinds[index];
    ++kind.count;
    ++total;
    // Each name once: three photos of one card read "(PHOTO)", with the count before it.
    const QString shown = shortened(name, longestName);
    if (shown.isEmpty())
        kind.unnamed = true;
    else if (!kind.names.contains(shown) && kind.names.size() < namesPerKind)
        kind.names << shown;
    else if (!kind.names.contains(shown))
        kind.unnamed = true;
}

QString ImportReport::text() const
{
    QStringList lines;
    qint64 rest = 0;
    for (qsizetype i = 0; i < kinds.size(); ++i) {
        const Kind &kind = kinds.at(i);
        if (i >= kindsShown) {
            rest += kind.count;
            continue;
        }
        const QString pattern = translated(kind.count == 1 ? kind.one : kind.many);
        // One call for both, so that a detail holding "%1" stays as it is.
        QString line = kind.detail.isEmpty()
            ? pattern.arg(kind.count)
            : pattern.arg(QString::number(kind.count), kind.detail);
        if (!kind.names.isEmpty()) {
            QString names = kind.names.join(QStringLiteral(", "));
            if (kind.unnamed)
                names += QStringLiteral(", ") + QChar(0x2026);
            line += QStringLiteral(" (") + names + QLatin1Char(')');
        }
        lines << line;
    }
    if (rest > 0)
        lines << translated(rest == 1 ? "and %1 more for another reason"
                                      : "and %1 more for other reasons")
                     .arg(rest);
    return lines.join(QLatin1Char('\n'));
}
