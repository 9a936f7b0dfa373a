#pragma once

#include "core/widgets/watched_value.h"
#include "data/intelligence/continuous_audit_view.h"

#include <QWidget>

#include <optional>

class AppContext;
class CompanyScope;
class QPushButton;
class QVBoxLayout;

// The behavioural review of the open year for managers and owners: every finding of the
// continuous audit as a risk badge, a plain sentence and a link to each voucher it names, then
// the checks that could not run with their reason. Other roles read why they cannot see it, and
// the audit is not run for them. It reads only, and runs again after every change of the books.
class ContinuousAuditScreen : public QWidget {
    Q_OBJECT

public:
    ContinuousAuditScreen(AppContext& context, CompanyScope& scope, QWidget* parent);

    bool isLoaded() const { return view_.isLoaded() || view_.error(); }
    // Every text shown, in order: a finding as "badge | sentence | links".
    QStringList texts() const { return texts_; }
    // The voucher links of every finding, in order.
    QList<QPushButton*> voucherLinks() const { return links_; }

protected:
    bool event(QEvent* event) override;

private:
    void recompute();
    void rebuild();
    QWidget* findingRow(const ContinuousFinding& finding, const std::map<std::int64_t, QString>& numbers);

    AppContext& context_;
    CompanyScope& scope_;
    WatchedValue<std::optional<ContinuousAuditView>> view_;
    QVBoxLayout* body_;
    QStringList texts_;
    QList<QPushButton*> links_;
};
