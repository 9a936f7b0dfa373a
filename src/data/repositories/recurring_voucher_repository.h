#pragma once

#include "data/repositories/posting_acknowledgements.h"

#include "core/money/big_int.h"
#include "core/platform/clock.h"
#include "data/db/app_database.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <vector>

class AccessGuard;
class QObject;
class TableWatch;
class VoucherRepository;

// One line of a template: debit positive, credit negative.
struct RecurringVoucherLineInput {
    std::int64_t ledgerId = 0;
    BigInt amountMinor{};
    std::int64_t currencyId = 0;
};


// Templates of vouchers posted again and again (rent, an instalment). Nothing posts by itself: a
// template whose due date has come is offered, and posting it writes a real voucher through the
// posting gate, dated now, and moves the due date one period on from the previous due date.
class RecurringVoucherRepository {
public:
    // Without a guard, create and setActive neither test the role nor write audit rows.
    RecurringVoucherRepository(AppDatabase& db, VoucherRepository& vouchers, const AccessGuard* guard = nullptr,
                               Clock clock = systemClock());

    std::int64_t create(RecurrenceFrequency frequency, const std::vector<RecurringVoucherLineInput>& lines, const QString& name,
                        const std::optional<QString>& narration, const QDateTime& nextDueDate, VoucherType voucherType);
    void setActive(bool isActive, std::int64_t templateId);

    // Every template, active or not, by next due date.
    std::vector<RecurringVoucherTemplate> all() const;
    // The active templates due at or before `cutOff`, by due date.
    std::vector<RecurringVoucherTemplate> dueBy(const QDateTime& cutOff) const;
    std::vector<RecurringVoucherTemplateLine> linesFor(std::int64_t templateId) const;

    // Posts the template as a voucher and gives its id. A voucher held for approval still moves the
    // due date (and writes the audit row) before ApprovalRequiredException reaches the caller, so
    // one period cannot be posted twice; a refusal or warning moves nothing.
    std::int64_t postFromTemplate(const PostingAcknowledgements& acknowledgements, std::int64_t operatorId, std::int64_t templateId);

    // The due date one period after `dueDate`. Monthly, quarterly and yearly dates aim at the anchor
    // day (the due date's own day when none), clamped to the month's length, at local midnight;
    // weekly adds exactly seven days of 24 hours.
    static QDateTime advanceDueDate(const QDateTime& dueDate, RecurrenceFrequency frequency, std::optional<std::int64_t> anchorDay);

    TableWatch* watchAll(QObject* context, std::function<void(std::vector<RecurringVoucherTemplate>)> onResult,
                         std::function<void(std::exception_ptr)> onError = {}) const;
    // The cut-off is the end of today when the watch is made; it does not move while the watch lives.
    TableWatch* watchDueToday(QObject* context, std::function<void(std::vector<RecurringVoucherTemplate>)> onResult,
                              std::function<void(std::exception_ptr)> onError = {}) const;

private:
    AppDatabase& db_;
    VoucherRepository& vouchers_;
    const AccessGuard* guard_;
    Clock clock_;
};
