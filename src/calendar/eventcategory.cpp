#include "calendar/eventcategory_p.h"

#include "calendar/calendarnotifier_p.h"
#include "calendar/eventcategorymanager_p.h"

QList<EventCategory *> allCategories;
quint32 lastCategoryId = 0;
bool categoriesChanged = false;

EventCategory::EventCategory(quint32 id, const QString &name, const QColor &colour)
    : categoryId(id), categoryName(name), categoryColour(colour)
{
    const bool made = categoryId == 0;
    if (made)
        categoryId = lastCategoryId + 1;
    lastCategoryId = qMax(lastCategoryId, categoryId);
    allCategories.append(this);
    if (made) {
        categoriesChanged = true;
        eventCategoryAdded(this);
    }
}

EventCategory::~EventCategory()
{
    allCategories.removeOne(this);
    categoriesChanged = true;
    emit calendarNotifier().categoryDestroyed(this);
    eventCategoryRemoved(this);
}

void EventCategory::setName(const QString &name)
{
    categoryName = name;
    categoriesChanged = true;
}

void EventCategory::setColour(const QColor &colour)
{
    categoryColour = colour;
    categoriesChanged = true;
}

EventCategory *eventCategory(int id)
{
    for (EventCategory *category : std::as_const(allCategories)) {
        if (category->id() == quint32(id))
            return category;
    }
    return nullptr;
}

EventCategory *eventCategory(const QString &name)
{
    for (EventCategory *category : std::as_const(allCategories)) {
        if (category->name() == name)
            return category;
    }
    return nullptr;
}

void deleteAllCategories()
{
    const QList<EventCategory *> categories = std::exchange(allCategories, {});
    for (EventCategory *category : categories)
        delete category;
}
