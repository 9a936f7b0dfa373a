#pragma once

#include "core/localization/bilingual_text.h"

#include "core/money/big_int.h"
#include "core/widgets/watched_value.h"
#include "data/db/enums.h"
#include "data/db/tables/cost_centres_table.h"
#include "data/db/tables/currencies_table.h"
#include "data/db/tables/employees_table.h"
#include "data/db/tables/godowns_table.h"
#include "data/db/tables/stock_items_table.h"
#include "data/db/tables/ledger_groups_table.h"
#include "data/db/tables/ledgers_table.h"
#include "features/vouchers/presentation/posting_warnings.h"

#include <QDateTime>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class AppContext;
class BillWiseSection;
class LedgerPicker;
class StockRowsSection;
class CompanyScope;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QStackedLayout;
class QVBoxLayout;
class FigureText;
class StyledLabel;

namespace report_view {
class CellColumns;
}

// The keyboard-first form of one ledger voucher: number, date, narration and a grid of ledger
// lines, each on the debit or the credit side, posted with Ctrl+Enter through the posting gate.
// Totals follow every keystroke without asking the database; posting runs on the company's
// worker, and its warnings, approval holds and refusals come back to the form.
class VoucherEntryScreen : public QWidget {
    Q_OBJECT

public:
    VoucherEntryScreen(AppContext& context, CompanyScope& scope, VoucherType type, QWidget* parent);
    ~VoucherEntryScreen() override;

    VoucherType voucherType() const { return type_; }
    // The currencies and ledgers have arrived and the form is built.
    bool isLoaded() const { return form_ != nullptr; }
    bool isBalanced() const;
    bool isPosting() const { return posting_; }

    QLineEdit* numberField() const { return number_; }
    QLineEdit* narrationField() const { return narration_; }
    QDateEdit* dateField() const { return date_; }
    QPushButton* postButton() const { return post_; }
    int rowCount() const { return static_cast<int>(rows_.size()); }
    QLineEdit* ledgerField(int row) const;
    LedgerPicker* ledgerPicker(int row) const;
    QLineEdit* amountField(int row) const;
    bool rowIsDebit(int row) const;
    std::optional<std::int64_t> rowLedgerId(int row) const;
    QString debitTotalText() const;
    QString creditTotalText() const;
    QString errorText() const;
    // The grid's column headers and its totals line, which stand over and under the lines' columns.
    QWidget* columnHeaders() const { return columnHeaders_; }
    QWidget* totalsLine() const { return totalsLine_; }
    // The one scrolling list under the column headers: the lines, then the stock section.
    QScrollArea* lines() const { return lines_; }
    // The inline ledger creator open under `row`, else none.
    QWidget* ledgerCreator(int row) const;

    // The VAT treatment drop-down and the tax button of `row`, shown only where they apply.
    QComboBox* vatTreatmentBox(int row) const;
    QPushButton* taxButton(int row) const;
    bool rowIsTaxRow(int row) const;
    // The bill-wise box under `row` while its ledger keeps bills, the cost-centre picker under
    // every row once a cost centre exists, and the voucher's salesperson on sales and credit notes.
    BillWiseSection* billSection(int row) const;
    QComboBox* costCentreBox(int row) const;
    QComboBox* salespersonBox() const { return salesperson_; }
    // The stock rows of purchases, sales and the two notes; none on other types.
    StockRowsSection* stockRows() const { return stockRows_; }

    // What Ctrl+Enter and the post button do: posts when balanced and no post is running.
    void requestPost();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Row;

    void showState();
    void buildForm();
    void retranslate();
    // The ledgers every line's picker offers, in the list's order.
    std::vector<std::pair<std::int64_t, QString>> pickerLedgers() const;
    void refreshLedgerModel();
    const Currency& baseCurrency() const;
    const Ledger* ledgerFor(std::optional<std::int64_t> id) const;
    // The debit and credit totals of the grid in minor units of the base currency.
    std::pair<BigInt, BigInt> totals() const;

