#pragma once

#include "core/export/report_table.h"
#include "core/widgets/report_export_toolbar.h"
#include "core/widgets/watched_value.h"
#include "data/db/tables/currencies_table.h"
#include "data/repositories/vat_return/vat_return_result.h"
#include "l10n/app_localizations.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>

class AppContext;
class ChoiceBox;
class CompanyScope;
class FormField;
class QButtonGroup;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class StyledLabel;

// The label of a box of the return, in the interface language.
QString vatReturnFieldLabel(const AppLocalizations& l, VatReturnField field);
// Why a voucher waits for review, in the interface language.
QString vatReviewReasonText(const AppLocalizations& l, VatReviewReason reason);

// The VAT return of a month or a calendar quarter, box by box from the posted books: the period
// picker, the sales and purchase boxes with their totals, boxes 14 and 15 typed from the tax
// authority's account with box 16 following each keystroke, what was left out of the return, and
// the vouchers to review, each opening its voucher. Recomputed after every change of the books.
class VatReturnView : public QWidget {
    Q_OBJECT

public:
    enum class PeriodKind { monthly, quarterly };

    VatReturnView(AppContext& context, CompanyScope& scope, std::function<void(std::int64_t voucherId)> onOpenVoucher, QWidget* parent);
    ~VatReturnView() override;

    bool isLoaded() const;
    PeriodKind kind() const { return kind_; }
    int year() const { return year_; }
    int month() const { return month_; }
    int quarter() const { return quarter_; }
    VatPeriod period() const;

    QPushButton* monthlyButton() const;
    QPushButton* quarterlyButton() const;
    ChoiceBox* yearBox() const { return yearBox_; }
    // The month drop-down while the kind is monthly, the quarter drop-down while quarterly.
    ChoiceBox* periodBox() const { return periodBox_; }
    QLineEdit* correctionsField() const { return box14_; }
    QLineEdit* carriedForwardField() const { return box15_; }

    // The period line as shown ("2025-05-01 to 2025-05-31").
    QString periodText() const;
    // Every line of the return block as shown: "label | amount | adjustment | VAT" for boxes and
    // totals, "label | value" for boxes 13 to 16, and the notes, warnings and review rows as text.
    QStringList blockTexts() const;
    // Box 16 as shown.
    QString netVatDueText() const;
    // The rows of the vouchers to review, in order.
    QList<QWidget*> reviewRows() const;
    // What the export buttons hand on for the period shown.
    ReportTable exportTable() const;
    void setExports(ReportExportToolbar::Exports exports);

protected:
    bool event(QEvent* event) override;

private:
    void setKind(PeriodKind kind);
    void fillPickers();
    void recompute();
    void rebuild();
    void refreshNetVat();
    BigInt typedAmount(const QLineEdit* field) const;
    std::optional<Currency> baseCurrency() const;

    AppContext& context_;
    CompanyScope& scope_;
    std::function<void(std::int64_t)> onOpenVoucher_;
    PeriodKind kind_ = PeriodKind::monthly;
    int year_ = 0;
    int month_ = 1;
    int quarter_ = 1;
    WatchedValue<std::vector<Currency>> currencies_;
    WatchedValue<VatReturnResult> result_;
    QObject* computation_ = nullptr;
    ReportExportToolbar::Exports exports_;
    KeptExportFocus exportFocus_;
    QButtonGroup* kinds_;
    ChoiceBox* yearBox_;
    FormField* yearField_;
    FormField* periodField_;
    ChoiceBox* periodBox_;
    QLineEdit* box14_;
    QLineEdit* box15_;
    StyledLabel* netVat_ = nullptr;
    QVBoxLayout* block_;
    QStringList blockTexts_;
    QList<QWidget*> reviewRows_;
    bool filling_ = false;
};
