#pragma once

#include <QDialog>
#include <QList>
#include <QMap>
#include <QPair>
#include <QPointer>
#include <QTreeWidgetItem>

class QComboBox;
class QPushButton;
class QTreeWidget;
class hQAction;

// A row of the toolbar dialog's lists: an action with its code, or a separator (no action,
// code 0). In the list of selected actions the order number fixes the position; in the list
// of available actions it is 0 and the rows sort by text.
class hQToolBarActionListItem : public QTreeWidgetItem
{
public:
    hQToolBarActionListItem(QTreeWidget *list, int order, hQAction *action, char code);

    int order() const { return orderNumber; }
    void setOrder(int order) { orderNumber = order; }
    hQAction *action() const { return entryAction; }
    char code() const { return entryCode; }
    bool isSeparator() const { return entryCode == 0; }

    bool operator<(const QTreeWidgetItem &other) const override;

private:
    int orderNumber;
    QPointer<hQAction> entryAction;
    char entryCode;
};

// "Customize Toolbars": edits copies of the layout texts of all toolbars of one window and
// hands the whole map back on OK. Modeless; deletes itself when closed.
class hQToolBarDialog : public QDialog
{
    Q_OBJECT

public:
    hQToolBarDialog(const QMap<QString, QString> &layouts, const QString &currentToolbar,
                    const QList<QPair<hQAction *, char>> &actions, QWidget *parent);

    QTreeWidget *availableList() const { return available; }
    QTreeWidget *selectedList() const { return selected; }
    QComboBox *toolbarBox() const { return toolbars; }
    QPushButton *moveUpButton() const { return upButton; }
    QPushButton *moveDownButton() const { return downButton; }
    QPushButton *addButton() const { return addActionButton; }
    QPushButton *removeButton() const { return removeActionButton; }
    // The layout text the selected list stands for now.
    QString selectedLayoutText() const;

signals:
    void toolBarsChanged(const QMap<QString, QString> &layouts);

public slots:
    void accept() override;
    void slotSelectToolbar(const QString &title);
    void slotMoveUp();
    void slotMoveDown();
    void slotAdd();
    void slotAddSeparator();
    void slotRemove();
    void slotSelectionChanged();

private:
    hQToolBarActionListItem *selectedEntry() const;
    void appendEntry(hQAction *action, char code);
    void sortSelected();
    void moveSelected(int step);

    QTreeWidget *available = nullptr;
    QTreeWidget *selected = nullptr;
    QComboBox *toolbars = nullptr;
    QMap<QString, QString> layoutMap;
    QList<QPair<hQAction *, char>> customActions;
    QPushButton *upButton = nullptr;
    QPushButton *downButton = nullptr;
    QPushButton *addActionButton = nullptr;
    QPushButton *removeActionButton = nullptr;
    int orderCounter = 0;
    QString editedTitle;
};
