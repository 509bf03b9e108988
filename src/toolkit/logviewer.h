#pragma once

#include "toolkit/util/logfile.h"

#include <QDialog>

class QPlainTextEdit;

// The modeless window showing a log: its ".old" generation followed by the current file,
// with the lines written while it is open appended live. It deletes itself when closed and
// says so once through logViewerClosed(), whichever way it was closed.
class LogViewer : public QDialog, public LogEcho
{
    Q_OBJECT

public:
    LogViewer(const QString &logPath, QWidget *parent);

    // A log line as written, its line end included.
    void append(const QString &line) override;

    QPlainTextEdit *textView() const { return view; }

signals:
    void logViewerClosed();

public slots:
    void accept() override;
    // Escape closes a dialog through reject; the owner must hear of that too, or it keeps
    // echoing lines into a deleted window.
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void reportClosed();

    QPlainTextEdit *view;
    bool closedReported = false;
};
