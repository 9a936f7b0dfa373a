#pragma once

#include "core/money/big_int.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>

class AppDatabase;

// How a customer tends to pay, from the gaps between the posted vouchers on their ledger.
enum class PaymentHabit { notClassifiable, prompt, occasionallyLate, chronicallyLate };

// A reminder for the user's mail program; English only, addressed to no one yet.
struct CollectionsDraft {
    QString subject;
    QString body;

    bool operator==(const CollectionsDraft&) const = default;
};

// Drafts the follow-up for a customer who owes money, worded by their payment habit. It only
// reads the books.
class CollectionsDraftService {
public:
    // Fewer than two posted vouchers cannot be classified; otherwise the average of the whole-day
    // gaps between consecutive voucher dates: up to 30 days is prompt, above 60 chronically late.
    static PaymentHabit classifyPaymentHabit(AppDatabase& db, std::int64_t ledgerId);

    // The amount is written in major units with the currency's decimal places.
    static CollectionsDraft draftFollowUp(AppDatabase& db, const QString& companyName, std::optional<std::int64_t> daysSinceActivity,
                                          std::int64_t ledgerId, const QString& customerName, const BigInt& balanceMinor,
                                          std::int64_t decimalPlaces);

    // "mailto:?subject=...&body=..." with both parts encoded as URI components (a space is %20,
    // a line break %0A), so an ampersand or a question mark in them stays text.
    static QString reminderMailUrl(const CollectionsDraft& draft);

    // The reminder for one customer ledger as the dashboard drafts it: the days since the
    // ledger's last posted voucher (none without one), its name and its current balance. Throws
    // when no ledger has that id.
    static CollectionsDraft draftReminder(AppDatabase& db, const QString& companyName, std::int64_t ledgerId, const QDateTime& now,
                                          std::int64_t decimalPlaces);
};
