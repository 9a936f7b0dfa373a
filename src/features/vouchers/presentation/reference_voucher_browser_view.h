#pragma once

#include "core/widgets/kept_row_focus.h"
#include "core/widgets/watched_value.h"
#include "data/db/app_database.h"

#include <QWidget>

#include <functional>
#include <vector>

class AppContext;
class CompanyScope;
class QButtonGroup;
class QPushButton;
class QVBoxLayout;
class StyledLabel;
class TableWatch;

// The orders and notes of one reference type, newest first, any status. Activating a row hands
// its id and a title ("Sales Order SO-0001") to the caller, which opens the detail view.
class ReferenceVoucherBrowserView : public QWidget {
    Q_OBJECT

public:
    using OpenVoucher = std::function<void(std::int64_t voucherId, const QString& title)>;
    ReferenceVoucherBrowserView(AppContext& context, CompanyScope& scope, OpenVoucher onOpenReferenceVoucher, QWidget* parent);
    ~ReferenceVoucherBrowserView() override;

    bool isLoaded() const { return ledgers_.isLoaded() && vouchers_.isLoaded(); }
    VoucherType selectedType() const { return type_; }
    void selectType(VoucherType type);
    // Each row as "number | date | party | narration", in order; or the empty text.
    QStringList rowTexts() const;

protected:
    bool event(QEvent* event) override;

private:
    void retranslate();
    void watchType();
    void showList();

    AppContext& context_;
    CompanyScope& scope_;
    OpenVoucher onOpen_;
    VoucherType type_ = VoucherType::salesOrder;
    WatchedValue<std::vector<Ledger>> ledgers_;
    WatchedValue<std::vector<Voucher>> vouchers_;
    TableWatch* vouchersWatch_ = nullptr;
    QButtonGroup* segments_;
    QWidget* list_;
    QVBoxLayout* rows_;
    // The rows all share one name and are told apart by their order's id.
    KeptRowFocus keptFocus_{KeptRowFocus::byProperty("voucherId")};
};

// One order or note with its item lines; for an order, whether it is fulfilled or open, with the
// button that changes it for anyone but a viewer.
class ReferenceVoucherDetailView : public QWidget {
    Q_OBJECT

public:
    ReferenceVoucherDetailView(AppContext& context, CompanyScope& scope, std::int64_t voucherId, QWidget* parent);
    ~ReferenceVoucherDetailView() override;

    struct Data {
        std::vector<Currency> currencies;
        Voucher voucher;
        std::vector<StockItem> items;
        std::vector<Godown> godowns;
        std::vector<ReferenceVoucherLine> lines;
        bool mayMarkOrders = false;
    };

    bool isLoaded() const { return data_.isLoaded(); }
    QString statusText() const;
    // The fulfilment button, or none (notes, viewers, flag not loaded).
    QPushButton* toggleButton() const { return toggle_; }
    // Each line as "item | location | quantity | rate".
    QStringList lineTexts() const;

protected:
    bool event(QEvent* event) override;

private:
    void redraw();
    void showStatus();

    AppContext& context_;
    CompanyScope& scope_;
    std::int64_t voucherId_;
    WatchedValue<Data> data_;
    WatchedValue<bool> fulfilled_;
    QVBoxLayout* layout_;
    QWidget* statusRow_ = nullptr;
    StyledLabel* status_ = nullptr;
    QPushButton* toggle_ = nullptr;
    // The button held the keyboard before it was made again: the new one takes it.
    bool keyboardOnToggle_ = false;
    QVBoxLayout* lines_ = nullptr;
};
