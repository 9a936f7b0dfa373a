/*
 * Turns a posted sales or credit note voucher into the input of an e-invoice in two steps. `draft`
 * reads the voucher, its entries, stock lines and party from the database, refuses what cannot be
 * invoiced, and divides the posted VAT among the lines. `toInput` then joins that draft with the
 * seller's details and the chosen exemption reasons, without touching the database. The VAT is not
 * recalculated from rates: `allocate` splits the posted amounts so that the lines add up to
 * exactly what the ledger holds.
 */
#include "data/repositories/zatca/zatca_voucher_invoice_mapper.h"

#include "data/db/app_database.h"
#include "data/repositories/vat_return/vat_return_repository.h"

#include <numeric>

namespace {

using Group = std::pair<std::optional<VatTreatment>, std::optional<double>>;

// Treatment and rate together tie a VAT entry to the taxable entries it was charged on; `draft`
// matches the two sides by this pair.
Group groupOf(const VoucherEntry& entry) { return {entry.vatTreatment, entry.vatRatePercent}; }

bool blank(const std::optional<QString>& text) { return !text || text->trimmed().isEmpty(); }

std::optional<ZatcaPartyAddress> addressOf(const std::optional<PartyTaxProfile>& profile) {
    if (!profile) return std::nullopt;
    // An address is all or nothing: if one of these five parts is blank, the invoice carries no
    // address. The country code is passed on without such a test.
    if (blank(profile->addressLine1) || blank(profile->buildingNumber) || blank(profile->district) || blank(profile->city)
        || blank(profile->postalCode))
        return std::nullopt;
    return ZatcaPartyAddress{profile->addressLine1->trimmed(), profile->buildingNumber->trimmed(),
                             profile->district->trimmed(),     profile->city->trimmed(),
                             profile->postalCode->trimmed(),   profile->countryCode};
}

}  // namespace

ZatcaDraftRefusedException::ZatcaDraftRefusedException(ZatcaDraftRefusal refusal)
    : std::runtime_error(("This voucher cannot be e-invoiced from its posted lines: " + enumName(refusal)).toStdString()),
      refusal_(refusal) {}

// Gives the e-invoice category of a treatment and the reasons a line may choose from. None means
// the treatment has no place on a sale, and `draft` refuses the voucher for it.
std::optional<std::pair<ZatcaVatCategory, QList<ZatcaExemptionReason>>> ZatcaVoucherInvoiceMapper::categoryFor(
    VatTreatment treatment) {
    using R = ZatcaExemptionReason;
    switch (treatment) {
    // The empty list makes `toInput` leave the reason unset, as the XML builder demands of
    // standard lines.
    case VatTreatment::standardRated: return std::pair{ZatcaVatCategory::standard, QList<R>{}};
    case VatTreatment::zeroRated:
        return std::pair{ZatcaVatCategory::zeroRated,
                         QList<R>{R::medicinesAndMedicalEquipment, R::qualifyingMetals, R::internationalTransportOfGoods,
                                  R::internationalTransportOfPassengers, R::internationalPassengerTransportServices,
                                  R::qualifyingMeansOfTransport, R::transportRelatedServices, R::qualifiedMilitaryGoods}};
    // Exports share the zero-rated category with the case above but offer their own reasons, so
    // the treatment narrows the choice further than the category would.
    case VatTreatment::export_: return std::pair{ZatcaVatCategory::zeroRated, QList<R>{R::exportOfGoods, R::exportOfServices}};
    case VatTreatment::citizenHealthOrEducation:
        return std::pair{ZatcaVatCategory::zeroRated, QList<R>{R::privateHealthcareToCitizen, R::privateEducationToCitizen}};
    case VatTreatment::exempt:
        return std::pair{ZatcaVatCategory::exempt, QList<R>{R::financialServices, R::lifeInsurance, R::realEstate}};
    case VatTreatment::outOfScope: return std::pair{ZatcaVatCategory::outOfScope, QList<R>{R::outOfScope}};
    case VatTreatment::importPaidAtCustoms:
    case VatTreatment::reverseCharge: return std::nullopt;
    }
    return std::nullopt;
}

