#pragma once

#include <QDialog>
#include <QObject>
#include <QPointer>

class Account;
class Fetcher;
class FetcherControl;
class QGridLayout;
class QLabel;
class QPushButton;
class QWidget;

// One row of the transfer status window: a client's, or an account's "Errors" row.
class FetcherStatus : public QObject
{
    Q_OBJECT

public:
    FetcherStatus(FetcherControl *control, Fetcher *fetcher, Account *account,
                  const QString &text);
    ~FetcherStatus() override;

    void setStatusText(const QString &text);
    QString statusText() const;
    QPushButton *stopButton() const { return stop; }
    Fetcher *fetcher() const { return client; }
    Account *account() const { return owner.data(); }

public slots:
    void slotStop();

private:
    QPointer<FetcherControl> control;
    Fetcher *client;
    QPointer<Account> owner;
    QWidget *accountCell;
    QLabel *typeLabel;
    QLabel *statusLabel;
    QPushButton *stop;
};

// "Transfer Status": one row per live client and per account with errors. It opens itself
// for new rows with "OpenStatusOnFetch" and hides when the last row goes, unless the user
// opened it.
class FetcherControl : public QDialog
{
    Q_OBJECT

public:
    static void createInstance(QWidget *parent);
    static FetcherControl *instance();
    static void showWindow(bool show, bool automatic);
    // Tests: deletes the instance.
    static void destroyInstance();

    FetcherStatus *addStatus(Fetcher *fetcher);
    FetcherStatus *addStatus(Account *account, const QString &text);

    bool isMeantVisible() const { return visibleFlag; }
    bool wasOpenedAutomatically() const { return openedAutomatically; }
    int rows() const { return rowCount; }

public slots:
    void accept() override;
    void reject() override;
    void slotShowErrors();

private:
    explicit FetcherControl(QWidget *parent);
    friend class FetcherStatus;
    void rowAdded(QList<QWidget *> widgets);
    void rowRemoved();

    QGridLayout *grid;
    bool visibleFlag = false;
    bool openedAutomatically = false;
    int rowCount = 0;
    int nextGridRow = 2;
};
