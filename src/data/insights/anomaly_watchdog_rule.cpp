#include "data/insights/anomaly_watchdog_rule.h"

#include "data/db/app_database.h"
#include "data/insights/insights_engine.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_map>
#include <vector>

namespace {

struct Posting {
    std::int64_t date = 0;  // Unix seconds
    std::int64_t voucherId = 0;
    std::int64_t amount = 0;  // signed, as stored
    double magnitude() const { return std::fabs(static_cast<double>(amount)); }
};

struct LedgerPostings {
    std::int64_t ledgerId = 0;
    std::vector<Posting> postings;
};

}  // namespace

std::optional<std::int64_t> AnomalyWatchdogRule::linesFrom(const InsightMoment& moment) const {
    return insight_values::firstSecondAtOrAfter(moment.windowStart(kWindowDays));
}

std::vector<Insight> AnomalyWatchdogRule::evaluate(AppDatabase& db, const InsightMoment& moment, const PostedLines& lines) const {
    const std::int64_t from = *linesFrom(moment);
    // A posting dated exactly at the recent start still belongs to the baseline.
    const qint64 recentStartMs = moment.now.addMSecs(-qint64(kRecentDays) * 86'400'000).toMSecsSinceEpoch();

    // Ledgers in the order their first posting of the window is read, oldest first.
    std::vector<LedgerPostings> ledgers;
    std::unordered_map<std::int64_t, std::size_t> slot;
    for (const PostedLine& line : lines.since(from)) {
        auto [at, added] = slot.try_emplace(line.ledgerId, ledgers.size());
        if (added) ledgers.push_back({line.ledgerId, {}});
        ledgers[at->second].postings.push_back({line.date, line.voucherId, line.amount});
    }

    struct Flag {
        std::int64_t ledgerId;
        std::int64_t voucherId;
        std::int64_t amount;   // signed, as stored
        std::int64_t average;  // the baseline's mean, whole minor units
    };
    std::vector<Flag> flags;
    for (const LedgerPostings& ledger : ledgers) {
        std::vector<double> baseline;
        std::vector<const Posting*> recent;
        for (const Posting& posting : ledger.postings) {
            if (posting.date * 1000 <= recentStartMs) {
                baseline.push_back(posting.magnitude());
            } else {
                recent.push_back(&posting);
            }
        }
        if (baseline.size() < kMinimumBaseline || recent.empty()) continue;
        double sum = 0;
        for (const double amount : baseline) sum += amount;
        const double mean = sum / static_cast<double>(baseline.size());
        double squares = 0;
        for (const double amount : baseline) squares += (amount - mean) * (amount - mean);
        const double deviation = std::sqrt(squares / static_cast<double>(baseline.size()));
        if (deviation == 0) continue;
        const double ceiling = mean + 3 * deviation;
        for (const Posting* posting : recent) {
            if (posting->magnitude() > ceiling) {
                flags.push_back({ledger.ledgerId, posting->voucherId, posting->amount, std::llround(mean)});
            }
        }
    }
    if (flags.empty()) return {};

    // Numbers and names only for what was flagged.
    std::map<std::int64_t, QString> numbers;
    std::map<std::int64_t, QString> names;
    for (const Flag& flag : flags) {
        if (!numbers.contains(flag.voucherId)) {
            numbers[flag.voucherId] = db.vouchers().selectSingle(QStringLiteral("WHERE id = ?"), {flag.voucherId}).voucherNumber;
        }
        if (!names.contains(flag.ledgerId)) {
            names[flag.ledgerId] = db.ledgers().selectSingle(QStringLiteral("WHERE id = ?"), {flag.ledgerId}).name;
        }
    }
    const std::int64_t places = InsightsEngine::baseDecimalPlaces(db);
    std::vector<Insight> insights;
    for (const Flag& flag : flags) {
        const QString& number = numbers.at(flag.voucherId);
        const QString& name = names.at(flag.ledgerId);
        Insight insight;
        insight.id = QStringLiteral("anomaly-") + number + QLatin1Char('-') + name;
        insight.severity = InsightSeverity::warning;
        insight.kind = InsightKind::unusualAmount;
        insight.args.insert(QStringLiteral("ledger"), name);
        insight.args.insert(QStringLiteral("voucher"), number);
        insight.args.insert(QStringLiteral("amount"), InsightsEngine::wholeMajorUnits(boost::multiprecision::abs(BigInt(flag.amount)), places));
        insight.args.insert(QStringLiteral("average"), InsightsEngine::wholeMajorUnits(flag.average, places));
        insights.push_back(std::move(insight));
    }
    // Voucher numbers compared character code by character code, so V-10 comes before V-9.
    return insight_values::firstInOrder(
        std::move(insights),
        [](const Insight& a, const Insight& b) {
            return QString::compare(a.arg(QStringLiteral("voucher")), b.arg(QStringLiteral("voucher")), Qt::CaseSensitive) < 0;
        },
        kLimit);
}
