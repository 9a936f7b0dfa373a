/*
 * Callers build report bodies through these functions and see only QWidget, ids and callbacks, so
 * a change to a view's own header doesn't recompile them. A body that can lead further takes a
 * callback, and the caller decides what opening an id means.
 */
#pragma once

#include <QString>

#include <cstdint>
#include <functional>

// Forward declarations are enough because these types appear here only as references and pointers.
class AppContext;
class CompanyScope;
class QWidget;

// The bodies of the hub's frames for the reports and drill-downs built outside the hub's own
// statement and summary views. Each returns a new widget owned by `parent`.
QWidget* makeDayBookBody(AppContext& context, CompanyScope& scope, std::function<void(std::int64_t voucherId)> onOpenVoucher,
                         QWidget* parent);
QWidget* makeLedgerVoucherListBody(AppContext& context, CompanyScope& scope, std::int64_t ledgerId,
                                   std::function<void(std::int64_t)> onOpenVoucher, QWidget* parent);
QWidget* makeVoucherRegisterBody(AppContext& context, CompanyScope& scope, std::function<void(std::int64_t)> onOpenVoucher,
                                 QWidget* parent);
// The ledger's name comes with its id, so the callback needs no lookup to label what it opens.
QWidget* makeOutstandingBillsBody(AppContext& context, CompanyScope& scope,
                                  std::function<void(std::int64_t ledgerId, QString ledgerName)> onOpenLedger, QWidget* parent);
QWidget* makeVoucherDetailBody(AppContext& context, CompanyScope& scope, std::int64_t voucherId, QWidget* parent);
QWidget* makeVatReturnBody(AppContext& context, CompanyScope& scope, std::function<void(std::int64_t)> onOpenVoucher, QWidget* parent);
QWidget* makeStockSummaryBody(AppContext& context, CompanyScope& scope, QWidget* parent);
QWidget* makeStockAgeingBody(AppContext& context, CompanyScope& scope, QWidget* parent);
QWidget* makeBatchExpiryBody(AppContext& context, CompanyScope& scope, QWidget* parent);
QWidget* makeReferenceVoucherBrowserBody(AppContext& context, CompanyScope& scope, std::function<void(std::int64_t, QString)> onOpen,
                                         QWidget* parent);
// Takes the same std::int64_t as makeVoucherDetailBody, so the compiler won't notice an id passed
// to the wrong one.
QWidget* makeReferenceVoucherDetailBody(AppContext& context, CompanyScope& scope, std::int64_t voucherId, QWidget* parent);
