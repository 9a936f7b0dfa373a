#pragma once

#include "core/localization/app_language.h"
#include "data/db/enums.h"
#include "data/db/tables/currencies_table.h"
#include "data/intelligence/cash_forecast.h"
#include "data/intelligence/scenario_simulator.h"

#include "core/widgets/watched_value.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <array>
#include <optional>
#include <vector>

class AppContext;
class CompanyScope;
class QAbstractButton;
class QPushButton;
class QSlider;
class QVBoxLayout;
class StyledLabel;
template <class T>
class ReportRecompute;

// The 90-day cash forecast of one scenario with a what-if on top of it: the balances today and
// at 7, 30 and 90 days, the money in and out, the first shortfall, the assumptions and every
// projected movement. The scenario and the three what-if values live as long as the tab; the
// what-if reshapes the loaded forecast without asking the books again, while a change of the
// books or of the scenario computes the forecast afresh.
class CashForecastScreen : public QWidget {
    Q_OBJECT

public:
    enum class WhatIf { delayDays, receiptsPercent, paymentsPercent };

    CashForecastScreen(AppContext& context, CompanyScope& scope, QWidget* parent);
    ~CashForecastScreen() override;

    // The currencies and the forecast of the chosen scenario have answered.
    bool isLoaded() const;
    // How many forecasts were asked of the books since the screen was built.
    int computeCount() const;

    // What stands instead of the forecast (the role's refusal, no currency, no forecast), or empty.
    QString noticeText() const;
    ForecastScenario scenario() const { return scenario_; }
    int whatIfValue(WhatIf value) const { return values_[static_cast<int>(value)]; }
    QPushButton* scenarioButton(ForecastScenario scenario) const;
    QSlider* slider(WhatIf value) const;
    QPushButton* resetButton() const { return reset_; }
    // The forecast as loaded, before the what-if.
    const std::optional<CashForecast>& loadedForecast() const { return loaded_; }

    // What the body shows, for tests: each figure card as "label | amount"; the shortfall card's
    // sentence and its movements as "label | amount"; the 30-day comparison as "label | amount";
    // the assumption bullets; each movement as "date | label | amount", with " | timing estimated"
    // after the label when it is estimated.
    QStringList statTexts() const { return stats_; }
    QString shortfallText() const { return shortfall_; }
    QStringList shortfallMovementTexts() const { return shortfallMovements_; }
    QStringList comparisonTexts() const { return comparison_; }
    QStringList assumptionTexts() const { return assumptions_; }
    QStringList movementTexts() const { return movements_; }

    // The sentence of one what-if adjustment in the language of the window.
    static QString adjustmentText(AppLanguage language, const ScenarioAdjustment& adjustment);

protected:
    bool event(QEvent* event) override;

private:
    struct Answer {
        bool denied = false;
        std::optional<CashForecast> forecast;
    };

    void watchScenario();
    void chooseScenario(ForecastScenario scenario);
    void setWhatIf(WhatIf value, int number);
    void resetWhatIf();
    void retranslate();
    // Shows the notice, the progress ring or the body for what has answered.
    void refresh();
    // Refills the parts of the body that follow the forecast and the what-if values.
    void fillBody();
    std::vector<ScenarioAdjustment> adjustments() const;

    AppContext& context_;
    CompanyScope& scope_;
    WatchedValue<std::vector<Currency>> currencies_;
    ReportRecompute<Answer>* forecastWatch_ = nullptr;
    // The forecasts asked by the watches of scenarios no longer shown.
    int earlierComputes_ = 0;
    std::optional<CashForecast> loaded_;

    ForecastScenario scenario_ = ForecastScenario::expected;
    std::array<int, 3> values_{0, 0, 0};

    QWidget* column_;
    QVBoxLayout* stateSlot_;
    QWidget* body_;
    StyledLabel* title_;
    std::array<QPushButton*, 3> scenarioButtons_{};
    QVBoxLayout* statsSlot_;
    QVBoxLayout* shortfallSlot_;
    StyledLabel* whatIfTitle_;
    QPushButton* reset_;
    std::array<QSlider*, 3> sliders_{};
    std::array<StyledLabel*, 3> sliderLabels_{};
    std::array<StyledLabel*, 3> sliderValues_{};
    QVBoxLayout* comparisonSlot_;
    StyledLabel* assumptionsHeading_;
    QVBoxLayout* assumptionsSlot_;
    StyledLabel* movementsHeading_;
    QVBoxLayout* movementsSlot_;

    QString notice_;
    QStringList stats_;
    QString shortfall_;
    QStringList shortfallMovements_;
    QStringList comparison_;
    QStringList assumptions_;
    QStringList movements_;
};
