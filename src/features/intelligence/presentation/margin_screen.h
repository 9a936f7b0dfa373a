#pragma once

#include "core/widgets/styled_label.h"
#include "core/widgets/watched_value.h"
#include "data/db/tables/currencies_table.h"
#include "data/intelligence/margin_leakage_engine.h"
#include "data/intelligence/margin_result.h"

#include <QList>
#include <QStringList>
#include <QWidget>

#include <vector>

class AppContext;
class AppLocalizations;
class CompanyScope;
class QGridLayout;
class QVBoxLayout;
template <class T>
class ReportRecompute;

// The gross margin of the calendar year to date: the company's revenue, cost of goods sold,
// margin and margin percentage, the 25 products and customers with the most revenue, the
// measurable leakage behind the margin, and what the books cannot measure. Read-only; worked out
// off the interface thread, again after every change of the books or of the operator.
class MarginScreen : public QWidget {
    Q_OBJECT

public:
    // The most rows a table shows.
    static constexpr int kTableRows = 25;

    struct MarginData {
        // Nothing measured until the engines answer: no figures, and too little to trust.
        MarginResult company{QString(), 0, 0, 0, DataConfidence::from({})};
        QList<MarginResult> products;
        QList<MarginResult> customers;
        LeakageReport leakage;
    };
    enum class Outcome { shown, denied, unavailable };
    struct Answer {
        Outcome outcome = Outcome::shown;
        MarginData data;
    };

    MarginScreen(AppContext& context, CompanyScope& scope, QWidget* parent);
    ~MarginScreen() override;

    // The period counted: 1 January of the year of `now`, at the start of the day, to `now`.
    static std::pair<QDateTime, QDateTime> periodTo(const QDateTime& now);
    // Worked out once in this order, as the screen does it: company, products, customers, leakage.
    static Answer compute(AppDatabase& db, OperatorRole role, const QDateTime& now);
    // "12.3%", or the cannot-be-calculated text.
    static QString percentText(const AppLocalizations& l, const MarginResult& result);

    bool isLoaded() const;
    int computeCount() const;
    // What stands instead of the body (the role's refusal, no currency, cannot be calculated), or empty.
    QString noticeText() const { return notice_; }
    QString errorText() const;
    // Every text of the body, top to bottom, one line each; a row of figures as "a | b | c".
    QStringList bodyLines() const { return lines_; }
    // The rows of the two tables, each "label | revenue | gross margin | percent".
    QStringList productRows() const { return productRows_; }
    QStringList customerRows() const { return customerRows_; }

protected:
    bool event(QEvent* event) override;

private:
    void watch();
    void refresh();
    // Adds a titled table of results; its grid, or null when there is nothing to list.
    QGridLayout* addTable(const QString& title, const QList<MarginResult>& results, const Currency& currency, QStringList& rows);
    StyledLabel* addLine(const QString& text, StyledLabel::StylePicker style);

    AppContext& context_;
    CompanyScope& scope_;
    WatchedValue<std::vector<Currency>> currencies_;
    ReportRecompute<Answer>* margin_ = nullptr;
    int earlierComputes_ = 0;

    QVBoxLayout* body_;
    QWidget* errorView_ = nullptr;
    QString notice_;
    QStringList lines_;
    QStringList productRows_;
    QStringList customerRows_;
};
