#pragma once

#include "core/widgets/watched_value.h"
#include "data/audit/voucher_audit_history.h"

#include <QDialog>

#include <cstdint>
#include <vector>

class CompanyScope;
class QPushButton;
class QVBoxLayout;
class ViewRecompute;

// What was done to one voucher, oldest first: each action with its time, its operator and the
// fields it changed against the action before it. It is read when the dialog opens and again
// whenever the books change while it is open; it changes nothing.
class VoucherAuditHistoryDialog : public QDialog {
    Q_OBJECT

public:
    VoucherAuditHistoryDialog(CompanyScope& scope, std::int64_t voucherId, QWidget* parent);
    ~VoucherAuditHistoryDialog() override;

    bool isLoaded() const { return history_.isLoaded() || history_.error(); }
    // Each action as its lines: "action | time", the operator, then the sentence or one line per
    // change as "path | before | after".
    QStringList entryTexts() const;
    QPushButton* closeButton() const { return close_; }
    int recomputeCount() const;

    // 07/03/2025 09:05 in local time.
    static QString formatTimestamp(const QDateTime& moment);
    // A stored value as the dialog writes it: "—" for null, texts without quotes, lists and maps
    // in brackets and braces.
    static QString renderValue(const Json& value);

protected:
    bool event(QEvent* event) override;

private:
    void recompute();
    void redraw();
    QWidget* entry(const VoucherAuditEntry& entry, QWidget* parent);

    CompanyScope& scope_;
    std::int64_t voucherId_;
    WatchedValue<std::vector<VoucherAuditEntry>> history_;
    ViewRecompute* recompute_ = nullptr;
    QVBoxLayout* content_;
    QPushButton* close_;
};

// Opens the dialog over `parent` without blocking; it deletes itself when closed.
VoucherAuditHistoryDialog* showVoucherAuditHistory(CompanyScope& scope, std::int64_t voucherId, QWidget* parent);
