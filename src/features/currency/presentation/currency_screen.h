#pragma once

#include "core/widgets/watched_value.h"
#include "data/db/tables/currencies_table.h"
#include "data/db/tables/exchange_rates_table.h"

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <optional>
#include <vector>

class AppContext;
class CompanyScope;
class QPushButton;
class QVBoxLayout;
class StyledLabel;

// Currencies and their exchange rates to the base currency, side by side: add a currency, change
// a currency's symbol, record a rate as of a moment. Forms check what is typed before anything is
// written; the currency repository's guard decides whether the signed-in operator may write.
class CurrencyScreen : public QWidget {
    Q_OBJECT

public:
    CurrencyScreen(AppContext& context, CompanyScope& scope, QWidget* parent);
    ~CurrencyScreen() override;

    bool isLoaded() const { return currencies_.isLoaded() && rates_.isLoaded(); }
    QPushButton* newCurrencyButton() const { return currencyToggle_; }
    QPushButton* newRateButton() const { return rateToggle_; }
    // The open forms, found by their object names: "createCurrencyForm", "editSymbolForm",
    // "createExchangeRateForm"; none while closed.
    QWidget* form(const QString& name) const;
    // The rows as they read, in order.
    QStringList currencyTexts() const;
    QStringList rateTexts() const;
    // The edit button of a currency's row.
    QPushButton* editButton(std::int64_t currencyId) const;

    // The text of a rate as listed: the shortest decimal that reads back the same, with a point.
    static QString rateText(double rate);

protected:
    bool event(QEvent* event) override;

private:
    void retranslate();
    void showCurrencies();
    void showRates();
    void toggleCurrencyForm();
    void toggleRateForm();
    void closeCurrencyForm();
    void closeRateForm();
    void editSymbol(std::optional<std::int64_t> currencyId);

    AppContext& context_;
    CompanyScope& scope_;
    WatchedValue<std::vector<Currency>> currencies_;
    WatchedValue<std::vector<ExchangeRate>> rates_;
    std::optional<std::int64_t> editingId_;

    StyledLabel* title_;
    StyledLabel* currenciesTitle_;
    QPushButton* currencyToggle_;
    QVBoxLayout* currencyFormSlot_;
    QWidget* currencyForm_ = nullptr;
    QWidget* currencyList_;
    QPointer<QWidget> editor_;
    QVBoxLayout* currencyRows_;
    StyledLabel* ratesTitle_;
    QPushButton* rateToggle_;
    QVBoxLayout* rateFormSlot_;
    QWidget* rateForm_ = nullptr;
    QWidget* rateList_;
    QVBoxLayout* rateRows_;
};
