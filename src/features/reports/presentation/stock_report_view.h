#pragma once

#include "core/export/report_table.h"
#include "core/localization/bilingual_text.h"
#include "core/money/big_int.h"
#include "core/widgets/report_export_toolbar.h"
#include "core/widgets/watched_value.h"
#include "data/db/tables/currencies_table.h"

#include <QWidget>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class AppContext;
class AppDatabase;
class AppLocalizations;
class CompanyScope;
class QListView;
class QStackedWidget;
class QVBoxLayout;
class ReportsRepository;
class StockReportRowModel;

// What the three stock reports share: the base currency, the rows of one query of the reports
// repository computed again after every change of the books, a trailing export toolbar, a header
// row, the rows as a lazily painted list and, for two of them, a totals row of the value.
class StockReportView : public QWidget {
    Q_OBJECT

public:
    // How a cell is drawn.
    enum class Tone { normal, label, danger, warning };
    struct Cell {
        QString text;
        Tone tone = Tone::normal;
    };
    struct Column {
        int share;
        bool alignsRight;
        BilingualText header;
    };

    ~StockReportView() override;

    bool isLoaded() const;
    // The rows as shown, each as its cell texts joined by " | ".
    QStringList rowTexts() const;
    std::vector<std::vector<Cell>> shownCells() const;
    // The total of the value column as shown, or empty without a totals row.
    QString totalText() const;
    // The sentence shown in place of the table (empty rows, no currency), or empty.
    QString notice() const;
    ReportExportToolbar* toolbar() const { return toolbar_; }
    QListView* list() const { return list_; }
    // The table an export button hands on, built now from the rows shown.
    ReportTable exportTable() const;
    void setExports(ReportExportToolbar::Exports exports);

protected:
    StockReportView(AppContext& context, CompanyScope& scope, QWidget* parent);

    // Runs the view's query on the database's worker; the view keeps the rows it gets.
    virtual void load(AppDatabase& db, ReportsRepository& reports, QObject* context, std::function<void()> done,
                      std::function<void(std::exception_ptr)> failed) = 0;
    virtual std::size_t rowCount() const = 0;
    virtual BilingualText title() const = 0;
    virtual BilingualText emptyText() const = 0;
    virtual std::vector<Column> columns() const = 0;
    virtual std::vector<std::vector<Cell>> cells(const AppLocalizations& l, const Currency& currency) const = 0;
    virtual std::vector<QStringList> exportRows(const AppLocalizations& l, const Currency& currency) const = 0;
    // The value total under the Value column; none for a view without a totals row.
    virtual std::optional<BigInt> totalValue() const = 0;

    // The figures of every stock report: the base currency's places and symbol, en_US numbers.
    static QString money(const BigInt& minor, const Currency& currency);
    // 2025-03-07: the local calendar date, no time of day.
    static QString dateText(const QDateTime& date);

    bool event(QEvent* event) override;

    // Subclasses call this at the end of their constructor.
    void start();

private:
    void reload();
    void show();
    std::optional<Currency> base() const;

    AppContext& context_;
    CompanyScope& scope_;
    WatchedValue<std::vector<Currency>> currencies_;
    bool rowsLoaded_ = false;
    std::exception_ptr rowsError_;
    QObject* loadContext_ = nullptr;
    std::optional<ReportExportToolbar::Exports> exports_;
    QStackedWidget* body_;
    QWidget* message_;
    QVBoxLayout* messageLayout_;
    QWidget* table_;
    QWidget* toolbarSlot_;
    ReportExportToolbar* toolbar_ = nullptr;
    QWidget* header_;
    QListView* list_;
    StockReportRowModel* model_;
    QWidget* totalsDivider_;
    QWidget* totals_;
    QString notice_;
    QString total_;
};
