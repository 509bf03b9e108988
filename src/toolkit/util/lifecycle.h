#pragma once

#include <QList>
#include <QString>
#include <functional>

// The program's start-up and quit as data. Each subsystem fills its own named slot at
// start-up registration time, so the order stays the one below and no caller edits a
// central switch. An empty slot is skipped as success.

// Start-up steps in the order they run; the first false ends start-up.
enum class StartStep {
    PluginPath,
    SingleInstance,
    ForegroundLock,
    ConfigDirectories,
    Settings,
    Images,
    WindowIcon,
    Identities,
    Accounts,
    GroupsAndMessageIds,
    Filters,
    JunkFilter,
    Contacts,
    MailingLists,
    SavedUrls,
    Calendar,
    Pgp,
    MainWindow,
    TransferStatus,
    NewMailNotifier,
    CheckImapFolders,
    DefaultClient,
    Count
};

// The duties of every fifth tick (the first included), in the order they run; each shows
// its own box on failure and the tick goes on with the next.
enum class TickStep {
    RepairGroups,
    Alarms,
    Groups,
    Accounts,
    Identities,
    Settings,
    Filters,
    MailingLists,
    Contacts,
    Calendar,
    SavedUrls,
    JunkFilter,
    TidyGroups,
    NewGroupLists,
    Count
};

// Savers in the order the quit handler runs them; every saver runs whatever the others did.
enum class QuitStep {
    Groups,
    Accounts,
    Identities,
    Settings,
    Filters,
    MailingLists,
    Contacts,
    Calendar,
    SavedUrls,
    JunkFilter,
    TemporaryFiles,
    SpellingWords,
    ForegroundLock,
    TrayIcons,
    Count
};

class Lifecycle
{
public:
    using Step = std::function<bool()>;
    using Saver = std::function<void()>;
    // Extra duties of every tick, after the fifth-tick steps; tickNumber counts from 1.
    using TickDuty = std::function<void(int tickNumber)>;

    void setStartStep(StartStep slot, const QString &name, Step step);
    void setTickStep(TickStep slot, const QString &name, Saver saver);
    void setQuitStep(QuitStep slot, const QString &name, Saver saver);
    void addTickDuty(const QString &name, TickDuty duty);

    // Runs the filled start-up slots in order; false at the first failing step, whose
    // name failedStep() then gives.
    bool runStartUp();
    QString failedStep() const { return failed; }

    // Runs every filled quit slot in order, once per run.
    void runQuit();
    bool quitHasRun() const { return quitDone; }
    // tickCount counts completed ticks, the first tick seeing 0: the fifth-tick steps run
    // when it is a multiple of 5, then the extra duties.
    void runTick(int tickCount);

    bool hasStartStep(StartStep slot) const;
    bool hasTickStep(TickStep slot) const;
    bool hasQuitStep(QuitStep slot) const;

    // Empties every slot (tests build their own sequences).
    void clear();

private:
    struct NamedStep
    {
        QString name;
        Step step;
    };
    struct NamedSaver
    {
        QString name;
        Saver saver;
    };
    struct NamedDuty
    {
        QString name;
        TickDuty duty;
    };

    NamedStep startSteps[static_cast<int>(StartStep::Count)];
    NamedSaver tickSteps[static_cast<int>(TickStep::Count)];
    NamedSaver quitSteps[static_cast<int>(QuitStep::Count)];
    QList<NamedDuty> tickDuties;
    QString failed;
    bool quitDone = false;
};

// The one sequence of this run, which every subsystem's registration fills.
Lifecycle &lifecycle();
