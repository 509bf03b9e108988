/*
 * Finds the folder where file dialogs start and runs the save dialog until it yields a usable name
 * or the user cancels. Each round asks for a name, completes its extension and then checks whether
 * that file exists. A clash leads to a question whose answer ends the loop or starts another round
 * from the rejected name. The "don't ask again" choice is kept in the configuration, so it applies
 * to later saves too.
 */
#include "toolkit/savefileprompt.h"

#include "toolkit/msgbox.h"
#include "toolkit/platform/systemfolders.h"
#include "toolkit/promptservice.h"
#include "toolkit/options/silencedconfirmation.h"
#include "toolkit/settings/config.h"
#include "toolkit/util/pathhelpers.h"
#include "toolkit/util/showmessage.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRegularExpression>

namespace {

QString saveFilePromptText(const char *text)
{
    return QCoreApplication::translate("SaveFilePrompt", text);
}

// Works for filters with a single plain pattern: "chart" or "chart." with "Images (*.png)" becomes
// "chart.png". "(*)" and "(*.jpg *.jpeg)" do not match, and a name that already has an extension
// is returned as it is.
QString withFilterExtension(const QString &name, const QString &chosenFilter)
{
    static const QRegularExpression extensionPattern(QStringLiteral("\\(\\*\\.([A-Za-z0-9]+)\\)"));
    const QRegularExpressionMatch match = extensionPattern.match(chosenFilter);
    if (!match.hasMatch() || !fileExtension(name).isEmpty())
        return name;
    QString result = name;
    if (!result.endsWith(QLatin1Char('.')))
        result += QLatin1Char('.');
    return result + match.captured(1);
}

} // namespace

QString defaultDirectory()
{
    const QString configured = Config::getString(ConfigKey::DefaultDirectory);
    if (!configured.isEmpty())
        return configured;
    const QString documents = specialFolder(1, true);
    // The text goes in as an argument to "%s", so a percent sign in a translation is not read as a
    // format.
    if (documents.isEmpty())
        showMessage(MessageWarning, "%s", saveFilePromptText("Unable to locate My Documents").toLocal8Bit().constData());
    return documents;
}

QString askSaveFileName(const QString &start, const QString &filter, QWidget *parent,
                        const char *, const QString &caption, QString *selectedFilter,
                        bool resolveLinks)
{
    // Qt's own overwrite question would ask a second time and know nothing of the
    // silencing bit, so the dialog is told not to ask.
    QFileDialog::Options options = QFileDialog::DontConfirmOverwrite;
    if (!resolveLinks)
        options |= QFileDialog::DontResolveSymlinks;

    QString current = start;
    for (;;) {
        QString chosenFilter;
        QString name = promptSaveFileName(parent, caption, current, filter, &chosenFilter, options);
        // Set in every round and before the cancel check, so the caller sees the filter of the
        // last dialog even when no name is returned.
        if (selectedFilter)
            *selectedFilter = chosenFilter;
        if (name.isEmpty())
            return name;
        // Must precede the existence check: the user may type "chart" while the file at risk is
        // "chart.png".
        name = withFilterExtension(name, chosenFilter);

        if (isConfirmationSilenced(SilencedConfirmation::OverwriteFile))
            return name;
        if (!QFileInfo::exists(name))
            return name;

        const QString question =
            saveFilePromptText("The file name you have specified already exists.\n\nDo you want to overwrite the "
               "file, choose another name,\nor have %1 generate a unique name for you?")
                .arg(QGuiApplication::applicationDisplayName());
        bool ticked = false;
        const int answer = MsgBox::choose(parent, question, saveFilePromptText("&Overwrite"),
                                          saveFilePromptText("&Choose Another"), saveFilePromptText("&Generate Unique Name"),
                                          saveFilePromptText("Don't ask me this again"), &ticked, 2);
        // The tick is stored whichever button was chosen. OR-ing the bit in keeps the other
        // silenced confirmations as they were.
        if (ticked)
            Config::setInt(ConfigKey::DisabledConfirmations,
                           Config::getInt(ConfigKey::DisabledConfirmations)
                               | confirmationBit(SilencedConfirmation::OverwriteFile));
        if (answer == 1)
            return name;
        if (answer == 3)
            return uniqueFileName(name);
        // Any other answer, including closing the box, reopens the dialog at the completed name.
        current = name;
    }
}

QString askSaveFileName(const QString &start, const QString &filter, QWidget *parent,
                        const QString &caption, QString *selectedFilter)
{
    return askSaveFileName(start, filter, parent, nullptr, caption, selectedFilter, true);
}
