/*
 * Translates stored audit entries into readable text in the chosen language. Actions and field
 * names are looked up in two fixed tables, while a value is rendered according to the last key of
 * its path, recursing through arrays and objects. The name and number lookups are filled by the
 * caller beforehand: collectVoucherIds gathers the voucher ids from the same values, and the
 * numbers found for them are then passed to the constructor. A helper that cannot interpret its
 * value hands it back to the renderer with an empty key, which leads to plain output.
 */
#include "features/reports/presentation/audit_value_text.h"

#include "core/localization/accounting_labels.h"
#include "core/localization/bilingual_text.h"
#include "core/money/money.h"
#include "data/db/sql/enum_traits.h"

#include <QRegularExpression>
#include <QStringList>

#include <array>
#include <utility>

namespace {

// The stored name is compared as Latin-1, so it must stay within that character set; the text
// beside it holds both languages.
struct Named {
    const char* stored;
    BilingualText text;
};

// Built on the first call and kept for the life of the program, so the pointers find returns into
// it remain valid.
const auto& actions() {
    static const auto table = std::to_array<Named>({
        {"post", {"Posted", "رُحِّل"}},
        {"reverse", {"Reversed", "عُكس"}},
        {"post_reference_voucher", {"Recorded", "سُجِّل"}},
        {"mark_order_fulfilled", {"Marked fulfilled", "عُلِّم منفَّذًا"}},
        {"reopen_order", {"Reopened", "أُعيد فتحه"}},
        {"duplicate_warning_overridden", {"Posted despite a possible duplicate", "رُحِّل رغم احتمال التكرار"}},
        {"duplicate_invoice_warning_overridden", {"Posted despite a possible duplicate invoice", "رُحِّل رغم احتمال تكرار الفاتورة"}},
        {"credit_warning_overridden", {"Posted despite the credit warning", "رُحِّل رغم تحذير الائتمان"}},
    });
    return table;
}

// Different stored keys may share a label, as "lines" and "entries" do, so a label cannot be
// turned back into its key.
const auto& fields() {
    static const auto table = std::to_array<Named>({
        {"voucherType", {"Voucher type", "نوع المستند"}},
        {"voucherNumber", {"Voucher number", "رقم المستند"}},
        {"voucherDate", {"Date", "التاريخ"}},
        {"narration", {"Narration", "البيان"}},
        {"lines", {"Lines", "البنود"}},
        {"entries", {"Lines", "البنود"}},
        {"ledgerId", {"Ledger", "الحساب"}},
        {"partyLedgerId", {"Party", "الطرف"}},
        {"amountMinor", {"Amount", "المبلغ"}},
        {"rateMinor", {"Rate", "السعر"}},
        {"quantityMinor", {"Quantity", "الكمية"}},
        {"stockItemId", {"Item", "الصنف"}},
        {"voucherId", {"Voucher", "المستند"}},
        {"originalVoucherId", {"Reverses", "يعكس"}},
        {"reversalVoucherId", {"Reversed by", "عُكس بالمستند"}},
        {"reversedBy", {"Reversed by", "عُكس بالمستند"}},
        {"fulfilled", {"Fulfilled", "منفَّذ"}},
        {"conflictingVoucherId", {"Possible duplicate of", "تكرار محتمل للمستند"}},
        {"conflictingVoucherNumber", {"Possible duplicate of", "تكرار محتمل للمستند"}},
        {"conflictingVoucherDate", {"Its date", "تاريخه"}},
    });
    return table;
}

// A case-sensitive scan that returns the first match, or null for an unknown name, which leaves
// the fallback to the caller.
const BilingualText* find(const auto& table, const QString& stored) {
    for (const Named& named : table) {
        if (stored == QLatin1String(named.stored)) return &named.text;
    }
    return nullptr;
}

// "lines[1].amountMinor" gives "amountMinor"; "lines[1]" gives "lines".
QString lastKey(const QString& path) {
    QString key = path.section(QLatin1Char('.'), -1);
    return key.left(key.indexOf(QLatin1Char('[')) < 0 ? key.size() : key.indexOf(QLatin1Char('[')));
}

// The suffix test is case-sensitive: "partyLedgerId" passes by its ending, while plain "ledgerId"
// has a small l and needs the separate comparison.
bool isLedgerKey(const QString& key) { return key == QLatin1String("ledgerId") || key.endsWith(QLatin1String("LedgerId")); }
bool isVoucherKey(const QString& key) {
    // "reversedBy" holds a voucher id without the usual ending, so it is named explicitly.
    // "conflictingVoucherNumber" does not qualify and is shown as stored.
    return key == QLatin1String("voucherId") || key.endsWith(QLatin1String("VoucherId")) || key == QLatin1String("reversedBy");
}
// Quantities also end in "Minor" but are not money, so "quantityMinor" is kept out and does not
// get a currency symbol.
bool isAmountKey(const QString& key) { return key.endsWith(QLatin1String("Minor")) && !key.startsWith(QLatin1String("quantity")); }
bool isMomentKey(const QString& key) { return key.endsWith(QLatin1String("Date")) || key.endsWith(QLatin1String("At")); }

// Strings, fractions and other types give no id; the callers then skip the value or show it as it
// is.
std::optional<std::int64_t> idOf(const Json& value) {
    if (value.is_number_integer()) return value.get<std::int64_t>();
    return std::nullopt;
}

}  // namespace