// Splits `total` in proportion to `weights` by largest remainder, so the shares add up to `total`
// exactly. For 10 over weights 1, 2 and 4 the divisions give 1, 2 and 5 with remainders 3, 6 and
// 5; the 2 left over go to the second and third, giving 1, 3 and 6.
std::vector<BigInt> ZatcaVoucherInvoiceMapper::allocate(const BigInt& total, const std::vector<BigInt>& weights) {
    std::vector<BigInt> shares(weights.size(), 0);
    if (weights.empty()) return shares;
    const BigInt sum = std::accumulate(weights.begin(), weights.end(), BigInt(0));
    // Weights that cancel out or are all zero offer no proportion and would divide by zero. The
    // first share takes everything, which keeps the sum right.
    if (sum == 0) {
        shares[0] = total;
        return shares;
    }
    std::vector<BigInt> remainders(weights.size());
    BigInt allotted = 0;
    for (std::size_t i = 0; i < weights.size(); ++i) {
        // Multiplying before dividing keeps the remainder exact, and BigInt leaves room for the
        // product.
        const BigInt product = total * weights[i];
        shares[i] = product / sum;  // truncated toward zero
        remainders[i] = product % sum;  // the sign of the product
        allotted += shares[i];
    }
    BigInt leftover = total - allotted;
    const int step = leftover < 0 ? -1 : 1;
    std::vector<std::size_t> order(weights.size());
    std::iota(order.begin(), order.end(), 0);
    // The stable sort settles equal remainders in favour of the earlier line, so the same voucher
    // gives the same split each time.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return remainders[a] > remainders[b]; });
    // One pass is enough: each division leaves less than one unit, so the leftover is smaller than
    // the number of shares.
    for (const std::size_t i : order) {
        if (leftover == 0) break;
        shares[i] += step;
        leftover -= step;
    }
    return shares;
}

