#pragma once

#include <QList>
#include <QString>

// A seam a lower layer declares for a higher one that is not a port, as the program's
// registration left it: a single installer, a start-up, tick or quit slot.
struct ProgramSeam
{
    QString name;
    bool filled = false;
};

QList<ProgramSeam> programSeams();
