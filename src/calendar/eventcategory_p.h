#pragma once

#include <QColor>
#include <QList>
#include <QString>

// A calendar category: an id the events refer to, a name and a colour. Events keep their
// category id when the category goes; an id without a category reads as none.
class EventCategory
{
public:
    // id 0 makes a new category (the next id, marked changed, shown in every chooser and in
    // the category manager); any other id is one read from the file.
    EventCategory(quint32 id, const QString &name, const QColor &colour);
    // Leaves the category store, marks the categories changed and drops it from the choosers, the
    // category manager and any editor open on it.
    ~EventCategory();

    EventCategory(const EventCategory &) = delete;
    EventCategory &operator=(const EventCategory &) = delete;

    quint32 id() const { return categoryId; }
    QString name() const { return categoryName; }
    QColor colour() const { return categoryColour; }
    // Both mark the categories changed.
    void setName(const QString &name);
    void setColour(const QColor &colour);

private:
    quint32 categoryId;
    QString categoryName;
    QColor categoryColour;
};

// Every category in insertion order, the highest category id issued or read and whether
// the categories differ from the "EventCategories" file.
class EventCategoryStore
{
public:
    QList<EventCategory *> &categories() { return list; }
    const QList<EventCategory *> &categories() const { return list; }
    quint32 lastId() const { return lastGivenId; }
    void setLastId(quint32 id) { lastGivenId = id; }
    bool isDirty() const { return dirty; }
    void setDirty(bool on) { dirty = on; }

private:
    QList<EventCategory *> list;
    quint32 lastGivenId = 0;
    bool dirty = false;
};

// The program's one set of categories.
EventCategoryStore &eventCategoryStore();

// The first category with that id, or with exactly that name (case-sensitive); null when none.
EventCategory *eventCategory(int id);
EventCategory *eventCategory(const QString &name);
// Destroys every category (the loader's fresh start).
void deleteAllCategories();
