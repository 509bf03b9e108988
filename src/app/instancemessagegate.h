#pragma once

#include <QString>
#include <QStringList>
#include <functional>

// Holds back second-instance messages until start-up is done. A message that arrives while
// a loader's box waits counts as delivered for its sender, so it must not be dropped: it
// is handled after the program's own command line, in arrival order.
class InstanceMessageGate
{
public:
    using Handler = std::function<void(const QString &message)>;

    explicit InstanceMessageGate(Handler handler) : handle(std::move(handler)) {}

    void receive(const QString &message);

    // Handles the own message, then every queued one; later messages pass straight through.
    void open(const QString &ownMessage);

    bool isOpen() const { return opened; }
    int queuedCount() const { return int(queued.size()); }

private:
    Handler handle;
    QStringList queued;
    bool opened = false;
    bool draining = false;
};
