#pragma once

#include <QList>
#include <QString>

// Records every one-button report instead of showing a box, for as long as it lives.
class MessageRecorder
{
public:
    struct Report
    {
        int level;
        QString text;
    };

    MessageRecorder();
    ~MessageRecorder();

    const QList<Report> &reports() const { return recorded; }
    QStringList texts() const;
    void clear() { recorded.clear(); }

private:
    QList<Report> recorded;
};
