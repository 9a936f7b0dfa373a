#pragma once

#include "core/widgets/card_box.h"
#include "data/db/tables/currencies_table.h"
#include "data/intelligence/data_confidence.h"
#include "data/intelligence/financial_controller.h"
#include "data/intelligence/financial_metric.h"

#include <QDate>
#include <QDialog>
#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class AppLocalizations;
class AppTheme;
class FigureText;
class QPushButton;
class StyledLabel;

// The title of a headline figure by its key; a key the program does not know stands as itself.
QString metricLabel(const AppLocalizations& l, const QString& key);

// A short text in a thin rounded box whose border and text share one colour of the theme: the
// confidence chip and the severity badge.
class OutlinedTag : public QWidget {
    Q_OBJECT

public:
    using ColourPicker = std::function<QColor(const AppTheme&)>;

    OutlinedTag(ColourPicker colour, QWidget* parent);

    void setText(const QString& text);
    QString text() const;
    QColor colour() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    ColourPicker colour_;
    StyledLabel* label_;
};

// "Confidence: High": how far a figure can be trusted, in the colour of its level (muted without
// enough data, the warning colour for low and medium, the success colour for high).
class ConfidenceChip : public OutlinedTag {
    Q_OBJECT

public:
    ConfidenceChip(ConfidenceLevel level, QWidget* parent);

    static QString levelText(const AppLocalizations& l, ConfidenceLevel level);
    static QColor levelColour(const AppTheme& theme, ConfidenceLevel level);

protected:
    bool event(QEvent* event) override;

private:
    void retranslate();

    ConfidenceLevel level_;
};

// One headline figure on the command centre: its title, its value coloured by sign (or "Cannot
// be calculated yet"), its confidence, and the button that opens how it was worked out.
class MetricCard : public CardBox {
    Q_OBJECT

public:
    static constexpr int kWidth = 268;

    MetricCard(FinancialMetric metric, Currency currency, QWidget* parent);

    const FinancialMetric& metric() const { return metric_; }
    // "title | value | Confidence: level", as shown.
    QString cardText() const;
    QPushButton* detailButton() const { return detail_; }

protected:
    bool event(QEvent* event) override;

private:
    void retranslate();
    void showDetail();

    FinancialMetric metric_;
    Currency currency_;
    StyledLabel* title_;
    FigureText* value_ = nullptr;
    StyledLabel* unavailable_ = nullptr;
    ConfidenceChip* chip_;
    QPushButton* detail_;
};

// How a headline figure was worked out: the calculation sentence, each concern that says more
// than the calculation, and the largest of the records it was summed from.
class MetricDetailDialog : public QDialog {
    Q_OBJECT

public:
    MetricDetailDialog(const FinancialMetric& metric, const Currency& currency, QWidget* parent);

    QString calculationText() const;
    QStringList concernTexts() const { return concerns_; }
    // "View n source record(s)", or empty when the figure has no sources.
    QString sourcesHeading() const { return sourcesHeading_; }
    // Each listed source as "label | amount".
    QStringList sourceTexts() const { return sources_; }
    QPushButton* closeButton() const { return close_; }

private:
    StyledLabel* calculation_;
    QStringList concerns_;
    QString sourcesHeading_;
    QStringList sources_;
    QPushButton* close_;
};

// One expense account whose month departs from its own history: severity, account, the month
// when it is not the current one, what moved and by how much, how it was compared, the share of
// its largest entry and the confidence of the comparison.
class ExceptionTile : public CardBox {
    Q_OBJECT

public:
    ExceptionTile(FinancialException finding, std::optional<Currency> currency, QDate today, QWidget* parent);

    static QString severityLabel(const AppLocalizations& l, ExceptionSeverity severity);
    static QColor severityColour(const AppTheme& theme, ExceptionSeverity severity);
    // "Up 12.5% against an average of 800.00." and the standard score when there is one.
    static QString sentence(const AppLocalizations& l, const FinancialException& finding, const std::optional<Currency>& currency);

    // The lines shown, top to bottom: "severity | title", then each line that is shown.
    QStringList lines() const;

protected:
    bool event(QEvent* event) override;

private:
    void retranslate();

    FinancialException finding_;
    std::optional<Currency> currency_;
    QDate today_;
    OutlinedTag* badge_;
    StyledLabel* title_;
    StyledLabel* month_;
    StyledLabel* sentence_;
    StyledLabel* method_;
    StyledLabel* topSource_;
    ConfidenceChip* chip_;
};

// The "Needs attention" section from a review of the expense accounts: a tile per finding, most
// severe first, or a card that nothing needs attention, with how many accounts were checked; or,
// when none could be checked, why not.
class ExpenseWarnings : public QWidget {
    Q_OBJECT

public:
    ExpenseWarnings(ControllerReview review, std::optional<Currency> currency, QDate today, QWidget* parent);

    const QList<ExceptionTile*>& tiles() const { return tiles_; }
    // The sentence of the one card shown instead of tiles, or empty.
    QString cardText() const;
    // "r account(s) checked, u could not be assessed yet.", or empty when none was checked.
    QString countLine() const;

protected:
    bool event(QEvent* event) override;

private:
    void retranslate();

    ControllerReview review_;
    QList<ExceptionTile*> tiles_;
    StyledLabel* card_ = nullptr;
    StyledLabel* count_ = nullptr;
};
