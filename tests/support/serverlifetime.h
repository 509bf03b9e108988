#pragma once

class QProcess;

// A server a test starts must not outlive the test. The fixtures stop their servers in their
// destructors, which a crashing or killed test never reaches; with this the kernel sends the
// server SIGTERM when the test process ends, however it ends. Call before start().
void stopWithThisProcess(QProcess &process);
