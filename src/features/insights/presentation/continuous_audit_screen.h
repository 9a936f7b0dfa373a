#pragma once

#include "core/widgets/watched_value.h"
#include "data/intelligence/continuous_audit_view.h"

#include <QWidget>

#include <optional>

class AppContext;
class CompanyScope;
class QPushButton;
class QScrollBar;
class QVBoxLayout;

// The behavioural review of the open year for managers and owners: every finding of the
// continuous audit as a risk badge, a plain sentence and a link to each voucher it names, then
// the checks that could not run with their reason. Other roles read why they cannot see it, and
// the audit is not run for them. It reads only, and runs again after every change of the books.
// A large year can give tens of thousands of findings: their cards are made a page at a time, the
// next page as the reader comes near the end of those shown.
class ContinuousAuditScreen : public QWidget {
    Q_OBJECT

public:
    ContinuousAuditScreen(AppContext& context, CompanyScope& scope, QWidget* parent);

    bool isLoaded() const { return view_.isLoaded() || view_.error(); }
    // Every text shown, in order: a finding as "badge | sentence | links".
    QStringList texts() const { return texts_ + findingTexts_ + closingTexts_; }
    // The voucher links of every finding shown, in order.
    QList<QPushButton*> voucherLinks() const { return links_; }

protected:
    bool event(QEvent* event) override;

private:
    void recompute();
    void rebuild();
    QWidget* findingRow(const ContinuousFinding& finding, const std::map<std::int64_t, QString>& numbers, QWidget* host);
    // Adds the next page of finding cards.
    void showMoreFindings();
    // Adds pages while the end of the findings shown is in view or near it.
    void followScrolling();

    AppContext& context_;
    CompanyScope& scope_;
    WatchedValue<std::optional<ContinuousAuditView>> view_;
    QVBoxLayout* body_;
    QScrollBar* scrolling_;
    // The cards of the findings shown, and the first finding not shown yet.
    QVBoxLayout* findings_ = nullptr;
    std::size_t nextFinding_ = 0;
    // The texts before the findings, of the findings shown, and after them.
    QStringList texts_;
    QStringList findingTexts_;
    QStringList closingTexts_;
    QList<QPushButton*> links_;
};
