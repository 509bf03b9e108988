#pragma once

// The options dialog in a throwaway HOME: each test function starts from no settings, a
// fixed clock and a program path inside the HOME, and leaves no dialog behind.
#include "testenvironment.h"
#include "testfiles.h"

#include "toolkit/options/configdialog.h"
#include "toolkit/options/optionschecklist_p.h"
#include "toolkit/settings/config.h"
#include "toolkit/settings/configdirectory.h"
#include "toolkit/util/clock.h"

#include <QDir>
#include <QTest>
#include <QTreeWidget>
#include <functional>

using Edit = std::function<void(ConfigDialog *)>;
Q_DECLARE_METATYPE(Edit)

// Controls are found by their setting's object name; a missing one is a broken page.
template<typename Control>
Control *control(ConfigDialog *dialog, const char *name)
{
    auto *found = dialog->findChild<Control *>(QLatin1String(name));
    if (!found)
        qFatal("no control %s", name);
    return found;
}

inline QTreeWidgetItem *listItem(ConfigDialog *dialog, const QString &text)
{
    for (QTreeWidget *list : dialog->findChildren<OptionsCheckList *>()) {
        const QList<QTreeWidgetItem *> found = list->findItems(text, Qt::MatchExactly);
        if (!found.isEmpty())
            return found.first();
    }
    qFatal("no check item %s", qPrintable(text));
}

// A test class derives from it beside QObject and calls beginDialogTest from init and
// endDialogTest from cleanup.
class ConfigDialogFixture
{
protected:
    void beginDialogTest()
    {
        setExecutablePathForTesting(env.root() + QStringLiteral("/bin/sorvelle"));
        resetConfigDirectoryForTesting();
        QDir(env.dataHome() + QStringLiteral("/halcotrine")).removeRecursively();
        Config::resetStateForTesting();
        setClockForTesting([] { return qint64(1700000000); });
    }

    void endDialogTest()
    {
        delete ConfigDialog::openDialog();
        setClockForTesting({});
        setExecutablePathForTesting(QString());
        resetConfigDirectoryForTesting();
    }

    QString configFile() const { return env.defaultConfigDirectory() + QStringLiteral("/Config"); }

    // The "Config" file holds these lines (and its end marker) and has been read.
    void startFrom(const QByteArray &lines)
    {
        QDir().mkpath(env.defaultConfigDirectory());
        putFile(configFile(), lines + "end\n");
        QVERIFY(Config::read(false));
    }

    ConfigDialog *open()
    {
        ConfigDialog::showDialog(nullptr);
        return ConfigDialog::openDialog();
    }

    TestEnvironment env;
};
