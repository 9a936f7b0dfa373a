#pragma once

#include "core/widgets/report_export_toolbar.h"
#include "core/widgets/watched_value.h"
#include "data/db/enums.h"
#include "data/db/tables/currencies_table.h"
#include "data/db/tables/ledgers_table.h"
#include "data/db/tables/voucher_entries_table.h"
#include "data/db/tables/vouchers_table.h"
#include "data/repositories/invoice/invoice_pdf_document.h"
#include "data/repositories/voucher_posting_exceptions.h"
#include "l10n/app_localizations.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class AppContext;
class CompanyScope;
class QDialog;
class QPushButton;
class QVBoxLayout;
class StyledLabel;
class ViewRecompute;
class VoucherAttachmentsSection;

// One voucher of the open year: type, number and date, the links to and from its reversal, the
// narration and the ledger lines; the export of the lines, the audit history (Ctrl+Shift+H), the
// tax invoice of a posted sale, reversal through the posting gate, and the attached files.
class VoucherDetailView : public QWidget {
    Q_OBJECT

public:
    VoucherDetailView(AppContext& context, CompanyScope& scope, std::int64_t voucherId, QWidget* parent);
    ~VoucherDetailView() override;

    struct Data {
        std::vector<Currency> currencies;
        Voucher voucher;
        std::vector<VoucherEntry> lines;
        std::vector<Ledger> ledgers;
        // The number of the voucher this one reverses; none when it reverses none or it cannot be read.
        std::optional<QString> reversesNumber;
        // The number of the voucher that reverses this one.
        std::optional<QString> reversedByNumber;
        // Whether the reversal could be asked about at all, and if so why it is refused.
        bool refusalKnown = false;
        std::optional<ReversalRefusal> refusal;
        bool maySeeReversal = false;
    };
    // Prints or saves the tax invoice; `print` chooses which.
    using InvoiceOutput = std::function<void(const InvoicePdfDocument& document, bool print)>;

    std::int64_t voucherId() const { return voucherId_; }
    bool isLoaded() const { return data_.isLoaded() || data_.error(); }
    QString titleText() const;
    // The lines below the title: date, reversal links and narration, in order.
    QStringList detailTexts() const;
    // Each line as "ledger | amount".
    QStringList lineTexts() const;
    ReportTable exportTable() const;
    QPushButton* reverseButton() const { return reverse_; }
    QPushButton* auditButton() const { return audit_; }
    QPushButton* printInvoiceButton() const { return printInvoice_; }
    QPushButton* exportInvoiceButton() const { return exportInvoice_; }
    VoucherAttachmentsSection* attachments() const { return attachments_; }
    int recomputeCount() const;

    // Replaces what the export toolbar and the invoice buttons do (the native dialogs by default).
    void setExports(ReportExportToolbar::Exports exports);
    void setInvoiceOutput(InvoiceOutput output);

    // Opens the audit history of this voucher.
    QDialog* openAuditHistory();

    // The refusal sentence shown on the disabled button and after a refused reversal.
    static QString reversalRefusalText(AppLanguage language, ReversalRefusal refusal);

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void recompute();
    void redraw();
    // Gives the focus back after a redraw; `focusedAndBefore` names the focused action, then those before it.
    void refocus(const QStringList& focusedAndBefore);
    QWidget* actions(const Currency& display);
    QWidget* invoiceActions();
    QPushButton* reverseButton(QWidget* parent);
    void confirmAndReverse();
    void runInvoice(bool print);

    AppContext& context_;
    CompanyScope& scope_;
    std::int64_t voucherId_;
    WatchedValue<Data> data_;
    ViewRecompute* recompute_ = nullptr;
    std::optional<ReportExportToolbar::Exports> exports_;
    InvoiceOutput invoiceOutput_;
    bool reversing_ = false;
    bool invoicing_ = false;
    bool focusTaken_ = false;
    QVBoxLayout* body_;
    QWidget* content_ = nullptr;
    QVBoxLayout* lines_ = nullptr;
    QPushButton* reverse_ = nullptr;
    QPushButton* audit_ = nullptr;
    QPushButton* printInvoice_ = nullptr;
    QPushButton* exportInvoice_ = nullptr;
    VoucherAttachmentsSection* attachments_;
};

// Shows the voucher in a dialog over `parent`'s window, at most 820 wide and 620 high (or 85 % of
// the window's height when that is less), with a close button; for screens outside the reports.
QDialog* showVoucherDetail(AppContext& context, CompanyScope& scope, std::int64_t voucherId, QWidget* parent);
