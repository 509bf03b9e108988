#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <functional>

#include "store/grouptypes.h"

class QObject;

// What a main window looks like at the moment its commands are enabled: which panes it has,
// where the keyboard focus is, what the message pane holds and what the current tab shows.
struct ActionContext
{
    // Message pane.
    bool hasPane = false;
    bool paneHasMessage = false; // the raw text is not empty
    bool paneFocus = false;      // the focus widget lies inside the pane
    bool paneCanCut = false;
    bool paneCanCopy = false;
    bool paneCanPaste = false;
    bool paneStoredMessage = false;
    bool paneEditing = false;
    bool paneNavigatesMessages = false;
    bool paneNavigatesThreads = false;
    bool paneSigned = false;
    bool paneNews = false;
    bool paneHasGroup = false;
    bool paneGroupImap = false;
    bool paneGroupNewsgroup = false;

    // Group tabs: the current tab, when there is one.
    bool hasCurrentTab = false;
    bool tabShowsGroup = false;
    bool tabFocus = false;
    int tabSelected = 0;
    bool tabCanCopy = false;
    bool tabCanPaste = false;
    bool groupImap = false;
    bool groupNewsgroup = false;
    GroupType groupRawType = GroupType::None;

    // Folder tree.
    bool hasTree = false;
    bool treeFocus = false;
    int treeGroupsSelected = 0;
    int treeRowsSelected = 0; // rows of any kind: group, account or root
};

// Message commands act on the pane when it is the target, else on the current tab when the
// list is the target, else on nothing.
bool viewerIsTarget(const ActionContext &context);
bool listIsTarget(const ActionContext &context);

// The enabled states computed from one context. The first twelve are the cached action
// groups, in the order of cachedGroupMembers().
struct ActionFlags
{
    enum Cached {
        NewsOps,
        Marks,
        Respond,
        Junk,
        GroupShown,
        MessageNav,
        ThreadNav,
        Single,
        Decode,
        SelectAll,
        FolderOps,
        ViewerMessage,
        CachedCount
    };
    std::array<bool, CachedCount> cached{};

    bool cut = false;
    bool copy = false;
    bool paste = false;
    bool save = false;
    bool properties = false;
    bool rewrap = false;
    bool catchup = false;
    bool edit = false;
    bool requestBody = false;
    bool junkScore = false;
    bool repair = false;
    bool exportBatch = false;
    bool sendAccount = false;
    bool verify = false;

    bool operator==(const ActionFlags &) const = default;
};

ActionFlags computeActionFlags(const ActionContext &context);

// The keys the window's look-up receives for the submenu entries and tool buttons that are
// switched along with the actions.
inline constexpr const char *respondTemplateKey = "Respond using &Template";
inline constexpr const char *junkFilteringKey = "&Junk Mail Filtering";
inline constexpr const char *sendAccountKey = "Change Send &Account";
inline constexpr const char *columnsKey = "&Columns";
inline constexpr const char *replyButtonKey = "replyButton";
inline constexpr const char *threadingButtonKey = "threadingButton";

// The names written for one cached group.
const QStringList &cachedGroupMembers(ActionFlags::Cached group);

// A QAction or QWidget by name, or null when the window lacks it.
using ActionLookup = std::function<QObject *(const QString &name)>;

// Writes computed states to a window's actions. Each cached group is written only when its
// value differs from the one remembered, all true at first since actions start enabled.
class ActionStateWriter
{
public:
    explicit ActionStateWriter(ActionLookup lookup);

    // verifyAvailable is whether GnuPG can be run; without it VerifySig keeps its state.
    void apply(const ActionFlags &flags, bool verifyAvailable);

    bool remembered(ActionFlags::Cached group) const { return cache[group]; }

private:
    void setEnabled(const QString &name, bool on) const;

    ActionLookup lookup;
    std::array<bool, ActionFlags::CachedCount> cache;
};