ZatcaVoucherDraft ZatcaVoucherInvoiceMapper::draft(std::int64_t voucherId) const {
    const Voucher voucher = db_.vouchers().selectSingle(QStringLiteral("WHERE id = ?"), {voucherId});
    if (voucher.status != VoucherStatus::posted
        || (voucher.voucherType != VoucherType::sales && voucher.voucherType != VoucherType::creditNote))
        throw ZatcaDraftRefusedException(ZatcaDraftRefusal::notASaleOrCreditNote);
    if (!voucher.vatDetailRecorded) throw ZatcaDraftRefusedException(ZatcaDraftRefusal::vatDetailNotRecorded);

    // Ordering by id fixes the order of the invoice lines, and with it which line wins a tie in
    // `allocate`.
    const std::vector<VoucherEntry> entries =
        db_.voucherEntries().select(QStringLiteral("WHERE voucher_id = ? ORDER BY id"), {voucherId});
    // Sales are posted with the opposite sign to credit notes. A sales entry of -10000 and a
    // credit note entry of 10000 both become 10000 on the document.
    const int sign = voucher.voucherType == VoucherType::sales ? -1 : 1;
    const auto invoiceAmount = [sign](const VoucherEntry& entry) { return BigInt(entry.amountMinor * sign); };

    // Points into `entries`, which is const and outlives these pointers. They also serve as the
    // keys of `vatOf` below.
    std::vector<const VoucherEntry*> taxable;
    for (const auto& entry : entries)
        if (entry.vatRole == VatLineRole::taxable) taxable.push_back(&entry);
    if (taxable.empty()) throw ZatcaDraftRefusedException(ZatcaDraftRefusal::nothingTaxable);
    // After this loop every taxable entry has a treatment with a category; `fill` dereferences
    // both without asking again.
    for (const auto* entry : taxable) {
        if (!entry->vatTreatment || !categoryFor(*entry->vatTreatment))
            throw ZatcaDraftRefusedException(ZatcaDraftRefusal::purchaseTreatmentOnSale);
    }
    if (VatReturnRepository::detailProblem(entries)) throw ZatcaDraftRefusedException(ZatcaDraftRefusal::linesDoNotAgree);

    // VAT posted in several entries of the same treatment and rate is added up before it is
    // divided.
    std::vector<std::pair<Group, BigInt>> postedVat;
    for (const auto& entry : entries) {
        if (entry.vatRole != VatLineRole::vat) continue;
        const Group group = groupOf(entry);
        auto it = std::find_if(postedVat.begin(), postedVat.end(), [&](const auto& p) { return p.first == group; });
        if (it == postedVat.end()) postedVat.emplace_back(group, invoiceAmount(entry));
        else it->second += invoiceAmount(entry);
    }
    std::vector<Group> taxableGroups;
    for (const auto* entry : taxable) {
        if (std::find(taxableGroups.begin(), taxableGroups.end(), groupOf(*entry)) == taxableGroups.end())
            taxableGroups.push_back(groupOf(*entry));
    }
    // VAT with no taxable line of its group would have no line to land on and would drop out of
    // the invoice total, so the voucher is refused.
    for (const auto& [group, amount] : postedVat) {
        if (std::find(taxableGroups.begin(), taxableGroups.end(), group) == taxableGroups.end())
            throw ZatcaDraftRefusedException(ZatcaDraftRefusal::vatWithoutTaxableLine);
    }

    // Divides each group's VAT by net amount: entries of 10000 and 5000 sharing 2250 get 1500 and
    // 750. A group without posted VAT gets zeros.
    std::map<const VoucherEntry*, BigInt> vatOf;
    for (const auto& group : taxableGroups) {
        std::vector<const VoucherEntry*> members;
        std::vector<BigInt> weights;
        for (const auto* entry : taxable) {
            if (groupOf(*entry) != group) continue;
            members.push_back(entry);
            weights.push_back(invoiceAmount(*entry));
        }
        const auto it = std::find_if(postedVat.begin(), postedVat.end(), [&](const auto& p) { return p.first == group; });
        const auto shares = allocate(it == postedVat.end() ? BigInt(0) : it->second, weights);
        for (std::size_t i = 0; i < members.size(); ++i) vatOf[members[i]] = shares[i];
    }

    std::map<std::int64_t, QString> ledgerNames;
    // Names are looked up once per ledger and kept for later lines. A missing ledger gives none
    // and is not remembered.
    const auto ledgerName = [&](std::int64_t id) -> std::optional<QString> {
        auto it = ledgerNames.find(id);
        if (it == ledgerNames.end()) {
            const auto ledger = db_.ledgers().selectOne(QStringLiteral("WHERE id = ?"), {id});
            if (!ledger) return std::nullopt;
            it = ledgerNames.emplace(id, ledger->name).first;
        }
        return it->second;
    };
    const std::vector<VoucherInventoryLine> stock =
        db_.voucherInventoryLines().select(QStringLiteral("WHERE voucher_id = ? ORDER BY id"), {voucherId});

    const auto fill = [](ZatcaDraftLine& line, const VoucherEntry& entry) {
        line.vatRatePercent = entry.vatRatePercent.value_or(0);
        line.vatTreatment = *entry.vatTreatment;
        const auto category = categoryFor(*entry.vatTreatment);
        line.category = category->first;
        line.allowedReasons = category->second;
    };

    ZatcaVoucherDraft draft;
    draft.voucher = voucher;
    BigInt stockSum = 0;
    for (const auto& line : stock) stockSum += abs(line.amountMinor);
    // Stock lines can replace the ledger entry when there is a single taxable entry and they add
    // up to it, such as 6000 and 4000 against 10000. Otherwise it is unclear which entry they
    // belong to, and the entries themselves become the lines.
    if (!stock.empty() && taxable.size() == 1 && stockSum == invoiceAmount(*taxable[0])) {
        const VoucherEntry& entry = *taxable[0];
        std::vector<BigInt> weights;
        for (const auto& line : stock) weights.push_back(abs(line.amountMinor));
        // A second split, this time of the entry's VAT over its stock lines, again without losing
        // a unit.
        const auto shares = allocate(vatOf[&entry], weights);
        for (std::size_t i = 0; i < stock.size(); ++i) {
            const auto& line = stock[i];
            const auto item = db_.stockItems().selectOne(QStringLiteral("WHERE id = ?"), {line.stockItemId});
            ZatcaDraftLine draftLine;
            // An item no longer found must not stop the invoice, which needs a description on
            // every line, so its id stands in.
            draftLine.description = item ? item->name : QStringLiteral("Item %1").arg(line.stockItemId);
            draftLine.quantity = abs(line.quantityMinor).convert_to<double>();
            draftLine.unitPriceMinor = line.rateMinor;
            draftLine.lineTotalMinor = abs(line.amountMinor);
            draftLine.vatMinor = shares[i];
            fill(draftLine, entry);
            draft.lines << draftLine;
        }
    } else {
        // Each taxable entry becomes a line of quantity 1, which makes unit price and line total
        // the same. The description falls back from the narration to the ledger's name, then to a
        // fixed text.
        for (const auto* entry : taxable) {
            ZatcaDraftLine line;
            const QString narration = entry->narration.value_or(QString()).trimmed();
            line.description = !narration.isEmpty() ? narration : ledgerName(entry->ledgerId).value_or(QStringLiteral("Line item"));
            line.quantity = 1;
            line.unitPriceMinor = invoiceAmount(*entry);
            line.lineTotalMinor = invoiceAmount(*entry);
            line.vatMinor = vatOf[entry];
            fill(line, *entry);
            draft.lines << line;
        }
    }

    // Without a party ledger the buyer fields stay unset, and the draft counts as simplified. A
    // legal name in the tax profile takes precedence over the ledger's name.
    if (voucher.partyLedgerId) {
        const auto profile =
            db_.partyTaxProfiles().selectOne(QStringLiteral("WHERE ledger_id = ?"), {*voucher.partyLedgerId});
        if (profile && profile->buyerLegalName) draft.buyerName = profile->buyerLegalName;
        else draft.buyerName = ledgerName(*voucher.partyLedgerId);
        if (profile) {
            draft.buyerVatNumber = profile->vatRegistrationNumber;
            draft.buyerNationalId = profile->nationalId;
        }
        draft.buyerAddress = addressOf(profile);
    }
    return draft;
}

