#pragma once

#include "data/db/enums.h"
#include "data/integrity/data_integrity_auditor.h"
#include "data/integrity/integrity_finding.h"

#include <QWidget>

#include <exception>
#include <optional>
#include <vector>

class AppContext;
class CompanyScope;
class QPushButton;
class QVBoxLayout;
class StyledLabel;

// The findings of the data integrity audit, grouped by severity (critical, warning, info), each
// with its explanation, the vouchers it names to open, and the Fix a manager or an owner may
// apply where the finding carries one. The audit runs again after every change of the books and
// when asked; a tab opened again shows the findings last made until the new run replaces them.
class DataIntegrityAuditScreen : public QWidget {
    Q_OBJECT

public:
    DataIntegrityAuditScreen(AppContext& context, CompanyScope& scope, QWidget* parent);

    // A run has answered and none is awaited.
    bool isLoaded() const { return !waiting_ && (shown_ || error_); }
    QPushButton* refreshButton() const { return refresh_; }
    // The group headings shown, such as "Critical (3)", top to bottom.
    QStringList groupHeadings() const { return headings_; }
    // Each finding shown as "title | explanation", top to bottom.
    QStringList findingTexts() const { return findingTexts_; }
    // The Fix buttons shown, top to bottom.
    QList<QPushButton*> fixButtons() const { return fixButtons_; }
    // The buttons that open a finding's voucher, top to bottom.
    QList<QPushButton*> voucherButtons() const { return voucherButtons_; }
    bool showsAllClear() const { return allClear_ != nullptr; }
    bool showsProgress() const { return progress_ != nullptr; }
    // The sentence of a failed run, or nothing.
    QString errorText() const;

protected:
    bool event(QEvent* event) override;

private:
    struct Run {
        std::vector<IntegrityFinding> findings;
        // The role the Fix buttons answer to, read with the findings.
        OperatorRole role = OperatorRole::viewer;
        // How many decimal places the base currency shows, for the amounts in the explanations.
        std::int64_t decimalPlaces = 2;
    };

    // Runs the audit; a run the user asked for keeps what is shown until its answer comes.
    void run(bool keepShown, DataIntegrityAuditor::FileCheck fileCheck = DataIntegrityAuditor::FileCheck::full);
    void retranslate();
    void rebuild();
    QWidget* group(IntegritySeverity severity, const std::vector<const IntegrityFinding*>& findings);
    QWidget* card(const IntegrityFinding& finding);
    void applyFix(const IntegrityFinding& finding, QPushButton* button);

    AppContext& context_;
    CompanyScope& scope_;
    std::optional<Run> shown_;
    std::exception_ptr error_;
    bool waiting_ = false;
    int requested_ = 0;
    StyledLabel* title_;
    StyledLabel* subtitle_;
    QPushButton* refresh_;
    QVBoxLayout* body_;
    QWidget* allClear_ = nullptr;
    QWidget* progress_ = nullptr;
    QWidget* errorView_ = nullptr;
    QStringList headings_;
    QStringList findingTexts_;
    QList<QPushButton*> fixButtons_;
    QList<QPushButton*> voucherButtons_;
};
