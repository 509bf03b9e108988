/*
 * Keeps the program's categories in one store that each category joins in its constructor and
 * leaves in its destructor, so creating or deleting the object is the whole operation. Making a
 * new category and destroying one also send notices to open windows.
 */
#include "calendar/eventcategory_p.h"

#include "calendar/calendarnotifier_p.h"
#include "calendar/eventcategorymanager_p.h"

EventCategoryStore &eventCategoryStore()
{
    static EventCategoryStore store;
    return store;
}

EventCategory::EventCategory(quint32 id, const QString &name, const QColor &colour)
    : categoryId(id), categoryName(name), categoryColour(colour)
{
    const bool made = categoryId == 0;
    if (made)
        categoryId = eventCategoryStore().lastId() + 1;
    // Ids read from the file push the counter up but not down: after 9, reading 5 leaves 9, and
    // the next new category gets 10.
    eventCategoryStore().setLastId(qMax(eventCategoryStore().lastId(), categoryId));
    eventCategoryStore().categories().append(this);
    if (made) {
        eventCategoryStore().setDirty(true);
        eventCategoryAdded(this);
    }
}

EventCategory::~EventCategory()
{
    eventCategoryStore().categories().removeOne(this);
    eventCategoryStore().setDirty(true);
    emit calendarNotifier().categoryDestroyed(this);
    eventCategoryRemoved(this);
}

void EventCategory::setName(const QString &name)
{
    categoryName = name;
    eventCategoryStore().setDirty(true);
}

void EventCategory::setColour(const QColor &colour)
{
    categoryColour = colour;
    eventCategoryStore().setDirty(true);
}

EventCategory *eventCategory(int id)
{
    for (EventCategory *category : std::as_const(eventCategoryStore().categories())) {
        if (category->id() == quint32(id))
            return category;
    }
    return nullptr;
}

EventCategory *eventCategory(const QString &name)
{
    for (EventCategory *category : std::as_const(eventCategoryStore().categories())) {
        if (category->name() == name)
            return category;
    }
    return nullptr;
}

void deleteAllCategories()
{
    // The store's list is emptied first, because each destructor removes its category from that
    // list and would change it under the loop.
    const QList<EventCategory *> categories = std::exchange(eventCategoryStore().categories(), {});
    for (EventCategory *category : categories)
        delete category;
}
