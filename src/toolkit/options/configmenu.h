#pragma once

#include <QTreeWidget>
#include <QTreeWidgetItem>

class ConfigMenu;

// One entry of the options dialog's page list: the page's title, the page itself and its
// order number, by which the list sorts whatever the titles say.
class ConfigMenuItem : public QTreeWidgetItem
{
public:
    ConfigMenuItem(ConfigMenu *menu, const QString &title, QWidget *page, int order);

    QWidget *page() const { return pageWidget; }
    int order() const { return orderNumber; }

    // Pages sharing an order number keep the order in which they were added.
    bool operator<(const QTreeWidgetItem &other) const override;

private:
    QWidget *pageWidget;
    int orderNumber;
    int serial;
};

// The page list of the options dialog: one column, no header, single selection, sorted by
// order number.
class ConfigMenu : public QTreeWidget
{
    Q_OBJECT

public:
    explicit ConfigMenu(QWidget *parent);

    // Widens the list to its longest title.
    void fitToTitles();

protected:
    // A press below the last item would clear the selection and leave no page chosen.
    void mousePressEvent(QMouseEvent *event) override;

private:
    friend class ConfigMenuItem;
    int nextSerial = 0;
};
