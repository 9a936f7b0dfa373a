/*
 * Keeps templates of balanced vouchers, lists those that have come due and turns one into a real
 * voucher on request. A template is a header row plus ordered line rows, written together by
 * create. Posting reads both back, passes them to the voucher repository and, in the same
 * transaction, moves the due date on and writes an audit row. The due date is what marks a period
 * as done, so the voucher and the new date must be committed or rolled back together. The watches
 * run the same list queries as the plain reads.
 */
#include "data/repositories/recurring_voucher_repository.h"

#include "data/db/sql/column_types.h"
#include "data/db/sql/enum_traits.h"
#include "data/db/sql/table_watch.h"
#include "data/rbac/access_guard.h"
#include "data/refusal/refused_argument.h"
#include "data/refusal/refused_state.h"
#include "data/repositories/approval_required_exception.h"
#include "data/repositories/audit_compliance_repository.h"
#include "data/repositories/sync/delta_sync_queue_repository.h"
#include "data/repositories/voucher_numbering.h"
#include "data/repositories/voucher_repository.h"

#include <QDate>
#include <QTime>

#include <algorithm>

namespace {

// Audit details borrow the sync queue's date format instead of defining a second one.
Json dateText(const QDateTime& value) { return DeltaSyncQueueRepository::isoDateTimeText(value); }

// An anchor past the month's end falls back to its last day: 31 gives 30 in April and 29 in
// February 2024. Just the upper end is clamped, so the anchor must be at least 1.
QDateTime localMidnight(int year, int month, std::int64_t anchor) {
    const int days = QDate(year, month, 1).daysInMonth();
    return QDateTime(QDate(year, month, int(std::min<std::int64_t>(anchor, days))), QTime(0, 0));
}

// Months are counted from year 0 with January as 0, so the year carries over by division. November
// 2024 plus 3 is 2024 * 12 + 10 + 3 = 24301, which gives year 2025, remainder 1, hence February
// 2025.
QDateTime addMonths(const QDateTime& date, int months, std::int64_t anchor) {
    const int count = date.date().year() * 12 + (date.date().month() - 1) + months;
    return localMidnight(count / 12, count % 12 + 1, anchor);
}

}  // namespace

// The database, the voucher repository and the guard are not owned and must outlive this object.
RecurringVoucherRepository::RecurringVoucherRepository(AppDatabase& db, VoucherRepository& vouchers, const AccessGuard* guard,
                                                       Clock clock)
    : db_(db), vouchers_(vouchers), guard_(guard), clock_(std::move(clock)) {}

std::int64_t RecurringVoucherRepository::create(RecurrenceFrequency frequency, const std::vector<RecurringVoucherLineInput>& lines,
                                                const QString& name, const std::optional<QString>& narration,
                                                const QDateTime& nextDueDate, VoucherType voucherType) {
    if (guard_) guard_->require(OperatorPermissions::canEditMasterData, GuardedAction::createRecurringVouchers);
    if (lines.empty()) {
        throw RefusedArgument(QStringLiteral("A recurring template must have at least one line"), RefusalReason::templateNeedsLines);
    }
    // With debits positive and credits negative, 50000 and -50000 sum to 0 and pass. The big
    // integer keeps a long list of large amounts from overflowing into a false zero.
    BigInt sum = 0;
    for (const RecurringVoucherLineInput& line : lines) sum += line.amountMinor;
    if (sum != 0) {
        throw RefusedArgument(QStringLiteral("Template lines must balance to zero, same as any real voucher"),
                              RefusalReason::templateUnbalanced);
    }
    // Header, lines and audit row share one transaction, so a failing line cannot leave a header
    // without lines, which postFromTemplate would refuse.
    return db_.transaction([&] {
        auto row = RecurringVoucherTemplatesCompanion::insert(name, voucherType, frequency, nextDueDate);
        // The wanted day is stored apart from the due date because clamping loses it. A monthly
        // template first due on 31 January moves to 28 February and then, thanks to the anchor, to
        // 31 March instead of 28 March.
        row.anchorDay = std::optional<std::int64_t>(nextDueDate.date().day());
        row.narration = narration;
        const std::int64_t id = db_.recurringVoucherTemplates().insert(row);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            auto line = RecurringVoucherTemplateLinesCompanion::insert(id, lines[i].ledgerId, lines[i].amountMinor, lines[i].currencyId);
            // linesFor sorts by this index, so vouchers get their lines in the order given here.
            line.lineOrder = std::int64_t(i);
            db_.recurringVoucherTemplateLines().insert(line);
        }
        if (guard_) {
            guard_->record(QStringLiteral("recurring_template"), id, QStringLiteral("create"),
                           Json::object({{"name", JsonText::text(name)},
                                         {"voucherType", enumName(voucherType).toStdString()},
                                         {"frequency", enumName(frequency).toStdString()},
                                         {"nextDueDate", dateText(nextDueDate)},
                                         {"lines", std::int64_t(lines.size())}}));
        }
        return id;
    });
}