AuditValueText::AuditValueText(AppLanguage language, QHash<std::int64_t, QString> ledgerNames, QHash<std::int64_t, QString> voucherNumbers,
                               std::optional<Currency> base)
    : language_(language), ledgerNames_(std::move(ledgerNames)), voucherNumbers_(std::move(voucherNumbers)), base_(std::move(base)) {}

// Must recognise the same keys as the rendering does, which is why both go through isVoucherKey.
// Ids are added to the set without clearing it, so one set can gather from several values, and
// duplicates collapse.
void AuditValueText::collectVoucherIds(const QString& path, const Json& value, QSet<std::int64_t>& ids) {
    const QString key = lastKey(path);
    if (isVoucherKey(key)) {
        if (const auto id = idOf(value)) ids.insert(*id);
    }
    if (value.is_array()) {
        // Array items keep the path of their array, so a list of ids under a voucher key is
        // collected item by item. Object members below start afresh from their own key.
        for (const Json& item : value) collectVoucherIds(path, item, ids);
    } else if (value.is_object()) {
        for (auto it = value.begin(); it != value.end(); ++it) collectVoucherIds(QString::fromStdString(it.key()), it.value(), ids);
    }
}

// An action missing from the table is still made legible: "cancel_order" would become "Cancel
// order", in English letters whatever the language.
QString AuditValueText::action(const QString& stored) const {
    if (const BilingualText* known = find(actions(), stored)) return known->in(language_);
    QString words = stored;
    words.replace(QLatin1Char('_'), QLatin1Char(' '));
    // Indexing an empty string is out of range, hence the check.
    if (!words.isEmpty()) words[0] = words[0].toUpper();
    return words;
}

QString AuditValueText::field(const QString& key) const {
    const BilingualText* known = find(fields(), key);
    return known ? known->in(language_) : key;
}

QString AuditValueText::path(const QString& stored) const {
    // The first group takes the name up to a bracket, the second the bracketed index. "lines[1]"
    // splits into "lines" and "[1]", so the name can be translated and the index kept.
    static const QRegularExpression piece(QStringLiteral("^([^\\[]*)(\\[.*\\])?$"));
    QStringList parts;
    for (const QString& step : stored.split(QLatin1Char('.'))) {
        const QRegularExpressionMatch match = piece.match(step);
        parts << (match.captured(2).isEmpty() ? field(match.captured(1)) : field(match.captured(1)) + QLatin1Char(' ') + match.captured(2));
    }
    return parts.join(QStringLiteral(" › "));
}

QString AuditValueText::value(const QString& path, const Json& value) const { return render(lastKey(path), value); }

