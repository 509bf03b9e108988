/*
 * Keeps callbacks in arrays indexed by the step enums and runs them in index order, so the order
 * in which slots are filled does not matter. Each run reads what the arrays hold at that moment,
 * so registration has to come first. A failing start-up step ends its sequence, while tick and
 * quit callbacks return nothing and the loop goes on to the next.
 */
#include "toolkit/util/lifecycle.h"

#include <QList>

void Lifecycle::setStartStep(StartStep slot, const QString &name, Step step)
{
    startSteps[static_cast<int>(slot)] = {name, std::move(step)};
}

void Lifecycle::setTickStep(TickStep slot, const QString &name, Saver saver)
{
    tickSteps[static_cast<int>(slot)] = {name, std::move(saver)};
}

void Lifecycle::setQuitStep(QuitStep slot, const QString &name, Saver saver)
{
    quitSteps[static_cast<int>(slot)] = {name, std::move(saver)};
}

void Lifecycle::addTickDuty(const QString &name, TickDuty duty)
{
    // Duties have no slot to overwrite: they run in the order added, and one added twice runs
    // twice.
    tickDuties.append({name, std::move(duty)});
}

bool Lifecycle::hasStartStep(StartStep slot) const
{
    return bool(startSteps[static_cast<int>(slot)].step);
}

bool Lifecycle::hasTickStep(TickStep slot) const
{
    return bool(tickSteps[static_cast<int>(slot)].saver);
}

bool Lifecycle::hasQuitStep(QuitStep slot) const
{
    return bool(quitSteps[static_cast<int>(slot)].saver);
}

bool Lifecycle::runStartUp()
{
    failed.clear();
    for (const NamedStep &entry : startSteps) {
        if (entry.step && !entry.step()) {
            failed = entry.name;
            return false;
        }
    }
    return true;
}

void Lifecycle::runQuit()
{
    // The quit path can be reached twice (window close, then the signal handler's quit);
    // the stores must not be written a second time behind a half-torn-down program.
    if (quitDone)
        return;
    // Set before the loop, so a saver that leads back into runQuit returns at once.
    quitDone = true;
    for (const NamedSaver &entry : quitSteps) {
        if (entry.saver)
            entry.saver();
    }
}

void Lifecycle::runTick(int tickCount)
{
    // Counts 0, 5 and 10 pass; 4 does not, though its duties are told 5.
    if (tickCount % 5 == 0) {
        for (const NamedSaver &entry : tickSteps) {
            if (entry.saver)
                entry.saver();
        }
    }
    for (const NamedDuty &entry : tickDuties)
        entry.duty(tickCount + 1);
}

void Lifecycle::clear()
{
    for (NamedStep &entry : startSteps)
        entry = {};
    for (NamedSaver &entry : tickSteps)
        entry = {};
    for (NamedSaver &entry : quitSteps)
        entry = {};
    tickDuties.clear();
    failed.clear();
    quitDone = false;
}

Lifecycle &lifecycle()
{
    static Lifecycle sequence;
    return sequence;
}
