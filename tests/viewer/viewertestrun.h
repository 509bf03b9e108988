#pragma once

#include "../message/messageportfakes.h"
#include "../folders/folderportfakes.h"
#include "messagerecorder.h"
#include "testenvironment.h"
#include "toolkit/util/clock.h"

#include <QtGlobal>
#include <ctime>
#include <memory>

// The subsystems above the folders the viewer reaches through the folders' ports, answering
// for the whole run as a program without them would.
inline FakeFolderPorts &viewerFolderPorts()
{
    static FakeFolderPorts ports;
    return ports;
}

// What every viewer test run starts with: times in UTC, a temporary home, a recorder for the
// messages the viewer files, a fixed clock and the folders' ports.
inline void startViewerTestRun(std::unique_ptr<TestEnvironment> &environment,
                               std::unique_ptr<MessageRecorder> &recorder)
{
    qputenv("TZ", "UTC");
    tzset();
    environment = std::make_unique<TestEnvironment>();
    recorder = std::make_unique<MessageRecorder>();
    installMessagePortFakes();
    setClockForTesting([] { return qint64(1797336000); });
    viewerFolderPorts();
}
