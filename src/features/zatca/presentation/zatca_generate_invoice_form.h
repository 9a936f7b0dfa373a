#pragma once

#include "core/widgets/watched_value.h"
#include "data/db/tables/currencies_table.h"
#include "data/db/tables/vouchers_table.h"
#include "data/repositories/zatca/zatca_onboarding_record.h"
#include "data/repositories/zatca/zatca_voucher_invoice_mapper.h"

#include <QMap>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class AppContext;
class AppLocalizations;
class ChoiceBox;
class CompanyScope;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class StyledLabel;
class ZatcaOnboardingRecordWatch;

// The text of a draft refusal other than the missing VAT detail, which opens the typed lines.
QString zatcaDraftRefusalMessage(const AppLocalizations& l, ZatcaDraftRefusal refusal);

// A real number as the user reads it: 2, 15, 2.5, 0.125.
QString zatcaPlainNumber(double value);

// Picks a posted sale or credit note that has no standing e-invoice, completes what its posted
// lines cannot say (exemption reasons, why a line is out of scope, the original of a credit note,
// the seller's VAT number before onboarding), or takes the lines typed by hand for a voucher
// posted before VAT detail was recorded, and generates the e-invoice: signed with the company's
// production certificate once it is onboarded, unsigned otherwise.
class ZatcaGenerateInvoiceForm : public QWidget {
    Q_OBJECT

public:
    ZatcaGenerateInvoiceForm(AppContext& context, CompanyScope& scope, ZatcaOnboardingRecordWatch& record,
                             std::function<void(std::int64_t)> onGenerated, std::function<void()> onCancel,
                             QWidget* parent);
    ~ZatcaGenerateInvoiceForm() override;

    std::optional<std::int64_t> selectedVoucherId() const;
    QString errorText() const;
    bool showsTypedLines() const { return typedLinesShown_; }
    int typedLineCount() const { return static_cast<int>(typedRows_.size()); }

protected:
    bool event(QEvent* event) override;

private:
    struct TypedRowEdits;
    struct DraftState {
        std::optional<ZatcaVoucherDraft> draft;
        std::optional<ZatcaDraftRefusal> refusal;
    };
    using InputBuilder = std::function<ZatcaInvoiceInput(const std::optional<ZatcaSellerIdentity>& seller,
                                                         const QString& sellerVatNumber,
                                                         const std::optional<std::pair<QString, QString>>& creditNote)>;

    void render();
    void buildDraftSection(QVBoxLayout* layout, const AppLocalizations& l, const ZatcaVoucherDraft& draft);
    void buildTypedLinesSection(QVBoxLayout* layout, const AppLocalizations& l);
    void buildActions(QVBoxLayout* layout, const AppLocalizations& l, bool canGenerate);
    void selectVoucher(const Voucher& voucher);
    void watchDraft();
    void addTypedRow();
    void removeTypedRow(int index);
    void updateTypedTotals();
    void updateZeroRatedWarning();
    void setError(const QString& text);
    QString money(const BigInt& minor) const;
    QString plainMoney(const BigInt& minor) const;
    bool isCreditNote() const;

    void generateFromDraft();
    void generateFromTypedLines();
    void generate(InputBuilder buildInput);

    AppContext& context_;
    CompanyScope& scope_;
    ZatcaOnboardingRecordWatch& record_;
    std::function<void(std::int64_t)> onGenerated_;
    std::function<void()> onCancel_;

    WatchedValue<std::vector<Currency>> currencies_;
    WatchedValue<std::vector<Voucher>> vouchers_;
    WatchedValue<DraftState> draft_;
    QObject* draftWatch_ = nullptr;
    std::optional<Voucher> selected_;

    // The fields keep what was typed across every rebuild of the form: they are moved into each
    // new layout rather than made again.
    ChoiceBox* voucherBox_;
    QLineEdit* invoiceNumber_;
    QLineEdit* sellerVatNumber_;
    QLineEdit* buyerName_;
    QLineEdit* buyerVatNumber_;
    QLineEdit* originalInvoiceNumber_;
    QLineEdit* creditNoteReason_;
    std::vector<std::unique_ptr<TypedRowEdits>> typedRows_;
    QMap<int, ZatcaExemptionReason> chosenReasons_;
    QMap<int, QLineEdit*> outOfScopeEdits_;
    bool generating_ = false;
    QString error_;
    bool typedLinesShown_ = false;
    bool syncingVoucherBox_ = false;

    QWidget* content_ = nullptr;
    QVBoxLayout* contentLayout_;
    StyledLabel* errorLabel_ = nullptr;
    QPushButton* generateButton_ = nullptr;
    StyledLabel* zeroRatedWarning_ = nullptr;
    StyledLabel* typedTotals_[3] = {nullptr, nullptr, nullptr};
};