// The order of the tests matters. Null and containers come first, so the key-based helpers see
// scalars; the key decides next, and the JSON type last. An empty key matches none of the key
// tests, which is what ends the recursion when a helper hands a value back.
QString AuditValueText::render(const QString& key, const Json& value) const {
    if (value.is_null()) return QStringLiteral("—");
    if (value.is_array()) {
        QStringList items;
        // Items inherit the key of the array, so a list of ledger ids is written as a list of
        // names, one per line.
        for (const Json& item : value) items << render(key, item);
        return items.join(QLatin1Char('\n'));
    }
    if (value.is_object()) {
        // A line's ledger and amount need no names of their own: "Cash: 1.00".
        QString text;
        // Remembers whether the previous member was the ledger, since that decides the separator.
        // A ledger followed by its amount reads "Cash: 1.00", while other neighbours are parted by
        // a comma.
        bool afterLedger = false;
        for (auto it = value.begin(); it != value.end(); ++it) {
            const QString inner = QString::fromStdString(it.key());
            if (!text.isEmpty()) text += afterLedger ? QStringLiteral(": ") : QStringLiteral(", ");
            const QString rendered = render(inner, it.value());
            const bool speaksForItself = inner == QLatin1String("ledgerId") || inner == QLatin1String("amountMinor");
            text += speaksForItself ? rendered : field(inner) + QStringLiteral(": ") + rendered;
            afterLedger = inner == QLatin1String("ledgerId");
        }
        return text;
    }
    if (isLedgerKey(key)) return ledger(value);
    if (isVoucherKey(key)) return voucher(value);
    if (isAmountKey(key)) return money(value);
    if (isMomentKey(key)) return moment(value);
    if (key == QLatin1String("voucherType") && value.is_string()) {
        const QString stored = QString::fromStdString(value.get<std::string>());
        // A type name the enum does not know is shown as stored rather than dropped.
        const auto type = enumFromName<VoucherType>(stored);
        return type ? voucherTypeLabel(language_, *type) : stored;
    }
    if (value.is_boolean()) return value.get<bool>() ? (language_ == AppLanguage::english ? QStringLiteral("Yes") : QStringLiteral("نعم"))
                                                     : (language_ == AppLanguage::english ? QStringLiteral("No") : QStringLiteral("لا"));
    if (value.is_string()) return QString::fromStdString(value.get<std::string>());
    // Numbers without a special key, such as quantities, end here as their JSON text.
    return QString::fromStdString(value.dump());
}

QString AuditValueText::ledger(const Json& value) const {
    const auto id = idOf(value);
    if (!id) return render(QString(), value);
    // An id without a known name still identifies its ledger: 12 becomes "#12".
    return ledgerNames_.value(*id, QStringLiteral("#%1").arg(*id));
}

QString AuditValueText::voucher(const Json& value) const {
    const auto id = idOf(value);
    if (!id) return render(QString(), value);
    // Ids absent from the numbers given to the constructor are shown the same way, with a leading
    // "#".
    return voucherNumbers_.value(*id, QStringLiteral("#%1").arg(*id));
}

// Takes a JSON integer or a string of digits; the string form can carry amounts beyond 64 bits,
// since it goes straight to BigInt.
QString AuditValueText::money(const Json& value) const {
    std::optional<BigInt> minor;
    if (value.is_number_integer()) minor = BigInt(value.get<std::int64_t>());
    if (value.is_string()) {
        const std::string digits = value.get<std::string>();
        // Just an optional minus and digits are accepted, so text such as "12.5" never reaches
        // BigInt and is shown unchanged.
        static const QRegularExpression integer(QStringLiteral("^-?[0-9]+$"));
        if (integer.match(QString::fromStdString(digits)).hasMatch()) minor = BigInt(digits);
    }
    if (!minor) return render(QString(), value);
    // Without a currency, amounts are shown with two decimal places and no symbol.
    return Money(*minor, base_ ? base_->decimalPlaces : 2, base_ ? base_->symbol : QString()).format();
}

QString AuditValueText::moment(const Json& value) const {
    if (!value.is_string()) return render(QString(), value);
    const QString stored = QString::fromStdString(value.get<std::string>());
    // Text that does not parse as an ISO moment is returned as stored.
    const QDateTime parsed = QDateTime::fromString(stored, Qt::ISODateWithMs);
    return parsed.isValid() ? formatTimestamp(parsed) : stored;
}

QString AuditValueText::formatTimestamp(const QDateTime& moment) {
    // The conversion has to precede taking the date apart, as it can change the day: 23:30 UTC on
    // 6 March is 02:30 on 7 March at UTC+3.
    const QDateTime local = moment.toLocalTime();
    return local.toString(QStringLiteral("dd/MM/")) + QString::number(local.date().year()) + local.toString(QStringLiteral(" HH:mm"));
}
