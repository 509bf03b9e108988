#pragma once

#include <QCoreApplication>
#include <QString>
#include <QtGlobal>

class QLabel;
class QProgressBar;
class QStatusBar;

// A main window's status text. A transient report stays at least six whole seconds before the
// once-a-second refresh brings back the resting text; permanent texts (a list's counts) set
// the resting text; temporary texts (hover texts) use the status bar's own message.
class StatusText
{
    Q_DECLARE_TR_FUNCTIONS(StatusText)

public:
    StatusText(QLabel *label, QStatusBar *bar);

    void setStatus(const QString &text, bool temporary, bool permanent);

    QString restingText() const { return resting; }
    qint64 lastTransientTime() const { return lastStatusTime; }

private:
    QLabel *label = nullptr;
    QStatusBar *bar = nullptr;
    QString resting;
    qint64 lastStatusTime = 0;
};

// The progress operations; a window without a progress bar passes null and nothing happens.
// A total below 2 becomes 2, so a one-step task still shows movement.
void setProgressTotal(QProgressBar *bar, int total);
void setProgress(QProgressBar *bar, int step);
void resetProgress(QProgressBar *bar);
