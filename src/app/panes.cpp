/*
 * Supplies the plain version of the three panes and decides which version a window gets. Each
 * create function calls the registered factory if there is one and otherwise makes the plain
 * frame, whose queries answer null, zero or false. A factory therefore has to be registered before
 * the pane is created; panes that already exist are not exchanged.
 */
#include "app/panes.h"

#include "store/overview.h"

#include <QApplication>

namespace {

// The function-local static is built on first use, so a factory can be registered even during
// static initialisation in another source file. It starts empty, which means no factory. The two
// functions below work the same way.
GroupListFactory &groupListFactory()
{
    static GroupListFactory factory;
    return factory;
}

GroupViewerFactory &groupViewerFactory()
{
    static GroupViewerFactory factory;
    return factory;
}

MsgViewerFactory &msgViewerFactory()
{
    static MsgViewerFactory factory;
    return factory;
}

bool focusWithin(const QWidget *pane)
{
    const QWidget *focus = QApplication::focusWidget();
    // isAncestorOf does not count the widget itself, hence the separate comparison. The focus
    // widget is null when no widget of this application has the focus, and the answer is then
    // false.
    return focus && (focus == pane || pane->isAncestorOf(focus));
}

void makeSunken(QFrame *frame)
{
    frame->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    // StrongFocus takes the focus by Tab and by click, so even an empty pane can be the one
    // hasFocusInside reports.
    frame->setFocusPolicy(Qt::StrongFocus);
}

} // namespace

GroupList::GroupList(QWidget *parent, MainWindow *owner) : QFrame(parent), window(owner)
{
    setObjectName(QStringLiteral("GroupList"));
    makeSunken(this);
}

int GroupList::selectedCount(bool, bool, bool) const { return 0; }
Group *GroupList::selectedGroup(bool) const { return nullptr; }
void GroupList::selectedGroups(QList<Group *> &) const {}
// Only the pointer is kept; the tree does not own the list. Until the first call currentList gives
// null.
void GroupList::setCurrentList(GroupViewer *list) { fedList = list; }
GroupViewer *GroupList::currentList() const { return fedList; }
void GroupList::saveColumnWidths() {}
bool GroupList::hasFocusInside() const { return focusWithin(this); }

// The two unnamed flags, searchResults and history, are not stored: a subclass that needs them
// must keep them itself.
GroupViewer::GroupViewer(QWidget *parent, bool, bool inTabFlag, MainWindow *owner,
                         bool newMailListFlag, bool)
    : QFrame(parent), window(owner), inTab(inTabFlag), newMailList(newMailListFlag)
{
    setObjectName(QStringLiteral("GroupViewer"));
    makeSunken(this);
}

Group *GroupViewer::group() const { return nullptr; }
bool GroupViewer::setGroup(Group *, ListDisplayMode, bool) { return false; }
int GroupViewer::selectedCount() const { return 0; }
void GroupViewer::updateStatus(Group *) {}
// A standalone summary is gone after this call, so the caller must not touch it again. Null is
// accepted, and a summary that is not standalone is left alone.
void GroupViewer::addMessage(Overview *summary)
{
    // Handed over, a standalone summary is the list's to free; this list shows none.
    if (summary && summary->standalone)
        delete summary;
}
void GroupViewer::clear() {}
bool GroupViewer::hasFocusInside() const { return focusWithin(this); }
bool GroupViewer::canCopy() const { return false; }
bool GroupViewer::canPaste() const { return false; }

MsgViewer::MsgViewer(QWidget *parent, bool embeddedFlag, MainWindow *owner)
    : QFrame(parent), window(owner), embedded(embeddedFlag)
{
    setObjectName(QStringLiteral("MsgViewer"));
    makeSunken(this);
}

bool MsgViewer::hasMessage() const { return false; }
Group *MsgViewer::group() const { return nullptr; }
int MsgViewer::messageNumber() const { return 0; }
// False for every request: the arguments are ignored and the viewer stays without a message.
bool MsgViewer::openMessage(Group *, int, bool, GroupViewer *, bool, bool, bool) { return false; }
void MsgViewer::showMessage(const Message &) {}
bool MsgViewer::hasFocusInside() const { return focusWithin(this); }
bool MsgViewer::canCut() const { return false; }
bool MsgViewer::canCopy() const { return false; }
bool MsgViewer::canPaste() const { return false; }
bool MsgViewer::hasStoredMessage() const { return false; }
bool MsgViewer::isEditing() const { return false; }
bool MsgViewer::canNavigateMessages() const { return false; }
bool MsgViewer::canNavigateThreads() const { return false; }
bool MsgViewer::messageIsNews() const { return false; }
bool MsgViewer::messageIsSigned() const { return false; }

// Registering replaces the earlier factory, so the last call wins.
void setGroupListFactory(GroupListFactory factory) { groupListFactory() = std::move(factory); }
void setGroupViewerFactory(GroupViewerFactory factory) { groupViewerFactory() = std::move(factory); }
void setMsgViewerFactory(MsgViewerFactory factory) { msgViewerFactory() = std::move(factory); }

GroupList *createGroupList(QWidget *parent, MainWindow *owner)
{
    // The test is needed because calling an empty std::function throws. A registered factory's
    // result is returned as it is, so a null from it does not fall back to the plain frame.
    if (const auto &factory = groupListFactory())
        return factory(parent, owner);
    return new GroupList(parent, owner);
}

GroupViewer *createGroupViewer(QWidget *parent, bool searchResults, bool inTab,
                               MainWindow *window, bool newMailList, bool history)
{
    // All six arguments go on in the order of the factory type; four are bool, so the compiler
    // would not notice two of them swapped.
    if (const auto &factory = groupViewerFactory())
        return factory(parent, searchResults, inTab, window, newMailList, history);
    return new GroupViewer(parent, searchResults, inTab, window, newMailList, history);
}

MsgViewer *createMsgViewer(QWidget *parent, bool embedded, MainWindow *owner)
{
    if (const auto &factory = msgViewerFactory())
        return factory(parent, embedded, owner);
    return new MsgViewer(parent, embedded, owner);
}

// True as long as a non-empty function is registered; setting an empty one turns it false again.
bool hasGroupListFactory() { return bool(groupListFactory()); }
bool hasGroupViewerFactory() { return bool(groupViewerFactory()); }
bool hasMsgViewerFactory() { return bool(msgViewerFactory()); }
