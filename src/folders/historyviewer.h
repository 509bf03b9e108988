#pragma once

#include <QDialog>
#include <QList>
#include <QPointer>

class Group;
class MainWindow;
class MessageList;

// The messages last shown in a message viewer, at most 100 and each once, oldest first, and
// the "Viewed Message History" dialog that lists them.
class HistoryViewer : public QDialog
{
    Q_OBJECT

public:
    // One shown message. The group is guarded: an entry whose group is gone is dropped.
    struct Entry
    {
        QPointer<Group> group;
        int groupId = 0;
        int number = 0;
    };

    static constexpr int capacity = 100;

    static void addMessage(Group *group, int number);
    static void showHistory(MainWindow *window);
    // The history with the entries of deleted groups dropped.
    static QList<Entry> entries();
    static HistoryViewer *current();

    explicit HistoryViewer(QWidget *parent);
    ~HistoryViewer() override;

    MessageList *list() const { return viewer; }

public slots:
    void slotClear();

private:
    void addToList(const Entry &entry);

    MessageList *viewer = nullptr;
};
