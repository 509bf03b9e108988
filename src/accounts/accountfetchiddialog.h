#pragma once

#include <QDialog>
#include <QStringList>
#include <functional>

class Account;
class AccountEdit;
class QLineEdit;

// "Request Message Fetch": the news account that is to fetch messages known only by their
// Message-IDs, or the web archive's page for each of them.
class AccountFetchIDDialog : public QDialog
{
    Q_OBJECT

public:
    AccountFetchIDDialog(const QStringList &messageIds, QWidget *parent);

    // The chosen account after "Fetch"; null for "Cancel" or the close box.
    static Account *chooseAccount(const QStringList &messageIds);

    AccountEdit *accountChooser() const { return chooser; }
    QLineEdit *idField() const { return ids; }

public slots:
    void slotGoogle();

private:
    QLineEdit *ids;
    AccountEdit *chooser;
    QStringList messageIds;
};

// Tests: answers the dialog in place of exec.
void setFetchIdRunnerForTesting(std::function<int(AccountFetchIDDialog &dialog)> runner);

// The user picks a news account that fetches these Message-IDs at its next fetch.
void requestMessageFetches(const QStringList &messageIds, QWidget *parent);
void requestMessageFetch(const QString &messageId, QWidget *parent);
