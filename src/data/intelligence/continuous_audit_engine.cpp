#include "data/intelligence/continuous_audit_engine.h"

#include "data/db/app_database.h"
#include "data/db/date_cuts.h"
#include "data/fraud/reversed_vouchers.h"
#include "data/intelligence/intelligence_permissions.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <functional>
#include <future>
#include <map>
#include <set>
#include <span>
#include <string>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

namespace {

constexpr std::int64_t kDaySeconds = 86'400;
// At most this many runs of vouchers already in date order are merged rather than sorted.
constexpr std::size_t kMergedRuns = 64;
// Fewer vouchers than this are not worth a thread of their own for the posting-time checks.
constexpr std::size_t kFewestVouchersPerSlice = 4096;

struct PostedVoucher {
    std::int64_t id = 0;
    VoucherType type = VoucherType::journal;
    // The voucher number, as stored (UTF-8), lies in `numbers` of the read that found it: most
    // vouchers are named by no finding, so a number becomes a string only when one is.
    const std::string* numbers = nullptr;
    std::size_t numberAt = 0;
    std::size_t numberSize = 0;
    std::int64_t date = 0;  // Unix seconds
    std::optional<std::int64_t> party;
    std::optional<std::int64_t> postedAt;  // Unix seconds
    // The sum of its lines above zero, read only for the types a check needs it of; none for a
    // voucher without such a line.
    std::optional<BigInt> debitTotal;
};

QString numberOf(const PostedVoucher& v) {
    return QString::fromUtf8(QByteArrayView(v.numbers->data() + v.numberAt, static_cast<qsizetype>(v.numberSize)));
}

using Vouchers = std::vector<const PostedVoucher*>;

// Stored type names that are none of ours lie between our names in the header index: each gap is
// looked into, and a voucher found there is refused as any read of its type refuses it.
void refuseUnknownTypes(AppDatabase& db) {
    std::vector<QString> names;
    for (const VoucherType type : enumValues<VoucherType>()) names.push_back(enumName(type));
    // In the index's own (binary) order.
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) { return a.toUtf8() < b.toUtf8(); });
    const QString posted = enumName(VoucherStatus::posted);
    const auto refuse = [](const ResultRow& row) { ColumnTraits<VoucherType>::read(row.at(0)); };
    const QString select = QStringLiteral("SELECT voucher_type FROM vouchers WHERE status = ? AND ");
    db.customSelectEach(select + QStringLiteral("voucher_type < ? LIMIT 1"), {posted, names.front()}, refuse);
    for (std::size_t i = 0; i + 1 < names.size(); ++i) {
        db.customSelectEach(select + QStringLiteral("voucher_type > ? AND voucher_type < ? LIMIT 1"), {posted, names[i], names[i + 1]}, refuse);
    }
    db.customSelectEach(select + QStringLiteral("voucher_type > ? LIMIT 1"), {posted, names.back()}, refuse);
}

// The posted vouchers of one stretch of dates, with their numbers side by side.
struct VoucherRead {
    std::vector<PostedVoucher> vouchers;
    std::string numbers;
};

// A stretch of voucher dates: from `from`, up to but not including `to`; an end left out is open.
struct DateRange {
    std::optional<std::int64_t> from;
    std::optional<std::int64_t> to;
};

// The posted vouchers' dates cut into `parts` stretches of equal length, the first and the last
// open at their outer ends, so that together they hold every voucher once whatever its date.
std::vector<DateRange> dateRanges(AppDatabase& db, std::size_t parts) {
    if (parts < 2) return {DateRange{}};
    // Each end on its own, so that each is one step along the date index.
    const QString posted = enumName(VoucherStatus::posted);
    const std::vector<ResultRow> ends = db.customSelect(QStringLiteral("SELECT (SELECT MIN(voucher_date) FROM vouchers WHERE status = ?), "
                                                                       "(SELECT MAX(voucher_date) FROM vouchers WHERE status = ?)"),
                                                        {posted, posted});
    if (ends.empty() || !ends.front().at(0).isInteger() || !ends.front().at(1).isInteger()) return {DateRange{}};
    std::vector<DateRange> ranges;
    std::optional<std::int64_t> from;
    for (const std::int64_t cut : dateCuts(ends.front().at(0).integer(), ends.front().at(1).integer(), parts)) {
        ranges.push_back({from, cut});
        from = cut;
    }
    ranges.push_back({from, std::nullopt});
    return ranges;
}

