/*
 * Builds the Netiquette and Confirmations pages, each a check list of prompts the user can switch
 * off. Both go through fillPromptList, which takes wording and bits from the tables in promptbits
 * and the ticks from one stored integer per page. The rows it returns are kept in members, in
 * table order.
 */
#include "toolkit/options/configdialog.h"

#include "toolkit/options/optionschecklist_p.h"
#include "toolkit/options/promptbits_p.h"
#include "toolkit/settings/config.h"
#include "toolkit/util/appinfo.h"

#include <QCoreApplication>
#include <QGroupBox>
#include <QVBoxLayout>

namespace {

// A ticked row is a prompt that is asked: its bit is clear.
QList<QTreeWidgetItem *> fillPromptList(OptionsCheckList *list, const QList<PromptBitItem> &items,
                                        int disabledBits)
{
    QList<QTreeWidgetItem *> rows;
    for (const PromptBitItem &item : items) {
        QString text = QCoreApplication::translate("ConfigDialog", item.text);
        // arg() on a text without the marker logs a warning, so the name goes in only where the
        // translated text asks for it.
        if (text.contains(QLatin1String("%1")))
            text = text.arg(appName());
        rows << list->addCheckItem(text, isAsked(item, disabledBits));
    }
    // The rows come back in the order of items, so rows.at(i) belongs to items.at(i); silencedBits
    // pairs its two lists by index in the same way.
    return rows;
}

} // namespace

void ConfigDialog::buildNetiquettePage()
{
    QWidget *page = newPage();
    QGroupBox *box = addGroupBox(page, tr("Message Netiquette Checks"), true);
    auto *column = new QVBoxLayout(box);
    netiquetteList = new OptionsCheckList(box);
    netiquetteList->setObjectName(QStringLiteral("DisabledWarnings"));
    netiquetteRows = fillPromptList(netiquetteList, netiquetteItems(),
                                    Config::getInt(ConfigKey::DisabledWarnings));
    column->addWidget(netiquetteList);
    addPage(page, tr("Netiquette"), 80);
}

void ConfigDialog::buildConfirmationsPage()
{
    QWidget *page = newPage();
    QGroupBox *box = addGroupBox(page, tr("Confirmations"), true);
    auto *column = new QVBoxLayout(box);
    confirmationList = new OptionsCheckList(box);
    confirmationList->setObjectName(QStringLiteral("DisabledConfirmations"));
    confirmationRows = fillPromptList(confirmationList, confirmationItems(),
                                      Config::getInt(ConfigKey::DisabledConfirmations));
    column->addWidget(confirmationList);
    addPage(page, tr("Confirmations"), 90);
}
