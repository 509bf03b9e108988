#pragma once

#include <QString>
#include <QStringList>

#include <memory>

// Outlook's automation interface, as the contacts importer walks it: objects reached by name
// (with arguments), properties read as text, methods called. Windows reaches Outlook through
// its component object model; Linux has no Outlook, so the real source starts none.
class OutlookObject
{
public:
    virtual ~OutlookObject() = default;
    // A sub-object such as "Session", "Items" or "GetFirst()"; null when there is none.
    virtual std::unique_ptr<OutlookObject> subObject(const QString &name,
                                                     const QStringList &arguments = {}) = 0;
    // A property read as text; empty when the object has none of that name.
    virtual QString property(const QString &name) = 0;
    // A method such as "Logon()" or "Logoff()"; its result is not looked at.
    virtual void call(const QString &method) = 0;
};

class OutlookSource
{
public:
    virtual ~OutlookSource() = default;
    // The object made from the program id "Outlook.Application"; null when Outlook cannot
    // be started.
    virtual std::unique_ptr<OutlookObject> application() = 0;
};

// The source in use: the one installed last, else the system's.
OutlookSource &outlookSource();
// Installs a source (null: the system's again); the caller keeps ownership.
void setOutlookSource(OutlookSource *source);
