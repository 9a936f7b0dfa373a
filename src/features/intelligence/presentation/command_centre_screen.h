#pragma once

#include "core/widgets/watched_value.h"
#include "data/db/tables/currencies_table.h"
#include "data/intelligence/financial_controller.h"
#include "data/intelligence/financial_metric.h"

#include <QWidget>

#include <optional>
#include <vector>

class AppContext;
class CompanyScope;
class ExpenseWarnings;
class MetricCard;
class QVBoxLayout;
class StyledLabel;

// The owner's one-screen view of the business. "Today" holds a card per headline figure the role
// may see (cash and bank, receivables and payables with their overdue parts, net profit), each
// with its confidence and how it was worked out; "Needs attention" holds the review of this
// month's spending on each expense account against its own history, for managers and owners.
// Both are worked out off the interface thread, again after every change of the books or of the
// operator signed in, and dropped with the tab.
class CommandCentreScreen : public QWidget {
    Q_OBJECT

public:
    CommandCentreScreen(AppContext& context, CompanyScope& scope, QWidget* parent);

    // The currencies, the headlines and the review have each answered.
    bool isLoaded() const;
    const QList<MetricCard*>& metricCards() const { return cards_; }
    // The review's section, or none while it shows something else.
    ExpenseWarnings* warnings() const { return warnings_; }
    // The one sentence "Today" shows instead of cards (no currency, an error), or empty.
    QString todayMessage() const { return todayMessage_; }
    // The one sentence "Needs attention" shows instead of the review (the managers-only notice, an
    // error), or empty.
    QString reviewMessage() const { return reviewMessage_; }

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void recompute();
    void retranslate();
    void rebuildToday();
    void rebuildReview();
    // Narrows "Needs attention" to the card grid's width.
    void fitAttention();

    AppContext& context_;
    CompanyScope& scope_;
    WatchedValue<std::vector<Currency>> currencies_;
    WatchedValue<std::vector<FinancialMetric>> headlines_;
    // None when the role may not run the review.
    WatchedValue<std::optional<ControllerReview>> review_;
    StyledLabel* title_;
    StyledLabel* todayHeading_;
    StyledLabel* attentionHeading_;
    QVBoxLayout* today_;
    QWidget* column_;
    QWidget* attentionBox_;
    QVBoxLayout* attention_;
    QList<MetricCard*> cards_;
    ExpenseWarnings* warnings_ = nullptr;
    QString todayMessage_;
    QString reviewMessage_;
};
