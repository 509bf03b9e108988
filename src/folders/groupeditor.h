#pragma once

#include <QDialog>
#include <QList>
#include <QPointer>

class ColumnList;
class Group;
class GroupEdit;
class IdentityEdit;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QWidget;
class SampleEdit;

// The folder-properties window: how one group or several are listed and shown, their send
// defaults, tidying and disk usage, and fetch and arrival options. With several groups the
// flag boxes start in the "no change" state and a box left there changes nothing.
class GroupEditor : public QDialog
{
    Q_OBJECT

public:
    GroupEditor(Group *group, QWidget *parent = nullptr);
    GroupEditor(const QList<Group *> &groups, QWidget *parent = nullptr);

    static GroupEditor *showProperties(Group *group, QWidget *parent);
    // The properties of the groups: one window for two or more; a mailing list's folder
    // alone is edited as its list.
    static void editProperties(const QList<Group *> &groups, QWidget *parent);
    static GroupEditor *showDisplayPage(Group *group, QWidget *parent);

    // The edited groups still alive.
    QList<Group *> editedGroups() const;
    QTabWidget *pages() const { return tabs; }

    // The disk-usage figures as shown, in the order of their labels.
    QStringList diskUsageTexts() const;

public slots:
    void slotRepair();
    void slotCompact();
    void slotTidy();
    void slotOpenGroupDir();
    void slotApplyButtonPressed();
    void slotUpdateTidyGroup();
    void slotIdentityChanged();
    void slotSigChanged();
    void slotResetNewsStatusToggled();
    void slotDoTidyClicked();

private:
    friend class TestGroupEditor;

    void build();
    QWidget *buildDisplayPage();
    QWidget *buildSendPage();
    QWidget *buildTidyPage();
    QWidget *buildOtherPage();
    QWidget *buildDiskUsage(QWidget *page);
    QCheckBox *flagBox(const QString &text, bool checked, QWidget *parent);
    void applyToGroup(Group *group);
    void fillSignatures();
    void slotEditedGroupDeleted(Group *group);

    QList<QPointer<Group>> groups;
    bool several = false;
    QTabWidget *tabs = nullptr;

    // Display
    QCheckBox *showBoth = nullptr;
    QCheckBox *hideDeleted = nullptr;
    QComboBox *grouping = nullptr;
    ColumnList *columns = nullptr;
    // Send
    QCheckBox *sign = nullptr;
    QCheckBox *archive = nullptr;
    IdentityEdit *identity = nullptr;
    QRadioButton *defaultSignature = nullptr;
    QRadioButton *noSignature = nullptr;
    QRadioButton *randomSignature = nullptr;
    QRadioButton *followingSignature = nullptr;
    QComboBox *signatures = nullptr;
    QCheckBox *tagline = nullptr;
    // Tidy
    QWidget *tidyPage = nullptr;
    QCheckBox *allowTidy = nullptr;
    QSpinBox *tidyDays = nullptr;
    QCheckBox *tidyOnlyRead = nullptr;
    QCheckBox *tidyFilters = nullptr;
    QRadioButton *tidyDelete = nullptr;
    QRadioButton *tidyMove = nullptr;
    GroupEdit *tidyTarget = nullptr;
    QList<QLabel *> usageValues;
    // Other
    QCheckBox *listIfAllRead = nullptr;
    QCheckBox *hideIfEmpty = nullptr;
    QCheckBox *countChildren = nullptr;
    QCheckBox *mailbox = nullptr;
    QCheckBox *headersOnly = nullptr;
    QCheckBox *stopFetching = nullptr;
    QCheckBox *resetNews = nullptr;
    QWidget *articlesRow = nullptr;
    QSpinBox *articles = nullptr;
    QCheckBox *notify = nullptr;
    SampleEdit *sound = nullptr;
};
