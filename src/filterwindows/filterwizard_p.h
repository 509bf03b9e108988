#pragma once

#include <QWizard>

class FilterActionList;
class FilterCriteriaList;
class QCheckBox;

// "New Filter Wizard": when the filter applies, its criteria and its actions, in five pages.
// "Finish" registers the filter and opens it in the filter editor for last changes.
class FilterWizard : public QWizard
{
    Q_OBJECT

public:
    enum Box { ReceivingMailBox, ReceivingNewsBox, SendingMailBox, SendingNewsBox, OpeningBox,
               TidyingBox, BoxCount };

    // kind 1 to 6 ticks one box: receiving mail, sending mail, receiving news, sending news,
    // opening groups, tidying groups (any other kind: receiving mail).
    FilterWizard(int kind, QWidget *parent);

    QCheckBox *box(int index) const { return boxes[index]; }
    FilterCriteriaList *criteriaList() const { return criteria; }
    FilterActionList *actionList() const { return actions; }

public slots:
    void accept() override;

private:
    void addIntroductionPage();
    void addWhenPage();
    void addCriteriaPage();
    void addActionsPage();
    void addFinishPage();

    QCheckBox *boxes[BoxCount] = {};
    FilterCriteriaList *criteria = nullptr;
    FilterActionList *actions = nullptr;
    QWidget *editorParent;
};
