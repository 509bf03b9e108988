#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGTERM (and SIGINT, SIGHUP) into a normal application quit, so the stores are
// saved by the usual quit path. The signal handler only writes a byte to a socket pair; the
// event loop reads it and quits.
class TerminationSignal : public QObject
{
    Q_OBJECT
public:
    explicit TerminationSignal(QObject *parent = nullptr);
    ~TerminationSignal() override;

    bool isInstalled() const { return notifier != nullptr; }

signals:
    void terminationRequested();

private:
    void readSignal();

    QSocketNotifier *notifier = nullptr;
};
