#pragma once

#include <QWizardPage>

#include <functional>

class QVBoxLayout;

// A wizard page of the filter and list wizards: a title, an explanation above the page's
// controls, and optionally its own rule for when "Next" (or "Finish") may be pressed.
class WizardTextPage : public QWizardPage
{
    Q_OBJECT

public:
    WizardTextPage(const QString &title, const QString &text, QWidget *parent = nullptr);

    QVBoxLayout *contents() const { return column; }
    void setCompleteRule(std::function<bool()> rule) { completeRule = std::move(rule); }
    bool isComplete() const override;
    // The page's rule may have changed its answer.
    void completeRuleChanged() { emit completeChanged(); }
    void initializePage() override;

private:
    QVBoxLayout *column;
    std::function<bool()> completeRule;
};
