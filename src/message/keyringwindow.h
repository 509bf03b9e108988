#pragma once

#include "message/pgp.h"
#include "toolkit/orvanelistviewitem.h"

#include <QDialog>

class OrvaneListView;
class QPushButton;

// A key of the key ring: its first user ID in the one column, and the ids gpg knows it by.
class PGPListViewItem : public OrvaneListViewItem
{
public:
    PGPListViewItem(QTreeWidget *view, const PGPKey &key);

    QString userId() const { return key.userId; }
    QString keyId() const { return key.keyId; }
    // What removal and export hand to gpg: a user ID can be shared by several keys.
    QString fingerprint() const { return key.fingerprint; }

private:
    PGPKey key;
};

// The "Keyring" window: the public keys of the user's GnuPG key ring, imported from,
// exported to and removed through the PGP driver. One per run, kept when closed.
class PGPManager : public QDialog
{
    Q_OBJECT

public:
    explicit PGPManager(QWidget *parent);
    ~PGPManager() override;

    OrvaneListView *keyList() const { return list; }
    void fillKeyList();

public slots:
    void slotImportKey();
    void slotExportKey();
    void slotRemoveKey();
    void slotEditKey();

private:
    PGP *driver() const;

    OrvaneListView *list;
    QPushButton *importButton;
    QPushButton *exportButton;
    QPushButton *removeButton;
    QString importDirectory;
    QString exportDirectory;
};

// Shows the key-ring window, making it on first use.
void showPGPManager(QWidget *parent);
// The window once made, or null.
PGPManager *pgpManager();
