#pragma once

#include "filterwindows/applytabdialog_p.h"

#include "toolkit/orvanelistviewitem.h"

#include <QHash>

class KnownSender;
class OrvaneListView;
class QCheckBox;
class QLabel;
class QPushButton;
class QSpinBox;

// A row of the junk window's address lists: a folder of senders or one entry.
class JunkManagerListItem : public OrvaneListViewItem
{
public:
    // A folder row: 1 "Manually entered senders", 2 "Automatically added senders".
    JunkManagerListItem(OrvaneListView *view, const QString &text, int order);
    JunkManagerListItem(OrvaneListView *view, KnownSender *entry);
    JunkManagerListItem(QTreeWidgetItem *folder, KnownSender *entry);

    KnownSender *entry() const { return sender; }
    bool isFolder() const { return !sender; }
    // The entry's address changed: the row shows it and takes its place again.
    void refresh() { emitDataChanged(); }
    QVariant data(int column, int role) const override;
    bool operator<(const QTreeWidgetItem &other) const override;

private:
    KnownSender *sender = nullptr;
    int folderOrder = 0;
};

// A row of the token list: a token with its good and junk counts, or the one placeholder row.
class JunkStatsListItem : public QTreeWidgetItem
{
public:
    // rank: the token's place in the locale's order, which also stands for the rows' order
    // in memory when counts are equal.
    JunkStatsListItem(const QString &token, int good, int junk, int rank);
    explicit JunkStatsListItem(const QString &placeholder);

    QString token() const { return text; }
    int good() const { return goodCount; }
    int junk() const { return junkCount; }
    QVariant data(int column, int role) const override;
    bool operator<(const QTreeWidgetItem &other) const override;

private:
    QString text;
    int goodCount = -1;
    int junkCount = -1;
    int rank = 0;
};

// "Junk Mail Filtering": which junk tests run and their thresholds, the user's own
// addresses, the senders always let through, and the classifier's statistics and tokens.
// Settings change on "OK"; address changes and clearing act at once.
class JunkManager : public ApplyTabDialog
{
    Q_OBJECT

public:
    static void open(QWidget *parent);
    static JunkManager *instance();
    // The known-sender store reports each entry made and destroyed here.
    static void senderAdded(KnownSender *entry);
    static void senderRemoved(KnownSender *entry);

    ~JunkManager() override;

    enum Page { GeneralPage, BasicPage, AdaptivePage, SendersPage, StatisticsPage };
    enum Option { Basic, Adaptive, AddressBook, SpecifiedAddresses, MarkAsRead, AutomaticSenders };
    enum Statistic { JunkReceived, GoodReceived, FalsePositives, FalseNegatives, ByAdaptive,
                     ByBasic, ByUser, TokenCount, StatisticCount };

    OrvaneListView *sendersList() const { return senders; }
    OrvaneListView *ownAddressesList() const { return ownList; }
    OrvaneListView *tokenList() const { return tokens; }
    JunkManagerListItem *manualFolder() const { return manualRow; }
    JunkManagerListItem *automaticFolder() const { return automaticRow; }
    QCheckBox *optionBox(int option) const { return options[option]; }
    QSpinBox *thresholdSpin() const { return threshold; }
    QSpinBox *learningSpin() const { return learning; }
    QSpinBox *databaseSpin() const { return database; }
    QLabel *statisticLabel(int statistic) const { return values[statistic]; }
    QPushButton *senderEditButton() const { return senderEdit; }
    QPushButton *senderRemoveButton() const { return senderRemove; }
    QPushButton *ownEditButton() const { return ownEdit; }
    QPushButton *ownRemoveButton() const { return ownRemove; }
    QPushButton *refreshButton() const { return refresh; }
    QPushButton *clearButton() const { return clear; }
    QWidget *page(int index) const { return pages[index]; }
    bool statisticsShown() const { return statisticsFilled; }

public slots:
    void slotAddSender();
    void slotEditSender();
    void slotEditSender(QTreeWidgetItem *row);
    void slotRemoveSender();
    void slotRemoveSender(OrvaneListView *list);
    void slotAddRecipient();
    void slotEditRecipient();
    void slotRemoveRecipient();
    void slotSenderSelectionChanged();
    void slotRecipientSelectionChanged();
    void slotApplyButtonPressed();
    void slotChangeBasic();
    void slotChangeAdaptive();
    void slotChangeSenders();
    void slotClear();
    void slotRefresh(bool list);
    void slotRefresh() { slotRefresh(true); }
    void slotCurrentChanged(QWidget *shown);

private:
    explicit JunkManager(QWidget *parent);
    QWidget *buildGeneralPage();
    QWidget *buildBasicPage();
    QWidget *buildAdaptivePage();
    QWidget *buildSendersPage();
    QWidget *buildStatisticsPage();
    void addRow(KnownSender *entry);
    void forgetRow(KnownSender *entry);
    void editFirstSelected(OrvaneListView *list);
    QList<KnownSender *> selectedEntries(OrvaneListView *list) const;
    void updateButtons(OrvaneListView *list, QPushButton *edit, QPushButton *remove);

    OrvaneListView *senders = nullptr;
    OrvaneListView *ownList = nullptr;
    JunkManagerListItem *manualRow = nullptr;
    JunkManagerListItem *automaticRow = nullptr;
    QCheckBox *options[6] = {};
    QSpinBox *threshold = nullptr;
    QSpinBox *learning = nullptr;
    QSpinBox *database = nullptr;
    QWidget *pages[5] = {};
    QPushButton *senderEdit = nullptr;
    QPushButton *senderRemove = nullptr;
    QPushButton *ownEdit = nullptr;
    QPushButton *ownRemove = nullptr;
    OrvaneListView *tokens = nullptr;
    QLabel *values[StatisticCount] = {};
    QPushButton *refresh = nullptr;
    QPushButton *clear = nullptr;
    bool statisticsFilled = false;
    // Every entry's row, whichever list it stands in.
    QHash<KnownSender *, JunkManagerListItem *> rows;
};
