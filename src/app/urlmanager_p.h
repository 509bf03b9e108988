#pragma once

#include "app/savedurls_p.h"
#include "toolkit/orvanelistviewitem.h"

#include <QDialog>

class OrvaneListView;
class QPushButton;
class QTreeWidgetItem;

// A row of the URL manager: the description (the URL when there is none) and the URL.
class URLManagerListItem : public OrvaneListViewItem
{
public:
    URLManagerListItem(QTreeWidget *view, URL *entry);
    URL *entry() const { return url; }
    void refresh();

private:
    URL *url;
};

// The "URLs" window over the saved URLs: one per run, modeless, deleted when closed. It
// follows the list while open, so an entry deferred meanwhile shows up at once.
class URLManager : public QDialog, public URLListObserver
{
    Q_OBJECT

public:
    explicit URLManager(QWidget *parent);
    ~URLManager() override;

    OrvaneListView *listView() const { return list; }
    QPushButton *addButton() const { return add; }
    QPushButton *editButton() const { return edit; }
    QPushButton *removeButton() const { return remove; }
    QPushButton *launchButton() const { return launch; }

    void urlAdded(URL *entry) override;
    void urlRemoved(URL *entry) override;
    void urlChanged(URL *entry) override;

public slots:
    void slotAddURL();
    void slotEditURL(QTreeWidgetItem *row);
    void slotEditURL();
    void slotRemoveURL();
    void slotLaunchURL();
    void slotSelectionChanged();

private:
    URLManagerListItem *rowOf(URL *entry) const;
    QList<URLManagerListItem *> selectedRows() const;

    OrvaneListView *list;
    QPushButton *add;
    QPushButton *edit;
    QPushButton *remove;
    QPushButton *launch;
};

// Shows the manager, making it on first use.
void showURLManager(QWidget *parent);
// The open manager, or null.
URLManager *urlManager();
