#pragma once

#include <QDialog>
#include <QList>
#include <QString>

#include "store/grouptypes.h"

class Account;
class FolderTree;
class Group;
class QLineEdit;

// What the picker is for.
enum class GroupPickerMode {
    PickGroups,   // any number of groups
    PickGroup,    // exactly one group
    CreateFolder, // a new folder's name and the one group it goes under
};

struct GroupPickerSettings
{
    GroupPickerMode mode = GroupPickerMode::PickGroups;
    // The group types the tree shows, empty for all.
    QList<GroupType> groupTypes;
    // The tree names the groups by their raw names.
    bool rawNames = false;
};

// The group chooser: a dialog around a picker folder tree. In select mode it returns one
// group or several; in create mode it asks for a folder name and the parent under which the
// new folder is to be made.
class GroupPicker : public QDialog
{
    Q_OBJECT

public:
    // The dialog is not modal by itself; the flags are those of its window.
    explicit GroupPicker(const QList<Group *> &preselection, const GroupPickerSettings &settings = {},
                         QWidget *parent = nullptr, Qt::WindowFlags flags = {});

    // The tree's selected groups.
    void selectedGroups(QList<Group *> &groups) const;
    // One group, modally; null when cancelled or when nothing was selected.
    static Group *getGroup(const QList<GroupType> &groupTypes, const QString &caption,
                           QWidget *parent = nullptr);

    FolderTree *tree() const { return list; }
    // The folder-name field; null in select mode.
    QLineEdit *folderNameEdit() const { return nameEdit; }

    void done(int result) override;

signals:
    // After OK in select mode.
    void selectionChanged(const QList<Group *> &groups);
    // After OK in create mode: the folder name, the parent (or null) and the account (or null).
    void groupSelected(const QString &name, Group *parent, Account *account);

public slots:
    void slotOKClicked();
    // Makes a "New Folder" at once under the selected row and starts its in-place rename.
    void slotCreateClicked();

private:
    void init(const QList<Group *> &preselection, const GroupPickerSettings &settings);
    void restoreGeometry();

    FolderTree *list = nullptr;
    QLineEdit *nameEdit = nullptr;
    QList<GroupType> groupTypes;
};
