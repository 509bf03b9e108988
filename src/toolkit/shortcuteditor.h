#pragma once

#include <QDialog>
#include <QKeySequence>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QTreeWidgetItem>

class QAction;
class QCheckBox;
class QMenuBar;
class QTreeWidget;
class hQLineEdit;
class hQShortcutLineEdit;

// A row of the shortcut editor: a command and its key, or a menu heading (no action).
class hQShortcutListItem : public QTreeWidgetItem
{
public:
    hQShortcutListItem(QTreeWidget *list, QTreeWidgetItem *after, QAction *action);
    hQShortcutListItem(QTreeWidgetItem *parent, QTreeWidgetItem *after, QAction *action);

    QAction *action() const { return command; }

private:
    QPointer<QAction> command;
};

// The menu text as the editor lists it: up to the first TAB, without "&" and ".".
QString cleanedMenuText(const QString &text);

// The "Keyboard Shortcuts" editor of a window's menu commands. Modeless; deletes itself when
// closed. Nothing reaches the window before OK, which emits every listed command's key.
class hQShortcutDialog : public QDialog
{
    Q_OBJECT

public:
    hQShortcutDialog(QMenuBar *menuBar, QWidget *parent);

    QTreeWidget *commandList() const { return list; }
    hQShortcutLineEdit *keyField() const { return keyEdit; }
    hQLineEdit *nameField() const { return nameEdit; }
    QCheckBox *groupingBox() const { return grouping; }

signals:
    // The list exists only while the signal is delivered.
    void shortcutsChanged(const QList<QPair<QString, QKeySequence>> *shortcuts);

public slots:
    void accept() override;

private slots:
    void slotSelectionChanged();
    void slotShortcutChanged(const QString &text);
    void slotGroupingToggled(bool grouped);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QTreeWidgetItem *selectedRow() const;
    bool takesKeys() const;
    void fillFromMenu(QTreeWidgetItem *parentRow, const QList<QAction *> &actions);
    void removeKeyFromAllRows(const QString &text);
    void giveSelectedRowKey(const QString &text);

    QTreeWidget *list = nullptr;
    hQLineEdit *nameEdit = nullptr;
    hQShortcutLineEdit *keyEdit = nullptr;
    QCheckBox *grouping = nullptr;
    QPointer<QMenuBar> menuBar;
};
