#pragma once

#include <QDialog>

class OrvaneListView;
class QPushButton;

// The templates window: the templates of the "Templates" directory with Add (a compose
// window on a new template), Edit (one on the selected template) and Remove.
class TemplateManager : public QDialog
{
    Q_OBJECT

public:
    explicit TemplateManager(QWidget *parent);
    ~TemplateManager() override;

    // The one open templates window, null while none is open.
    static TemplateManager *openWindow();

    void refreshList();
    void addTemplateItem(const QString &name);

    OrvaneListView *listView() const { return list; }
    QPushButton *editButton() const { return edit; }
    QPushButton *removeButton() const { return remove; }

public slots:
    void slotAddTemplate();
    void slotEditTemplate();
    void slotRemoveTemplate();
    void slotSelectionChanged();

private:
    void removeTemplate(const QString &name);

    OrvaneListView *list = nullptr;
    QPushButton *edit = nullptr;
    QPushButton *remove = nullptr;
};

// Makes the templates window with that parent on first use and shows it.
void showTemplateManager(QWidget *parent);
// Refills the open templates window's list from the directory.
void refreshTemplateManager();
