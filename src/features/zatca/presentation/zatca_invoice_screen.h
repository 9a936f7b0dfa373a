#pragma once

#include "core/widgets/watched_value.h"
#include "data/repositories/zatca/zatca_invoice_repository.h"

#include <QFuture>
#include <QMap>
#include <QWidget>

#include <exception>
#include <optional>
#include <vector>

class AppContext;
class AppLocalizations;
class CompanyScope;
class QPushButton;
class QVBoxLayout;
class StyledLabel;
class ZatcaOnboardingRecordWatch;

// The name of the chain an e-invoice was numbered on, as the user reads it.
QString zatcaChainLabel(const AppLocalizations& l, const QString& chain);

// The company's e-invoices, newest first, beside one panel: a hint, the form that generates an
// e-invoice, the detail of the chosen one with its QR code and submission, or the onboarding
// with the tax authority. Every signed-in operator sees it; the repository's access guard refuses
// generating and submitting to those who may not post vouchers.
class ZatcaInvoiceScreen : public QWidget {
    Q_OBJECT

public:
    enum class PanelMode { empty, generate, detail, onboarding };

    ZatcaInvoiceScreen(AppContext& context, CompanyScope& scope, QWidget* parent);
    // Waits for a submission still talking to the gateway: it uses this company's repositories.
    ~ZatcaInvoiceScreen() override;

    PanelMode panelMode() const { return mode_; }
    std::optional<std::int64_t> selectedId() const { return selectedId_; }
    QWidget* panel() const { return panel_; }
    QString statusText() const;

    void openGenerate();
    void openOnboarding();
    void showDetail(std::int64_t id);

protected:
    bool event(QEvent* event) override;

private:
    struct Submission {
        bool submitting = false;
        QString error;
    };

    void retranslate();
    void renderStatusBar();
    void renderBody();
    void renderList();
    void renderPanel(bool force);
    void setMode(PanelMode mode, std::optional<std::int64_t> selected);
    QWidget* buildDetail(const ZatcaInvoiceListItem& item);
    QWidget* buildSubmissionArea(const ZatcaInvoiceListItem& item, const AppLocalizations& l);
    void submit(std::int64_t id);
    void keepGapsBesideDivider();

    AppContext& context_;
    CompanyScope& scope_;
    ZatcaOnboardingRecordWatch* record_;
    WatchedValue<std::vector<ZatcaInvoiceListItem>> invoices_;
    PanelMode mode_ = PanelMode::empty;
    std::optional<std::int64_t> selectedId_;
    QMap<std::int64_t, Submission> submissions_;
    std::vector<QFuture<std::exception_ptr>> running_;

    StyledLabel* title_;
    QPushButton* generate_;
    QWidget* statusIcon_;
    StyledLabel* status_;
    QPushButton* onboarding_;
    QWidget* stateHost_;
    QVBoxLayout* stateLayout_;
    QWidget* body_;
    QVBoxLayout* rows_ = nullptr;
    QVBoxLayout* panelLayout_ = nullptr;
    QWidget* panel_ = nullptr;
    PanelMode panelShown_ = PanelMode::empty;
};