// The posted vouchers dated within `dates`, with the debit totals of the types in `totalled`. Read
// in place and type by type through the header index, which holds every column read and gives
// each type's vouchers in date order; the caller merges the types. Reading by type spares a string
// of the type on every row, and the debit totals come along, each through the debit lines' index,
// with the headers of the types that need them rather than in a second pass over those headers.
VoucherRead postedVouchers(AppDatabase& db, const std::set<VoucherType>& totalled, const DateRange& dates) {
    VoucherRead read;
    QString where = QStringLiteral(" FROM vouchers WHERE status = ? AND voucher_type = ?");
    if (dates.from) where += QStringLiteral(" AND voucher_date >= ?");
    if (dates.to) where += QStringLiteral(" AND voucher_date < ?");
    const QString headers = QStringLiteral("SELECT id, voucher_number, voucher_date, party_ledger_id, posted_at") + where;
    const QString withTotals = QStringLiteral("SELECT id, voucher_number, voucher_date, party_ledger_id, posted_at, "
                                              "(SELECT SUM(e.amount_minor) FROM voucher_entries e WHERE e.voucher_id = vouchers.id "
                                              "AND e.amount_minor > 0)") +
                               where;
    for (const VoucherType type : enumValues<VoucherType>()) {
        const bool isTotalled = totalled.contains(type);
        SqlParams params{enumName(VoucherStatus::posted), enumName(type)};
        if (dates.from) params.emplace_back(*dates.from);
        if (dates.to) params.emplace_back(*dates.to);
        db.customSelectEachInPlace(isTotalled ? withTotals : headers, params, [&](const RowCursor& row) {
            PostedVoucher& v = read.vouchers.emplace_back();
            v.id = row.integer(0);
            v.type = type;
            const QByteArrayView number = row.utf8(1);
            v.numberAt = read.numbers.size();
            v.numberSize = static_cast<std::size_t>(number.size());
            read.numbers.append(number.data(), v.numberSize);
            v.date = row.integer(2);
            if (!row.isNull(3)) v.party = row.integer(3);
            if (!row.isNull(4)) v.postedAt = row.integer(4);
            if (isTotalled && !row.isNull(5)) v.debitTotal = ColumnTraits<BigInt>::read(row.value(5));
        });
    }
    return read;
}

// Every posted voucher, with the debit totals of the types in `totalled`: the year's dates are cut
// into as many stretches as the database reads at once, each read on a connection of its own. Each
// stretch comes back type by type; every voucher knows where its number lies.
std::vector<VoucherRead> postedVouchers(AppDatabase& db, const std::set<VoucherType>& totalled) {
    refuseUnknownTypes(db);
    std::vector<std::function<VoucherRead(AppDatabase&)>> jobs;
    for (const DateRange& dates : dateRanges(db, db.readingConnections())) {
        jobs.push_back([&totalled, dates](AppDatabase& on) { return postedVouchers(on, totalled, dates); });
    }
    std::vector<VoucherRead> parts = db.readTogether(jobs);
    for (VoucherRead& part : parts) {
        for (PostedVoucher& v : part.vouchers) v.numbers = &part.numbers;
    }
    return parts;
}

// The hour and weekday of a posting time on the local clock; the weekday counts Monday as 1.
struct LocalHour {
    int hour = 0;
    int weekday = 0;
};

// The hour and weekday of posting times on the local clock (or a given zone's). Asking the time
// zone is costly beside everything else the review does per voucher, so the offset is asked once
// per UTC day and kept when it is the same at the day's first and last second, which holds for
// every day but those of a clock change; on those each time is asked on its own. With the offset
// known, the hour and weekday are worked out from the seconds alone.
class LocalClock {
public:
    explicit LocalClock(const std::optional<QTimeZone>& zone) : zone_(zone) {}