// Switching a template off hides it from dueBy but leaves its due date alone. One switched on
// again after that date has passed is therefore offered at once.
void RecurringVoucherRepository::setActive(bool isActive, std::int64_t templateId) {
    if (guard_) guard_->require(OperatorPermissions::canEditMasterData, GuardedAction::changeRecurringVouchers);
    RecurringVoucherTemplatesCompanion change;
    change.isActive = isActive;
    db_.recurringVoucherTemplates().update(change, QStringLiteral("WHERE id = ?"), {templateId});
    if (guard_) {
        guard_->record(QStringLiteral("recurring_template"), templateId, QStringLiteral("set_active"),
                       Json::object({{"isActive", isActive}}));
    }
}

std::vector<RecurringVoucherTemplate> RecurringVoucherRepository::all() const {
    return db_.recurringVoucherTemplates().select(QStringLiteral("ORDER BY next_due_date, id"));
}

std::vector<RecurringVoucherTemplate> RecurringVoucherRepository::dueBy(const QDateTime& cutOff) const {
    std::vector<RecurringVoucherTemplate> due;
    // Compared as instants, so that the stored form of the date cannot bend the comparison.
    for (RecurringVoucherTemplate& row : db_.recurringVoucherTemplates().select(QStringLiteral("WHERE is_active = 1 ORDER BY next_due_date, id"))) {
        // The cut-off itself still counts as due. Rows keep the order of the query, since they are
        // appended as they come.
        if (row.nextDueDate <= cutOff) due.push_back(std::move(row));
    }
    return due;
}

// An unknown template id gives an empty list, not an error.
std::vector<RecurringVoucherTemplateLine> RecurringVoucherRepository::linesFor(std::int64_t templateId) const {
    return db_.recurringVoucherTemplateLines().select(QStringLiteral("WHERE template_id = ? ORDER BY line_order, id"), {templateId});
}

