#pragma once

#include "accounts/fetchererror.h"

#include <QDialog>
#include <QPointer>
#include <QTreeWidgetItem>

class QTreeWidget;

// One row of "Transfer Errors"; it reads its account's name live and goes with its account.
class FetcherErrorListItem : public QObject, public QTreeWidgetItem
{
    Q_OBJECT

public:
    FetcherErrorListItem(QTreeWidget *view, const FetcherError &error);

    QVariant data(int column, int role) const override;
    bool operator<(const QTreeWidgetItem &other) const override;
    const FetcherError &error() const { return entry; }

public slots:
    void slotAccountUpdated();
    void slotAccountDeleted();

private:
    FetcherError entry;
};

// "Transfer Errors": every recorded transfer error with its time; copy, clear, or open the
// account's editor by double-click.
class FetcherErrorList : public QDialog
{
    Q_OBJECT

public:
    // Makes the window when needed (a child of the status window), then shows it.
    static void open(QWidget *parent);
    static FetcherErrorList *instance();
    ~FetcherErrorList() override;

    void addError(const FetcherError &error);
    QTreeWidget *view() const { return list; }
    // The clipboard text of "&Copy All".
    static QString copyText();

public slots:
    void slotCopy();
    void slotClear();
    void slotDoubleClicked(QTreeWidgetItem *item);

private:
    explicit FetcherErrorList(QWidget *parent);
    QTreeWidget *list;
};