    LocalHour at(std::int64_t seconds) {
        auto known = offsets_.find(dayOf(seconds));
        if (known == offsets_.end()) {
            const std::int64_t day = dayOf(seconds);
            const int first = offsetAt(day * kDaySeconds);
            const int last = offsetAt(day * kDaySeconds + kDaySeconds - 1);
            known = offsets_.emplace(day, first == last ? std::optional<int>(first) : std::nullopt).first;
        }
        if (!known->second) {
            const QDateTime local = convert(seconds);
            return {local.time().hour(), local.date().dayOfWeek()};
        }
        const std::int64_t local = seconds + *known->second;
        const std::int64_t day = dayOf(local);
        // 1 January 1970 was a Thursday, the fourth day of the week.
        const std::int64_t weekday = ((day + 3) % 7 + 7) % 7 + 1;
        return {static_cast<int>((local - day * kDaySeconds) / 3600), static_cast<int>(weekday)};
    }

private:
    static std::int64_t dayOf(std::int64_t seconds) {
        return seconds >= 0 ? seconds / kDaySeconds : -((-seconds + kDaySeconds - 1) / kDaySeconds);
    }
    QDateTime convert(std::int64_t seconds) const {
        const QDateTime instant = QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
        return zone_ ? instant.toTimeZone(*zone_) : instant.toLocalTime();
    }
    int offsetAt(std::int64_t seconds) const { return convert(seconds).offsetFromUtc(); }

    std::optional<QTimeZone> zone_;
    std::unordered_map<std::int64_t, std::optional<int>> offsets_;
};

// The vouchers the spreadsheet import brought in, as its audit rows list them. A row whose
// snapshot is not JSON is passed over; so are members that are not whole numbers.
std::unordered_set<std::int64_t> importedVoucherIds(AppDatabase& db) {
    std::unordered_set<std::int64_t> ids;
    db.customSelectEach(QStringLiteral("SELECT canonical_snapshot_json FROM audit_compliance_log WHERE entity_type = ? AND action = ?"),
                        {QStringLiteral("data_import"), QStringLiteral("import")}, [&](const ResultRow& row) {
                            const QByteArray text = row.at(0).isNull() ? QByteArray() : ColumnTraits<QString>::read(row.at(0)).toUtf8();
                            const auto snapshot = nlohmann::json::parse(text.constData(), text.constData() + text.size(), nullptr, false);
                            if (!snapshot.is_object()) return;
                            const auto listed = snapshot.find("voucherIds");
                            if (listed == snapshot.end() || !listed->is_array()) return;
                            for (const auto& item : *listed) {
                                if (item.is_number_integer()) ids.insert(item.get<std::int64_t>());
                            }
                        });
    return ids;
}

QString number(const BigInt& value) { return bigIntToString(value); }
QString number(std::int64_t value) { return QString::number(value); }

ContinuousFinding finding(ContinuousCheck check, AuditRisk risk, std::vector<std::int64_t> ids, FindingDetails details) {
    return ContinuousFinding{check, risk, std::move(ids), std::move(details)};
}

using Limits = std::map<VoucherType, BigInt>;

// The limit of each voucher type with an active approval threshold; of several, the last read.
Limits approvalLimits(AppDatabase& db) {
    Limits limits;
    db.customSelectEach(QStringLiteral("SELECT voucher_type, threshold_amount_minor FROM approval_thresholds WHERE is_active = 1 ORDER BY id"), {},
                        [&](const ResultRow& row) {
                            limits[ColumnTraits<VoucherType>::read(row.at(0))] = ColumnTraits<BigInt>::read(row.at(1));
                        });
    return limits;
}

