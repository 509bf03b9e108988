#pragma once

#include <QObject>
#include <QString>

class QMenu;
class QWidget;

// What the main window tells the subsystems above it, which add to it without the window
// knowing them. Each listener connects in its own registration, in the order it should be
// heard; any number may listen.
class MainWindowEvents : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

signals:
    // The window builds its menu of that untranslated title ("&Tools", for one); entries
    // added now follow the window's own. The window owns the menu.
    void menuBuilt(const QString &title, QMenu *menu, QWidget *window);
    // The window is about to close, its own questions answered yes. A listener that would
    // keep it open sets *keepOpen; one that finds it set already asks nothing.
    void closing(QWidget *window, bool *keepOpen);
};

MainWindowEvents &mainWindowEvents();
