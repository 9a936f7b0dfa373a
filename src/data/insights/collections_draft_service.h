#pragma once

#include "core/money/big_int.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>

class AppDatabase;

// How regularly a customer's ledger moves, from the gaps between its posted lines.
enum class PaymentHabit { prompt, occasionalLate, chronicLate, unknown };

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
    // Fewer than two posted lines on the ledger are unknown; otherwise the average of the
    // whole-day gaps between consecutive lines' voucher dates (two lines of one voucher are a gap
    // of nothing): up to 30 days is prompt, above 60 chronically late.
    static PaymentHabit classifyPaymentHabit(AppDatabase& db, std::int64_t ledgerId);

    // The amount is written in major units with the currency's decimal places.
    static CollectionsDraft draftFollowUp(AppDatabase& db, const QString& companyName, std::optional<std::int64_t> daysSinceActivity,
                                          std::int64_t ledgerId, const QString& customerName, const BigInt& balanceMinor,
                                          std::int64_t decimalPlaces);

    // "mailto:?subject=...&body=..." addressed to no one, with every character of both parts but
    // the unreserved ones (letters, digits, "-", ".", "_", "~") percent-encoded as UTF-8: a name
    // holding "&", "?", "=", "#" or "+" can neither add a header nor cut the body short.
    static QString reminderMailUrl(const CollectionsDraft& draft);

    // The reminder for one customer ledger as the dashboard drafts it: the days since the
    // ledger's last posted voucher (none without one), its name and its current balance. Throws
    // when no ledger has that id.
    static CollectionsDraft draftReminder(AppDatabase& db, const QString& companyName, std::int64_t ledgerId, const QDateTime& now,
                                          std::int64_t decimalPlaces);
};