    void addRow(bool focus = true);
    // Gives the first (or last) line's ledger field the focus, if the screen is shown.
    void focusLedger(bool lastRow);
    Row& insertRow(bool isDebit, int position = -1);
    bool inGrid(const Row* row) const;
    bool isRowWidget(const QWidget* widget) const;
    // Follows the keyboard into and out of the list: a field in it is remembered and brought into
    // sight; another place on this screen forgets the list.
    void followFocus();
    // After the list is laid out anew: the focused field in it, or, while the keyboard is away from
    // this screen (the shell takes it when the language or the theme changes), the field last
    // worked in, is brought back into sight.
    void keepWorkInSight();
    // Shows the ledger columns' header while lines, not the stock section, lead the list's view.
    void followScroll();
    // Scrolls the list so that `field`, and its part of the line where that fits, shows.
    void bringIntoSight(QWidget* field);
    bool showsVatPicker(const Row& row) const;
    void chooseVatTreatment(Row& row, std::optional<VatTreatment> treatment);
    void addOrUpdateTaxRow(Row& row);
    void removeRowAt(int index);
    void removeTrailingBlankRow(int index);
    void resetRows();
    void selectLedger(Row& row, const Ledger& ledger);
    void openCreator(Row& row);
    void closeCreator(Row& row);
    void refreshRow(Row& row);
    void refreshBillSection(Row& row);
    void refreshCostCentrePicker(Row& row);
    void refreshSalesperson();
    void refreshStockMasters();
    void refreshCloseButtons();
    // Sets what follows the window's direction and the list's scroll bar: where the ledger names
    // stand, and the room the header row and the totals line leave on the scroll bar's side.
    void followDirection();
    void retotal();
    int indexOf(const QObject* field) const;

    void suggestNumber();
    void post(const PostingAcknowledgements& acknowledged);
    void postingFailed(std::exception_ptr error, const PostingAcknowledgements& acknowledged);
    void resetAfterPosting();
    // Why the voucher cannot post, kept in both languages so a change of language rewrites it.
    void setError(const BilingualText& error);
    void clearError();
    void showError();
    void setPosting(bool posting);

    AppContext& context_;
    CompanyScope& scope_;
    VoucherType type_;
    WatchedValue<std::vector<Currency>> currencies_;
    WatchedValue<std::vector<Ledger>> ledgers_;
    WatchedValue<std::vector<LedgerGroup>> groups_;
    WatchedValue<std::vector<CostCentre>> costCentres_;
    WatchedValue<std::vector<Employee>> employees_;
    // Bumped with every new cost-centre list, so each row refills its picker once per list.
    int costCentresRevision_ = 0;
    std::optional<std::int64_t> salespersonId_;
    WatchedValue<std::vector<StockItem>> stockItems_;
    WatchedValue<std::vector<Godown>> godowns_;
    QDateTime voucherDate_;
    bool posting_ = false;
    std::optional<BilingualText> errorSource_;
    QString errorText_;
    std::optional<QString> takenNarration_;

    QVBoxLayout* layout_;
    QWidget* state_ = nullptr;
    QWidget* form_ = nullptr;
    StyledLabel* title_ = nullptr;
    QLineEdit* number_ = nullptr;
    QDateEdit* date_ = nullptr;
    QLineEdit* narration_ = nullptr;
    QComboBox* salesperson_ = nullptr;
    QWidget* salespersonField_ = nullptr;
    StockRowsSection* stockRows_ = nullptr;
    StyledLabel* ledgerHeader_ = nullptr;
    StyledLabel* sideHeader_ = nullptr;
    StyledLabel* amountHeader_ = nullptr;
    // The columns the lines, their headers and the totals share.
    std::shared_ptr<report_view::CellColumns> columns_;
    QScrollArea* lines_ = nullptr;
    QWidget* columnHeaders_ = nullptr;
    // The band over the list holds the ledger columns' header or, for trading vouchers while the
    // stock cards fill the list, the stock section's heading.
    QStackedLayout* headerBand_ = nullptr;
    StyledLabel* stockHeading_ = nullptr;
    QWidget* footer_ = nullptr;
    QWidget* totalsLine_ = nullptr;
    QVBoxLayout* rowsLayout_ = nullptr;
    StyledLabel* debitLabel_ = nullptr;
    FigureText* debitTotal_ = nullptr;
    StyledLabel* creditLabel_ = nullptr;
    FigureText* creditTotal_ = nullptr;
    StyledLabel* error_ = nullptr;
    QPushButton* post_ = nullptr;
    std::vector<std::unique_ptr<Row>> rows_;
    // The field in the list the keyboard was last in, and the outermost box of its line around it
    // (a bill-wise box outlives the bill ticks it builds anew), until the keyboard goes to another
    // place on this screen.
    QPointer<QWidget> workedIn_;
    QPointer<QWidget> workedInPart_;
};
