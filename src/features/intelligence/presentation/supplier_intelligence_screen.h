#pragma once

#include "core/widgets/watched_value.h"
#include "data/db/tables/currencies_table.h"
#include "data/intelligence/supplier_intelligence.h"

#include <QList>
#include <QStringList>
#include <QWidget>

#include <optional>
#include <vector>

class AppContext;
class CompanyScope;
class QVBoxLayout;
template <class T>
class ReportRecompute;

// What each supplier has charged for each stock item: the price rises that need a look, as
// cards with the supplier that charged least on average, and under them every supplier's prices
// per item. Read-only; the histories and the alerts are worked out apart, off the interface
// thread, again after every change of the books or of the operator.
class SupplierIntelligenceScreen : public QWidget {
    Q_OBJECT

public:
    SupplierIntelligenceScreen(AppContext& context, CompanyScope& scope, QWidget* parent);
    ~SupplierIntelligenceScreen() override;

    bool isLoaded() const;
    int computeCount() const;
    // What stands instead of the list (the role's refusal, no currency, no purchases), or empty.
    QString noticeText() const { return notice_; }
    QString errorText() const;
    // Each alert card's lines, joined by " | ", top to bottom.
    QStringList alertTexts() const { return alertTexts_; }
    // The card said when no rise qualifies, or empty.
    QString noAlertText() const { return noAlertText_; }
    // Each price row as "item | supplier | average | n purchase(s) | range".
    QStringList priceRows() const { return priceRows_; }

protected:
    bool event(QEvent* event) override;

private:
    // None when the role may not see supplier prices.
    using Histories = std::optional<QList<SupplierItemPrice>>;
    using Alerts = std::optional<QList<PriceAlert>>;

    void watch();
    void refresh();
    QWidget* alertCard(const PriceAlert& alert, const Currency& currency);
    QWidget* priceRow(const SupplierItemPrice& history, const Currency& currency);

    AppContext& context_;
    CompanyScope& scope_;
    WatchedValue<std::vector<Currency>> currencies_;
    ReportRecompute<Histories>* histories_ = nullptr;
    ReportRecompute<Alerts>* alerts_ = nullptr;
    int earlierComputes_ = 0;

    QVBoxLayout* body_;
    QWidget* errorView_ = nullptr;
    QString notice_;
    QString noAlertText_;
    QStringList alertTexts_;
    QStringList priceRows_;
};
