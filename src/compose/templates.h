#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class QMenu;
class QWidget;

// Templates: one file per template in "Templates" in the configuration directory, named
// after the template and holding a whole message as the compose window writes its drafts,
// with placeholders (templateexpansion_p.h).

// The directory's full path, made when missing; empty when it cannot be made.
QString templatesDirectory();
// The plain, visible files of the directory, by character code (capitals first).
QStringList templateNames();
// Whether the directory holds a template of that name.
bool templateExists(const QString &name);
// The file's bytes; empty when it is missing or unreadable.
QByteArray readTemplate(const QString &name);
// True when the file was removed; an open template manager then refills its list.
bool deleteTemplate(const QString &name);

// The template menu, the given one emptied or else a new one with that parent: with
// withNone a first item "None", then one item per template, each carrying its name as data;
// only "No templates defined" when there are none. "None" and that item carry no data.
QMenu *templatesMenu(bool withNone, QMenu *menu, QWidget *parent);
QMenu *fillTemplatesMenu(QMenu *menu, QWidget *parent);