void approvalLimitSplitting(const Limits& limits, const Vouchers& vouchers, ContinuousAuditReport& report) {
    if (limits.empty()) {
        report.unavailableChecks.emplace(ContinuousCheck::approvalLimitSplitting, EngineMessage{EngineMessageCode::auditNoApprovalThresholds, {}});
        return;
    }
    // The band of each limit: from a tenth below it, whole minor units, up to and including it.
    std::map<VoucherType, std::pair<BigInt, BigInt>> bands;
    for (const auto& [type, limit] : limits) bands.emplace(type, std::pair<BigInt, BigInt>(limit - limit * 10 / 100, limit));

    // Candidates by party and type, groups in the order first met, each in date order.
    std::vector<Vouchers> groups;
    std::map<std::pair<std::int64_t, VoucherType>, std::size_t> slot;
    for (const PostedVoucher* v : vouchers) {
        if (!v->party) continue;
        const auto band = bands.find(v->type);
        if (band == bands.end()) continue;
        if (!v->debitTotal) continue;
        const auto& [floor, limit] = band->second;
        if (*v->debitTotal < floor || *v->debitTotal > limit) continue;
        const auto [at, added] = slot.try_emplace({*v->party, v->type}, groups.size());
        if (added) groups.emplace_back();
        groups[at->second].push_back(v);
    }
    for (const Vouchers& group : groups) {
        for (std::size_t start = 0; start + 1 < group.size(); ++start) {
            std::size_t end = start + 1;
            while (end < group.size() && group[end]->date - group[start]->date <= ContinuousAuditEngine::kSplittingWindowDays * kDaySeconds) ++end;
            if (end - start < 2) continue;
            std::vector<std::int64_t> ids;
            for (std::size_t i = start; i < end; ++i) ids.push_back(group[i]->id);
            report.findings.push_back(finding(ContinuousCheck::approvalLimitSplitting, AuditRisk::high, ids,
                                              {{QStringLiteral("count"), number(std::int64_t(ids.size()))},
                                               {QStringLiteral("voucherType"), enumName(group[start]->type)},
                                               {QStringLiteral("partyLedgerId"), number(*group[start]->party)},
                                               {QStringLiteral("windowDays"), number(ContinuousAuditEngine::kSplittingWindowDays)}}));
            break;
        }
    }
}

