#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// What an import could not take in as it stands, gathered while it reads and told once at the
// end: one line per kind of loss with its count and the names of the first few entries,
// "3 events skipped: the date 2024-02-30 does not exist (Board meeting, Lunch, Review, …)".
class ImportReport
{
public:
    // One loss. one and many are the line for a count of one and for more, translated in the
    // "ImportReport" context: %1 the count, %2 the detail. Losses with the same texts and
    // detail share a line; name (a summary, a contact's name, the line read) may be empty,
    // and is listed once however often it comes.
    void add(const char *one, const char *many, const QString &detail, const QString &name);

    bool isEmpty() const { return kinds.isEmpty(); }
    qint64 count() const { return total; }
    // The lines, the first few kinds each in full and the rest summed up in one line, short
    // enough for a message box.
    QString text() const;

private:
    struct Kind
    {
        const char *one = nullptr;
        const char *many = nullptr;
        QString detail;
        qint64 count = 0;
        QStringList names;
        bool unnamed = false; // some entry is not among the names
    };
    QList<Kind> kinds;
    QHash<QString, qsizetype> kindIndex;
    qint64 total = 0;
};
