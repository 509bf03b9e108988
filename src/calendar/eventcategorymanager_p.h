#pragma once

#include <QDialog>
#include <QTreeWidgetItem>

class ColourEdit;
class EventCategory;
class OrvaneListView;
class QLineEdit;
class QPushButton;

// A row of the category manager. It reads its category whenever it paints or sorts, so a
// changed name or colour shows without an update; the row goes with its category.
class EventCategoryListItem : public QTreeWidgetItem
{
public:
    explicit EventCategoryListItem(EventCategory *category);

    EventCategory *category() const { return shownCategory; }
    QVariant data(int column, int role) const override;
    // Repaints the row and sorts it into place after its category changed.
    void refresh();

private:
    EventCategory *shownCategory;
};

// "Categories": every category with a swatch of its colour; adds, edits and removes them.
// There is at most one; it deletes itself when closed, and goes with its parent.
class EventCategoryManager : public QDialog
{
    Q_OBJECT

public:
    explicit EventCategoryManager(QWidget *parent);
    ~EventCategoryManager() override;

    // The one category manager, null while none is open.
    static EventCategoryManager *instance();

    void addItem(EventCategory *category);
    EventCategoryListItem *findItem(EventCategory *category) const;

    OrvaneListView *list = nullptr;
    QPushButton *addButton = nullptr;
    QPushButton *removeButton = nullptr;
    QPushButton *propertiesButton = nullptr;

public slots:
    void slotAddCategory();
    void slotEditCategory();
    // Asks for each selected category unless "DisabledConfirmations" says not to.
    void slotRemoveCategory();
    void slotSelectionChanged();
    void slotShowMenu(QTreeWidgetItem *item, const QPoint &position);
};

// "Category Properties" of one category, or of a new one made on OK. Owned by the manager;
// OK and Cancel hide it. A category removed meanwhile is never written to: OK warns and
// closes.
class EventCategoryEditor : public QDialog
{
    Q_OBJECT

public:
    EventCategoryEditor(EventCategory *category, QWidget *parent);

    EventCategory *category() const { return editedCategory; }

    QLineEdit *nameField = nullptr;
    ColourEdit *colourField = nullptr;
    QPushButton *okButton = nullptr;

public slots:
    void accept() override;

private slots:
    void slotCategoryDestroyed(EventCategory *category);

private:
    EventCategory *editedCategory;
    bool gone = false;
};

// Makes the manager when there is none (parent: the first caller) and shows it.
void showEventCategoryManager(QWidget *parent);

// The category constructor's and destructor's notices: the choosers are filled again and
// the manager gains or loses the category's row.
void eventCategoryAdded(EventCategory *category);
void eventCategoryRemoved(EventCategory *category);
