#pragma once

#include "core/widgets/watched_value.h"
#include "data/audit/voucher_audit_history.h"
#include "data/db/tables/currencies_table.h"

#include <QDialog>
#include <QHash>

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
    // change as "field | before | after", all as the dialog writes them.
    QStringList entryTexts() const;
    QPushButton* closeButton() const { return close_; }
    int recomputeCount() const;

    // 07/03/2025 09:05 in local time.
    static QString formatTimestamp(const QDateTime& moment);

    // What one reading gives: the history and what its values refer to.
    struct Reading {
        std::vector<VoucherAuditEntry> entries;
        QHash<std::int64_t, QString> ledgerNames;
        QHash<std::int64_t, QString> voucherNumbers;
        std::optional<Currency> base;
    };

protected:
    bool event(QEvent* event) override;

private:
    void recompute();
    void redraw();
    QWidget* entry(const VoucherAuditEntry& entry, const class AuditValueText& values, QWidget* parent);

    CompanyScope& scope_;
    std::int64_t voucherId_;
    WatchedValue<Reading> history_;
    ViewRecompute* recompute_ = nullptr;
    QVBoxLayout* content_;
    QPushButton* close_;
};

// Opens the dialog over `parent` without blocking; it deletes itself when closed.
VoucherAuditHistoryDialog* showVoucherAuditHistory(CompanyScope& scope, std::int64_t voucherId, QWidget* parent);
