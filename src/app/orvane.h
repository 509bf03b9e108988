#pragma once

#include "app/instancemessagegate.h"
#include "app/singleinstance.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QStringList>

Q_DECLARE_LOGGING_CATEGORY(lcInstance)

// The application object: one instance per user, the start-up sequence, the one-second
// tick and the quit path. The steps run from the lifecycle (toolkit/util/lifecycle.h):
// the subsystems fill their slots before startUp, the object fills its own.
class Orvane : public QApplication
{
    Q_OBJECT
public:
    Orvane(int &argc, char **argv);
    ~Orvane() override;

    // Every argument escaped with blanks as "\s", joined by single blanks.
    static QString ownMessage(const QStringList &arguments);

    // True when a running instance took the command line; this process then ends.
    bool sendToRunningInstance(const QString &message, int timeoutMs);

    // Runs the whole start-up; false means the program must end with exit code 1. Nothing
    // is saved after a failed start-up: the quit handler is connected only once every step
    // has passed.
    bool startUp(const QString &ownMessage);

    // Ticks of the housekeeping timer since start-up; the first tick sees 0.
    int tickCount = 0;

public slots:
    void slotAboutToQuit();
    void slotTimeout();
    void processMessage(const QString &message);

private:
    void registerOwnSteps();

    SingleInstance instance;
    InstanceMessageGate gate;
    quint32 savedForegroundLockTimeout = 0;
};
