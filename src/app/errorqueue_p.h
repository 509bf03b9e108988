#pragma once

class QWidget;

// Shows the queued transfer-error texts (toolkit/util/queuederrortexts.h) one
// after another in warning boxes over parent. Each text leaves the queue before its box
// opens, so texts queued while a box waits are shown by the same loop afterwards and none is
// shown twice.
void showQueuedErrorTexts(QWidget *parent);
