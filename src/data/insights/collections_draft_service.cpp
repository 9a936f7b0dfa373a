/*
 * Writes a payment reminder for one customer ledger, in a tone set by how far apart its posted
 * lines usually lie. draftReminder reads the ledger and the days since its last posting and passes
 * them to draftFollowUp, which asks classifyPaymentHabit for the habit and picks one of three
 * texts. reminderMailUrl turns a finished draft into a mail link. Nothing is stored or sent here.
 */
#include "data/insights/collections_draft_service.h"

#include "core/money/money.h"
#include "data/db/app_database.h"

#include <QUrl>

#include <vector>

// Averages the gaps between neighbouring posted lines of the ledger, whatever their voucher type.
// Lines on days 0, 40 and 100 give gaps of 40 and 60, an average of 50 and so occasionalLate. An
// average of exactly 30 is still prompt, and exactly 60 still occasionalLate.
PaymentHabit CollectionsDraftService::classifyPaymentHabit(AppDatabase& db, std::int64_t ledgerId) {
    std::vector<QDateTime> dates;
    db.customSelectEach(QStringLiteral("SELECT v.voucher_date FROM voucher_entries e JOIN vouchers v ON v.id = e.voucher_id "
                                       "WHERE e.ledger_id = ? AND v.status = ? ORDER BY v.voucher_date, v.id, e.id"),
                        {ledgerId, enumName(VoucherStatus::posted)},
                        [&](const ResultRow& row) { dates.push_back(ColumnTraits<QDateTime>::read(row.at(0))); });
    // One date makes no gap, and the division below needs at least one.
    if (dates.size() < 2) return PaymentHabit::unknown;
    double total = 0;
    // The division is between integers, so each gap is cut to whole days before it is added: 36
    // hours count as 1. Two lines with the same date add a gap of 0.
    for (std::size_t i = 1; i < dates.size(); ++i) total += static_cast<double>(dates[i - 1].msecsTo(dates[i]) / 86'400'000);
    const double average = total / static_cast<double>(dates.size() - 1);
    if (average <= 30) return PaymentHabit::prompt;
    if (average > 60) return PaymentHabit::chronicLate;
    return PaymentHabit::occasionalLate;
}

CollectionsDraft CollectionsDraftService::draftFollowUp(AppDatabase& db, const QString& companyName,
                                                        std::optional<std::int64_t> daysSinceActivity, std::int64_t ledgerId,
                                                        const QString& customerName, const BigInt& balanceMinor,
                                                        std::int64_t decimalPlaces) {
    const QString amount = Money(balanceMinor, decimalPlaces, QString()).toPlainText();
    // Stands in when the caller has no day count. A ledger without posted lines is classed as
    // unknown, and the text for that names no days.
    const QString days = daysSinceActivity ? QString::number(*daysSinceActivity) + QStringLiteral(" days") : QStringLiteral("some time");
    const QString dear = QStringLiteral("Dear ") + customerName + QStringLiteral(",\n\n");
    const QString regards = QStringLiteral("\n\nRegards,\n") + companyName;
    switch (classifyPaymentHabit(db, ledgerId)) {
    case PaymentHabit::chronicLate:
        return {QStringLiteral("Final notice: overdue balance with ") + companyName,
                dear + QStringLiteral("This is a final notice regarding an outstanding balance of ") + amount +
                    QStringLiteral(", with no activity recorded in ") + days +
                    QStringLiteral(". Please arrange payment immediately, or contact us right away to discuss a payment plan.") + regards};
    case PaymentHabit::occasionalLate:
        return {QStringLiteral("Reminder: outstanding balance with ") + companyName,
                dear + QStringLiteral("We wanted to follow up on an outstanding balance of ") + amount + QStringLiteral(", last active ") + days +
                    QStringLiteral(" ago. Please let us know if you have any questions, or if there's anything we can do to help arrange payment.") +
                    regards};
    // Too little history is treated like a good payer, so the mildest wording after the switch
    // serves both.
    case PaymentHabit::prompt:
    case PaymentHabit::unknown:
        break;
    }
    return {QStringLiteral("Friendly reminder: balance with ") + companyName,
            dear + QStringLiteral("Just a friendly reminder of an outstanding balance of ") + amount +
                QStringLiteral(". We appreciate your business and wanted to check in — please reach out if there's anything we can help with.") +
                regards};
}

// Subject and body are encoded separately, so an ampersand or line break in a name or text cannot
// end a field early. The encoded form is plain ASCII, which makes the Latin-1 conversion lossless.
QString CollectionsDraftService::reminderMailUrl(const CollectionsDraft& draft) {
    const auto encode = [](const QString& text) { return QString::fromLatin1(QUrl::toPercentEncoding(text)); };
    return QStringLiteral("mailto:?subject=") + encode(draft.subject) + QStringLiteral("&body=") + encode(draft.body);
}

CollectionsDraft CollectionsDraftService::draftReminder(AppDatabase& db, const QString& companyName, std::int64_t ledgerId,
                                                        const QDateTime& now, std::int64_t decimalPlaces) {
    const Ledger ledger = db.ledgers().selectSingle(QStringLiteral("WHERE id = ?"), {ledgerId});
    std::optional<std::int64_t> days;
    // With nothing posted the query gives no row, the callback does not run and days stays empty.
    // Otherwise the age is cut to whole days, so 47 days and 20 hours become 47.
    db.customSelectEach(QStringLiteral("SELECT v.voucher_date FROM voucher_entries e JOIN vouchers v ON v.id = e.voucher_id "
                                       "WHERE e.ledger_id = ? AND v.status = ? ORDER BY v.voucher_date DESC LIMIT 1"),
                        {ledgerId, enumName(VoucherStatus::posted)}, [&](const ResultRow& row) {
                            days = ColumnTraits<QDateTime>::read(row.at(0)).msecsTo(now) / 86'400'000;
                        });
    return draftFollowUp(db, companyName, days, ledgerId, ledger.name, ledger.currentBalanceMinor, decimalPlaces);
}