// There are three ways out: the voucher is posted and its id returned, it is held and the
// transaction commits before the exception is thrown, or another exception leaves the transaction
// and undoes everything.
std::int64_t RecurringVoucherRepository::postFromTemplate(const PostingAcknowledgements& acknowledgements, std::int64_t operatorId,
                                                          std::int64_t templateId) {
    const RecurringVoucherTemplate tmpl = db_.recurringVoucherTemplates().selectSingle(QStringLiteral("WHERE id = ?"), {templateId});
    const std::vector<RecurringVoucherTemplateLine> lines = linesFor(templateId);
    if (lines.empty()) throw RefusedState(QStringLiteral("This template has no lines to post"), RefusalReason::templateNeedsLines);

    // The clock is read once, so voucher and audit row agree on the date. A template due on 1 May
    // and posted on 4 May gives a voucher dated 4 May.
    const QDateTime voucherDate = clock_();
    const QString number = VoucherNumbering(db_).next(tmpl.voucherType);

    // Declared outside the transaction so that the exception can be carried past the commit.
    // Thrown from inside, it would roll back the stored approval request and the moved due date.
    std::optional<ApprovalRequiredException> held;
    const std::optional<std::int64_t> voucherId = db_.transaction([&]() -> std::optional<std::int64_t> {
        NewVoucher voucher{.voucherType = tmpl.voucherType,
                           .voucherNumber = number,
                           .voucherDate = voucherDate,
                           .narration = tmpl.narration,
                           .operatorId = operatorId,
                           .acknowledgeDuplicateWarning = acknowledgements.duplicateWarning,
                           .acknowledgeCreditWarning = acknowledgements.creditWarning,
                           .acknowledgeDuplicateInvoiceWarning = acknowledgements.duplicateInvoiceWarning};
        for (const RecurringVoucherTemplateLine& line : lines) {
            voucher.lines.push_back(VoucherLineInput{.ledgerId = line.ledgerId, .amountMinor = line.amountMinor, .currencyId = line.currencyId});
        }
        std::optional<std::int64_t> posted;
        // Just the approval case is caught. Afterwards exactly one of posted and held has a value,
        // on which the audit details and the final return rely.
        try {
            posted = vouchers_.postVoucher(voucher);
        } catch (const ApprovalRequiredException& e) {
            // The request is already stored in this transaction: the period counts as done.
            held = e;
        }

        RecurringVoucherTemplatesCompanion change;
        // Counting starts from the old due date, not from the voucher date, so missed periods are
        // not skipped. A monthly template due on 1 March and posted on 10 May moves to 1 April and
        // is still due.
        change.nextDueDate = advanceDueDate(tmpl.nextDueDate, tmpl.frequency, tmpl.anchorDay);
        db_.recurringVoucherTemplates().update(change, QStringLiteral("WHERE id = ?"), {templateId});

        Json details = Json::object();
        details["templateId"] = templateId;
        details["templateName"] = JsonText::text(tmpl.name);
        if (posted) details["resultingVoucherId"] = *posted;
        if (held) details["approvalRequestId"] = held->approvalRequestId();
        details["voucherDate"] = dateText(voucherDate);
        // This row is written with or without a guard, unlike those of create and setActive.
        AuditComplianceRepository(db_, clock_)
            .logAction(posted ? QStringLiteral("posted_from_template") : QStringLiteral("submitted_from_template"), details, templateId,
                       QStringLiteral("recurring_voucher_template"), operatorId);
        return posted;
    });
    // Reached after the commit. When nothing was held, the id below is certain to be set.
    if (held) throw *held;
    return *voucherId;
}

QDateTime RecurringVoucherRepository::advanceDueDate(const QDateTime& dueDate, RecurrenceFrequency frequency,
                                                     std::optional<std::int64_t> anchorDay) {
    const std::int64_t anchor = anchorDay.value_or(dueDate.date().day());
    switch (frequency) {
    // 604800 is 7 * 86400 seconds. The anchor plays no part here, and the time of day is not reset
    // to midnight as in the other cases.
    case RecurrenceFrequency::weekly: return dueDate.addSecs(604800);
    case RecurrenceFrequency::monthly: return addMonths(dueDate, 1, anchor);
    case RecurrenceFrequency::quarterly: return addMonths(dueDate, 3, anchor);
    // Going through the clamp matters for leap days: with anchor 29, 29 February 2024 becomes 28
    // February 2025, and the 2028 date is the 29th again.
    case RecurrenceFrequency::yearly: return localMidnight(dueDate.date().year() + 1, dueDate.date().month(), anchor);
    }
    // Reached just for a value outside the four frequencies, which leaves the date as it was.
    return dueDate;
}

// The query captures this object, so the repository must outlive the watch. The templates table is
// the one all() reads, hence the single name in the list.
TableWatch* RecurringVoucherRepository::watchAll(QObject* context, std::function<void(std::vector<RecurringVoucherTemplate>)> onResult,
                                                 std::function<void(std::exception_ptr)> onError) const {
    return watchQuery<std::vector<RecurringVoucherTemplate>>(db_, {QStringLiteral("recurring_voucher_templates")}, context,
                                                             [this] { return all(); }, std::move(onResult), std::move(onError));
}

TableWatch* RecurringVoucherRepository::watchDueToday(QObject* context,
                                                      std::function<void(std::vector<RecurringVoucherTemplate>)> onResult,
                                                      std::function<void(std::exception_ptr)> onError) const {
    // Taking the end of the day rather than the present moment means that a template due at 18:00
    // today is already offered in the morning.
    const QDateTime cutOff(clock_().date(), QTime(23, 59, 59));
    return watchQuery<std::vector<RecurringVoucherTemplate>>(db_, {QStringLiteral("recurring_voucher_templates")}, context,
                                                             [this, cutOff] { return dueBy(cutOff); }, std::move(onResult),
                                                             std::move(onError));
}
