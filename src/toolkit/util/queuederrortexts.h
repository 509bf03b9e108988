#pragma once

#include <QStringList>

// Texts of transfer errors waiting for the one-second tick, which shows and removes them one
// by one. The accounts and the filters append to it; nothing else removes texts.
class ErrorTextQueue
{
public:
    QStringList &texts() { return waiting; }

private:
    QStringList waiting;
};

// The program's one queue of error texts.
ErrorTextQueue &errorTextQueue();
