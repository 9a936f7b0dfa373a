#pragma once

#include "core/money/big_int.h"
#include "data/repositories/bill_allocation_input.h"
#include "data/repositories/outstanding_bill.h"

#include <QFrame>
#include <QString>

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QBoxLayout;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class StyledLabel;

// What a line on a bill-wise ledger does with bills: opens a new one, settles ticked ones, or
// touches none.
enum class BillSettlementMode { newBill, againstBills, onAccount };

// The bill choices of one voucher line. They belong to the line, not to the section showing
// them: a change of ledger or mode keeps the allocations typed so far.
struct BillSettlement {
    BillSettlementMode mode = BillSettlementMode::newBill;
    // Bill reference id and the allocation as typed, in the order the bills were ticked.
    std::vector<std::pair<std::int64_t, QString>> allocations;
};

// The posting inputs of a line's bill choices: the allocations (signed like the line) and
// whether the line opens a new bill. A ledger that keeps no bills opens one and allocates nothing.
struct BillPostingInputs {
    std::vector<BillAllocationInput> allocations;
    bool isNewBillReference = true;
};
BillPostingInputs billPostingInputs(const BillSettlement& settlement, bool ledgerKeepsBills, bool isDebit,
                                    std::int64_t decimalPlaces);

// The allocation proposed when a bill is ticked: what is left of the line after the allocations
// already made, when that is above zero and below the bill's open amount; otherwise the whole
// open amount.
BigInt proposedAllocation(const BigInt& lineAmount, const BigInt& alreadyAllocated, const BigInt& openAmount);

// The box under a line on a bill-wise ledger: the mode switch and, when settling, the ledger's
// open bills with an amount per ticked bill and the running "Allocated … of …" summary.
class BillWiseSection : public QFrame {
    Q_OBJECT

public:
    using Loaded = std::function<void(std::vector<OutstandingBill>)>;
    using Failed = std::function<void(std::exception_ptr)>;
    // Fetches the open bills of a ledger away from the screen and answers on it.
    using BillLoader = std::function<void(std::int64_t ledgerId, QObject* context, Loaded, Failed)>;

    struct AmountFormat {
        QString symbol;
        std::int64_t decimalPlaces = 2;
    };

    BillWiseSection(BillSettlement& settlement, AmountFormat base, std::function<QString()> lineAmountText, BillLoader loader,
                    QWidget* parent);

    // Shows the section for this ledger; the open bills are read again when it is another one.
    void showLedger(std::int64_t ledgerId, const QString& ledgerName);
    // The line's amount changed: the summary follows.
    void refreshSummary();
    void retranslate();

    QPushButton* modeButton(BillSettlementMode mode) const;
    QList<QCheckBox*> billChecks() const;
    QLineEdit* allocationField(std::int64_t billReferenceId) const;
    QString summaryText() const;
    bool summaryShowsError() const { return summaryError_; }
    bool isLoadingBills() const { return loading_; }

protected:
    bool event(QEvent* event) override;

private:
    void setMode(BillSettlementMode mode);
    void reloadBills();
    void rebuildBills();
    void tick(const OutstandingBill& bill, bool ticked);
    BigInt allocatedTotal() const;
    BigInt lineAmount() const;
    QString format(const BigInt& minor) const;

    BillSettlement& settlement_;
    AmountFormat base_;
    std::function<QString()> lineAmountText_;
    BillLoader loader_;
    std::optional<std::int64_t> ledgerId_;
    QString ledgerName_;
    std::optional<std::vector<OutstandingBill>> bills_;
    std::exception_ptr billsError_;
    bool loading_ = false;
    int loadSerial_ = 0;
    bool summaryError_ = false;

    StyledLabel* title_;
    QPushButton* newBill_;
    QPushButton* settle_;
    QPushButton* onAccount_;
    QVBoxLayout* billsLayout_;
    QWidget* billsArea_ = nullptr;
    StyledLabel* summary_ = nullptr;
    std::vector<std::pair<std::int64_t, QLineEdit*>> fields_;
};
