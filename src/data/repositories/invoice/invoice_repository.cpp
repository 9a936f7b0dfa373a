/*
 * Builds the printable invoice in two steps. buildInvoiceForVoucher reads one posted sale with its
 * entries, ledgers, stock lines and e-invoice records, works out buyer, VAT, lines and totals in
 * minor units, and turns each sum into text only as it goes into the document. applySellerProfile
 * then lays the company profile over that result without touching the database. Entries are
 * signed, debits above zero and credits below, so line amounts and VAT are taken by absolute
 * value.
 */
#include "data/repositories/invoice/invoice_repository.h"

#include "core/money/money.h"
#include "data/db/app_database.h"
#include "data/refusal/refused_argument.h"
#include "data/refusal/refused_state.h"

#include <map>
#include <set>

namespace {

// Keeps the order first line, second line, city and leaves out absent parts, so the printed block
// has no gap for them. A part that is present but empty still takes a line.
QStringList addressLines(const std::optional<QString>& line1, const std::optional<QString>& line2,
                         const std::optional<QString>& city) {
    QStringList lines;
    for (const auto* part : {&line1, &line2, &city}) {
        if (*part) lines << **part;
    }
    return lines;
}

}  // namespace

InvoicePdfDocument InvoiceRepository::buildInvoiceForVoucher(std::int64_t voucherId, const QString& sellerName) {
    return db_.onWorker([&] {
        const Voucher voucher = db_.vouchers().selectSingle(QStringLiteral("WHERE id = ?"), {voucherId});
        if (voucher.voucherType != VoucherType::sales) {
            throw RefusedArgument(QStringLiteral("Only a Sales voucher can be printed as an invoice"),
                                  RefusalReason::invoiceNeedsSalesVoucher);
        }
        if (voucher.status != VoucherStatus::posted) {
            throw RefusedState(QStringLiteral("Only a posted voucher can be printed as an invoice"),
                               RefusalReason::invoiceNeedsPostedVoucher);
        }
        const auto entries = db_.voucherEntries().select(QStringLiteral("WHERE voucher_id = ? ORDER BY line_order, id"), {voucherId});
        // Keyed by id because the buyer, the VAT ledgers and the descriptions of the credit lines
        // are all looked up here without further queries.
        std::map<std::int64_t, Ledger> ledgers;
        for (Ledger& ledger : db_.ledgers().select(
                 QStringLiteral("WHERE id IN (SELECT ledger_id FROM voucher_entries WHERE voucher_id = ?)"), {voucherId})) {
            ledgers.emplace(ledger.id, std::move(ledger));
        }

        // The largest debit names the buyer; the first of equals wins.
        const VoucherEntry* buyerEntry = nullptr;
        for (const auto& entry : entries) {
            if (entry.amountMinor > 0 && (!buyerEntry || entry.amountMinor > buyerEntry->amountMinor)) buyerEntry = &entry;
        }
        const Ledger* buyer = nullptr;
        if (buyerEntry) {
            const auto found = ledgers.find(buyerEntry->ledgerId);
            if (found != ledgers.end()) buyer = &found->second;
        }
        std::optional<PartyTaxProfile> profile;
        if (buyerEntry) profile = db_.partyTaxProfiles().selectOne(QStringLiteral("WHERE ledger_id = ?"), {buyerEntry->ledgerId});

        // A VAT ledger is one that some ledger on this voucher names as its tax ledger. If ledger
        // 4 is on the voucher and has tax ledger 9, entries on 9 count as VAT and are kept out of
        // the credit lines below.
        std::set<std::int64_t> vatLedgers;
        for (const auto& [id, ledger] : ledgers) {
            if (ledger.taxLedgerId) vatLedgers.insert(*ledger.taxLedgerId);
        }
        BigInt vat = 0;
        for (const auto& entry : entries) {
            if (vatLedgers.contains(entry.ledgerId)) vat += abs(entry.amountMinor);
        }

        // The base currency decides the decimals of every figure: with two, 11500 minor units
        // stand for 115.00. A missing base currency row stops the build.
        const Currency base = db_.currencies().selectSingle(QStringLiteral("WHERE is_base_currency = 1"));
        const auto money = [&](const BigInt& minor) { return Money(minor, base.decimalPlaces, base.symbol).format(); };

        InvoicePdfDocument document;
        BigInt subtotal = 0;
        const auto stock = db_.voucherInventoryLines().select(QStringLiteral("WHERE voucher_id = ? ORDER BY id"), {voucherId});
        if (!stock.empty()) {
            for (const auto& line : stock) {
                const auto item = db_.stockItems().selectOne(QStringLiteral("WHERE id = ?"), {line.stockItemId});
                const auto unit = item ? db_.units().selectOne(QStringLiteral("WHERE id = ?"), {item->unitId}) : std::nullopt;
                // A missing item row does not stop the print: for id 7 the line reads "Item #7"
                // and has no unit.
                document.lines.push_back({item ? item->name : QStringLiteral("Item #%1").arg(line.stockItemId),
                                          abs(line.quantityMinor).convert_to<double>(),
                                          unit ? std::optional<QString>(unit->symbol) : std::nullopt, money(line.rateMinor),
                                          money(abs(line.amountMinor))});
                // Adds the stored line amounts, not rate times quantity, so the subtotal agrees
                // with the amounts printed.
                subtotal += abs(line.amountMinor);
            }
        } else {
            // Worked example: a buyer debit of 11500, a sales credit of -10000 and a VAT credit of
            // -1500 give one line of 10000. The subtotal is then 10000, the VAT 1500 and the total
            // 11500.
            for (const auto& entry : entries) {
                if (entry.amountMinor >= 0 || vatLedgers.contains(entry.ledgerId)) continue;
                const auto ledger = ledgers.find(entry.ledgerId);
                const QString description = ledger != ledgers.end() ? ledger->second.name
                                            : entry.narration      ? *entry.narration
                                                                   : QStringLiteral("Line item");
                const BigInt amount = abs(entry.amountMinor);
                // A credit has no quantity, so its rate repeats the amount.
                document.lines.push_back({description, std::nullopt, std::nullopt, money(amount), money(amount)});
                subtotal += amount;
            }
        }

        std::optional<QString> qr;
        for (const auto& invoice : db_.zatcaInvoices().select(QStringLiteral("WHERE voucher_id = ? ORDER BY id"), {voucherId})) {
            // The lowest id that was not rejected supplies the QR payload and ends the search.
            if (invoice.clearanceStatus == ZatcaClearanceStatus::rejected) continue;
            qr = invoice.qrCodeBase64;
            break;
        }

        document.sellerName = sellerName;
        document.buyerName = buyer ? buyer->name : QStringLiteral("Cash Sale");
        if (profile) {
            document.buyerAddressLines = addressLines(profile->addressLine1, profile->addressLine2, profile->city);
            document.buyerVatNumber = profile->vatRegistrationNumber;
            document.buyerPhone = profile->phoneNumber;
            document.buyerEmail = profile->email;
        }
        document.invoiceNumber = voucher.voucherNumber;
        // Converted to local time first, so that the local calendar day is printed: 22:30 UTC on
        // the 4th is the 5th at UTC+3.
        document.invoiceDate = voucher.voucherDate.toLocalTime().toString(QStringLiteral("yyyy-MM-dd"));
        document.notes = voucher.narration;
        document.subtotal = money(subtotal);
        if (vat != 0) document.tax = money(vat);
        document.total = money(subtotal + vat);
        document.qrData = qr;
        return document;
    });
}