void roundNumberJournals(const Vouchers& vouchers, ContinuousAuditReport& report) {
    for (const PostedVoucher* v : vouchers) {
        if (v->type != VoucherType::journal) continue;
        const BigInt amount = v->debitTotal.value_or(BigInt(0));
        if (amount < 1'000'000 || amount % 100'000 != 0) continue;
        report.findings.push_back(finding(ContinuousCheck::roundNumberJournal, AuditRisk::medium, {v->id},
                                          {{QStringLiteral("amountMinor"), number(amount)}, {QStringLiteral("voucherNumber"), numberOf(*v)}}));
    }
}

void backdatedEntries(const Vouchers& own, ContinuousAuditReport& report) {
    for (const PostedVoucher* v : own) {
        if (!v->postedAt) continue;
        const std::int64_t lag = *v->postedAt - v->date;
        if (lag <= ContinuousAuditEngine::kBackdatedDays * kDaySeconds) continue;
        const AuditRisk risk = lag <= ContinuousAuditEngine::kBackdatedHighRiskDays * kDaySeconds ? AuditRisk::medium : AuditRisk::high;
        report.findings.push_back(finding(ContinuousCheck::backdatedEntry, risk, {v->id},
                                          {{QStringLiteral("daysBackdated"), number(lag / kDaySeconds)}, {QStringLiteral("voucherNumber"), numberOf(*v)}}));
    }
}

// The posting-time findings of `own`, in its order.
std::vector<ContinuousFinding> postingTimeFindings(std::span<const PostedVoucher* const> own, const std::optional<QTimeZone>& zone) {
    std::vector<ContinuousFinding> found;
    LocalClock clock(zone);
    // The few hours and weekdays findings name, written once each and shared by the findings.
    std::array<QString, 24> hours;
    for (std::size_t hour = 0; hour < hours.size(); ++hour) hours[hour] = number(std::int64_t(hour));
    const QString friday = number(std::int64_t(Qt::Friday));
    const QString saturday = number(std::int64_t(Qt::Saturday));
    for (const PostedVoucher* v : own) {
        if (!v->postedAt) continue;
        const LocalHour local = clock.at(*v->postedAt);
        const bool isNight = local.hour >= 22 || local.hour < 5;
        // Friday and Saturday are the weekend here.
        const bool isWeekend = local.weekday == Qt::Friday || local.weekday == Qt::Saturday;
        if (!isNight && !isWeekend) continue;
        const QString voucherNumber = numberOf(*v);
        if (isNight) {
            found.push_back(finding(ContinuousCheck::postedOutsideBusinessHours, AuditRisk::low, {v->id},
                                    {{QStringLiteral("hour"), local.hour >= 0 && local.hour < 24 ? hours[static_cast<std::size_t>(local.hour)]
                                                                                                 : number(std::int64_t(local.hour))},
                                     {QStringLiteral("voucherNumber"), voucherNumber}}));
        }
        if (isWeekend) {
            found.push_back(finding(ContinuousCheck::weekendPosting, AuditRisk::low, {v->id},
                                    {{QStringLiteral("weekday"), local.weekday == Qt::Friday ? friday : saturday},
                                     {QStringLiteral("voucherNumber"), voucherNumber}}));
        }
    }
    return found;
}

// The findings of both posting-time checks, in date order, or both checks unavailable when no own
// voucher carries a posting time. A large year can flag tens of thousands of vouchers, so the
// vouchers are cut into consecutive slices worked on at once and joined in their order.
std::vector<ContinuousFinding> postingTimeAnomalies(const Vouchers& own, const std::optional<QTimeZone>& zone, std::size_t slices,
                                                    ContinuousAuditReport& report) {
    if (std::none_of(own.begin(), own.end(), [](const PostedVoucher* v) { return v->postedAt.has_value(); })) {
        const EngineMessage reason{EngineMessageCode::auditNoPostingTimestamps, {}};
        report.unavailableChecks.emplace(ContinuousCheck::postedOutsideBusinessHours, reason);
        report.unavailableChecks.emplace(ContinuousCheck::weekendPosting, reason);
        return {};
    }
    slices = std::clamp<std::size_t>(std::min(slices, own.size() / kFewestVouchersPerSlice), 1, slices);
    const std::span<const PostedVoucher* const> all(own);
    const auto slice = [&](std::size_t k) { return all.subspan(all.size() * k / slices, all.size() * (k + 1) / slices - all.size() * k / slices); };
    std::vector<std::future<std::vector<ContinuousFinding>>> others;
    for (std::size_t k = 1; k < slices; ++k) others.push_back(std::async(std::launch::async, [&, k] { return postingTimeFindings(slice(k), zone); }));
    std::vector<ContinuousFinding> found = postingTimeFindings(slice(0), zone);
    for (auto& other : others) {
        std::vector<ContinuousFinding> more = other.get();
        found.insert(found.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
    }
    return found;
}

void sequentialCreditNotes(const Vouchers& vouchers, ContinuousAuditReport& report) {
    std::vector<Vouchers> groups;
    std::map<std::int64_t, std::size_t> slot;
    for (const PostedVoucher* v : vouchers) {
        if (v->type != VoucherType::creditNote || !v->party) continue;
        const auto [at, added] = slot.try_emplace(*v->party, groups.size());
        if (added) groups.emplace_back();
        groups[at->second].push_back(v);
    }
    for (const Vouchers& notes : groups) {
        for (std::size_t i = 0; i + 2 < notes.size(); ++i) {
            if (notes[i + 2]->date - notes[i]->date > ContinuousAuditEngine::kCreditNoteWindowDays * kDaySeconds) continue;
            report.findings.push_back(finding(ContinuousCheck::sequentialCreditNotes, AuditRisk::medium,
                                              {notes[i]->id, notes[i + 1]->id, notes[i + 2]->id},
                                              {{QStringLiteral("partyLedgerId"), number(*notes[i]->party)},
                                               {QStringLiteral("count"), number(std::int64_t(notes.size()))}}));
            break;
        }
    }
}

void duplicatePayments(const std::set<std::int64_t>& reversed, const Vouchers& vouchers, ContinuousAuditReport& report) {
    Vouchers payments;
    for (const PostedVoucher* v : vouchers) {
        if (v->type == VoucherType::payment && !reversed.contains(v->id)) payments.push_back(v);
    }
    if (payments.size() < 2) return;
    std::map<std::pair<std::int64_t, BigInt>, const PostedVoucher*> lastSeen;
    for (const PostedVoucher* v : payments) {
        // A payment without a debit line paid nothing that could be paid twice.
        if (!v->party || !v->debitTotal) continue;
        const std::pair<std::int64_t, BigInt> key{*v->party, *v->debitTotal};
        const auto earlier = lastSeen.find(key);
        if (earlier != lastSeen.end() && v->date - earlier->second->date <= ContinuousAuditEngine::kDuplicatePaymentDays * kDaySeconds) {
            report.findings.push_back(finding(ContinuousCheck::duplicatePayment, AuditRisk::high, {earlier->second->id, v->id},
                                              {{QStringLiteral("amountMinor"), number(*v->debitTotal)},
                                               {QStringLiteral("partyLedgerId"), number(*v->party)}}));
        }
        lastSeen[key] = v;
    }
}

}  // namespace

ContinuousAuditReport ContinuousAuditEngine::run(AppDatabase& db, OperatorRole role, const std::optional<QTimeZone>& zone) {
    IntelligencePermissions::require(role, FinancialCapability::audit);
    return db.onWorker([&] {
        // The checks that weigh amounts need the debit totals of the types with a limit, of the
        // journals and of the payments.
        const Limits limits = approvalLimits(db);
        std::set<VoucherType> totalled{VoucherType::payment, VoucherType::journal};
        for (const auto& [type, limit] : limits) totalled.insert(type);
        const std::vector<VoucherRead> parts = postedVouchers(db, totalled);
        std::size_t examined = 0;
        for (const VoucherRead& part : parts) examined += part.vouchers.size();
        // Sorted by keys laid side by side rather than through the pointers.
        struct Place {
            std::int64_t date;
            std::int64_t id;
            const PostedVoucher* voucher;
        };
        std::vector<Place> places;
        places.reserve(examined);
        for (const VoucherRead& part : parts) {
            for (const PostedVoucher& v : part.vouchers) places.push_back({v.date, v.id, &v});
        }
        const auto before = [](const Place& a, const Place& b) { return std::tie(a.date, a.id) < std::tie(b.date, b.id); };
        // The header index gives each stretch's vouchers type by type, each type's by date: a few
        // runs already in order, which merging puts together faster than sorting the whole. Any other order,
        // with many runs, is sorted whole.
        std::vector<std::size_t> runs{0};
        for (std::size_t i = 1; i < places.size() && runs.size() <= kMergedRuns; ++i) {
            if (before(places[i], places[i - 1])) runs.push_back(i);
        }
        if (runs.size() > kMergedRuns) {
            std::sort(places.begin(), places.end(), before);
        } else {
            runs.push_back(places.size());
            while (runs.size() > 2) {
                std::vector<std::size_t> merged{0};
                for (std::size_t k = 0; k + 1 < runs.size(); k += 2) {
                    const std::size_t end = k + 2 < runs.size() ? runs[k + 2] : runs[k + 1];
                    const auto first = places.begin();
                    std::inplace_merge(first + static_cast<std::ptrdiff_t>(runs[k]), first + static_cast<std::ptrdiff_t>(runs[k + 1]),
                                       first + static_cast<std::ptrdiff_t>(end), before);
                    merged.push_back(end);
                }
                runs = std::move(merged);
            }
        }
        Vouchers all;
        all.reserve(places.size());
        for (const Place& place : places) all.push_back(place.voucher);

        ContinuousAuditReport report;
        approvalLimitSplitting(limits, all, report);
        roundNumberJournals(all, report);
        const std::unordered_set<std::int64_t> imported = importedVoucherIds(db);
        // Without imported vouchers every voucher is the company's own.
        Vouchers own;
        if (!imported.empty()) {
            std::copy_if(all.begin(), all.end(), std::back_inserter(own), [&](const PostedVoucher* v) { return !imported.contains(v->id); });
        }
        const Vouchers& ownVouchers = imported.empty() ? all : own;
        backdatedEntries(ownVouchers, report);
        std::vector<ContinuousFinding> postingTimes = postingTimeAnomalies(ownVouchers, zone, db.readingConnections(), report);
        sequentialCreditNotes(all, report);
        // Both sides of every posted reversal, from the index of the reversals alone.
        duplicatePayments(ReversedVouchers::ids(db), all, report);
        // By risk, each risk's findings in the order found: one pass per risk moves each finding
        // once. The posting-time findings, all of low risk, come in their checks' place among them.
        std::vector<ContinuousFinding> byRisk;
        byRisk.reserve(report.findings.size() + postingTimes.size());
        for (const AuditRisk risk : enumValues<AuditRisk>()) {
            for (ContinuousFinding& f : report.findings) {
                if (f.risk == risk) byRisk.push_back(std::move(f));
            }
            if (risk == AuditRisk::low) std::move(postingTimes.begin(), postingTimes.end(), std::back_inserter(byRisk));
        }
        report.findings = std::move(byRisk);
        report.vouchersExamined = static_cast<std::int64_t>(examined);
        return report;
    });
}