BigInt ZatcaVoucherDraft::vatTotalMinor() const {
    BigInt sum = 0;
    for (const auto& line : lines) sum += line.vatMinor;
    return sum;
}

BigInt ZatcaVoucherDraft::taxExclusiveMinor() const {
    BigInt sum = 0;
    for (const auto& line : lines) sum += line.lineTotalMinor;
    return sum;
}

// The buyer's VAT number decides the kind of invoice. `toInput` applies the same blank test before
// copying the number, so a simplified invoice does not carry one.
bool ZatcaVoucherDraft::isSimplified() const { return blank(buyerVatNumber); }

ZatcaInvoiceInput ZatcaVoucherDraft::toInput(const Seller& seller) const {
    ZatcaInvoiceInput input;
    input.voucherId = voucher.id;
    input.invoiceNumber = seller.invoiceNumber;
    input.billingReferenceId = seller.billingReferenceId;
    input.adjustmentReason = seller.adjustmentReason;
    input.sellerName = seller.sellerName;
    input.sellerVatNumber = seller.sellerVatNumber;
    input.sellerCrn = seller.sellerCrn;
    input.sellerAddress = seller.sellerAddress;
    // Issue and supply both take the voucher's date, so the time written to the document is the
    // voucher's too.
    input.issueDateTime = voucher.voucherDate;
    input.supplyDate = voucher.voucherDate;
    input.isSimplified = isSimplified();
    input.documentType = voucher.voucherType == VoucherType::creditNote ? ZatcaDocumentType::creditNote
                                                                        : ZatcaDocumentType::invoice;
    input.buyerName = buyerName;
    if (!blank(buyerVatNumber)) input.buyerVatNumber = buyerVatNumber->trimmed();
    input.buyerNationalId = buyerNationalId;
    input.buyerAddress = buyerAddress;
    for (int i = 0; i < lines.size(); ++i) {
        const ZatcaDraftLine& line = lines[i];
        ZatcaInvoiceLineInput out;
        out.description = line.description;
        out.quantity = line.quantity;
        out.unitPriceMinor = line.unitPriceMinor;
        out.lineTotalMinor = line.lineTotalMinor;
        out.vatRatePercent = line.vatRatePercent;
        out.vatMinor = line.vatMinor;
        out.category = line.category;
        if (!line.allowedReasons.isEmpty()) {
            // Choices are keyed by the line's index from 0, whereas refusal messages and line IDs
            // count from 1. The choice is not compared with `allowedReasons` here; the XML builder
            // checks that its category fits.
            if (seller.reasonChoices.contains(i)) out.exemptionReason = seller.reasonChoices.value(i);
            else out.exemptionReason = line.defaultReason();
        }
        if (seller.outOfScopeTexts.contains(i)) out.exemptionReasonText = seller.outOfScopeTexts.value(i);
        input.lines << out;
    }
    input.taxExclusiveMinor = taxExclusiveMinor();
    input.vatTotalMinor = vatTotalMinor();
    // Derived from the two sums above it, so net plus VAT equals the inclusive total by
    // construction.
    input.taxInclusiveMinor = input.taxExclusiveMinor + input.vatTotalMinor;
    return input;
}