// Works on its own copy of the document and returns it. A missing or empty legal name keeps the
// seller name already there, while the address, numbers, contacts and bank details are replaced
// even when the profile has none, which clears earlier values.
InvoicePdfDocument InvoiceRepository::applySellerProfile(InvoicePdfDocument document, const std::optional<CompanyProfileData>& profile) {
    if (!profile) return document;
    QStringList bank;
    if (profile->bankName) bank << QStringLiteral("Bank: ") + *profile->bankName;
    if (profile->bankAccountName) bank << QStringLiteral("Account name: ") + *profile->bankAccountName;
    if (profile->bankAccountNumber) bank << QStringLiteral("Account no: ") + *profile->bankAccountNumber;
    if (profile->bankIban) bank << QStringLiteral("IBAN: ") + *profile->bankIban;
    document.bankDetails = bank.isEmpty() ? std::nullopt : std::optional<QString>(bank.join(u'\n'));
    if (profile->legalName && !profile->legalName->isEmpty()) document.sellerName = *profile->legalName;
    document.sellerAddressLines = addressLines(profile->addressLine1, profile->addressLine2, profile->city);
    document.sellerVatNumber = profile->vatRegistrationNumber;
    document.sellerCrNumber = profile->commercialRegistrationNumber;
    document.sellerPhone = profile->phoneNumber;
    document.sellerEmail = profile->email;
    return document;
}
