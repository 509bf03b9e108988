#pragma once

// Shared by the filter, list, junk and search window tests: a loaded store in a temporary
// configuration directory with a fixed clock, the program's own registration of the folder
// windows, the filters and these windows, scripted answers for every question, and at the
// end of each test every window closed and every filter, list and sender gone.
#include "../message/messageportfakes.h"
#include "../filters/filterportfakes.h"
#include "../folders/folderportfakes.h"
#include "../store/maintenancefixture.h"
#include "scriptedprompts.h"

#include "compose/identityhooks.h"
#include "filterwindows/filterwindowsregistration.h"
#include "filters/filter.h"
#include "filters/filterevents.h"
#include "filters/filtersregistration.h"
#include "filters/junkfilter.h"
#include "filters/knownsenders.h"
#include "filters/mailinglist.h"
#include "folders/folderregistration.h"
#include "message/messagefileports.h"
#include "message/messageports.h"
#include "store/storemessagefiling.h"
#include "store/storeports.h"
#include "toolkit/orvanelistview.h"

#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QTreeWidget>

#include <memory>
#include <optional>

namespace windowfixture {

class WindowTest : public maintenancefixture::LoadedStoreTest
{
protected:
    void startWindowProcess()
    {
        startProcess();
        // How a message reads its stored copy, as start-up installs it.
        messageFiling().install(storeForMessageFiles());
    }

    void startWindowTest()
    {
        startTest();
        // The identities' own names over fakes that answer nothing else.
        filterPorts.emplace();
        identities.emplace(identityDirectory(), identityDirectoryForFilters());
        // The folder windows reach these windows and the filters' answers as in the program;
        // the other subsystems above them answer nothing.
        folderPorts.emplace();
        folderCommands.emplace(filterCommands(), filterWindowsForFolders());
        groupAnswers.emplace(groupFilters(), filtersForFolders());
            registerFolders();
        listRows().install(messageListsForStore());
        messageFiltering().install(filtersForStore());
        mailingListFolders().install(mailingListsForStore());
        junkLearning().install(junkFilterForStore());
        installMessagePortFakes();
        listMembership().install(mailingListsForMessages());
        registerFilterWindows();
        prompts = std::make_unique<ScriptedPrompts>();
    }

    void endWindowTest()
    {
        // Windows first: they hear of the models' ends while they live.
        // A window deletes its child windows with it, so each is held weakly.
        QList<QPointer<QWidget>> windows;
        for (QWidget *window : QApplication::topLevelWidgets())
            windows << window;
        for (const QPointer<QWidget> &window : std::as_const(windows))
            delete window.data();
        deleteAllMailingLists();
        deleteAllFilters();
        deleteAllKnownSenders();
        resetJunkData();
        // Every test registers the windows again; the last one's listeners go.
        QObject::disconnect(&filterEvents(), nullptr, nullptr, nullptr);
        groupAnswers.reset();
        folderCommands.reset();
        folderPorts.reset();
        identities.reset();
        filterPorts.reset();
        prompts.reset();
        endTest();
    }

    QStringList reports() const { return prompts->messages(); }

    std::unique_ptr<ScriptedPrompts> prompts;
    std::optional<FakeFilterPorts> filterPorts;
    std::optional<InstalledPort<IdentityDirectory>> identities;
    std::optional<FakeFolderPorts> folderPorts;
    std::optional<InstalledPort<FilterCommands>> folderCommands;
    std::optional<InstalledPort<GroupFilters>> groupAnswers;
};

// The texts of a list's top-level rows, column 0.
inline QStringList rowTexts(QTreeWidget *view, int column = 0)
{
    QStringList texts;
    for (int i = 0; i < view->topLevelItemCount(); ++i)
        texts << view->topLevelItem(i)->text(column);
    return texts;
}

// Selects exactly the rows given by position.
inline void selectRows(QTreeWidget *view, const QList<int> &rows)
{
    view->clearSelection();
    for (int row : rows)
        view->topLevelItem(row)->setSelected(true);
}

// The one open top-level window of that class, or null.
template <typename Window>
Window *openWindow()
{
    Window *found = nullptr;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *window = qobject_cast<Window *>(widget); window && window->isVisible())
            found = window;
    }
    return found;
}

template <typename Window>
QList<Window *> openWindows()
{
    QList<Window *> found;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *window = qobject_cast<Window *>(widget); window && window->isVisible())
            found << window;
    }
    return found;
}

} // namespace windowfixture
