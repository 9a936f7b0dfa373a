#pragma once

#include "core/money/big_int.h"
#include "data/db/enums.h"

#include <QString>

#include <optional>

enum class SemanticIntent { listVouchers, draftVoucher, unknown };

// What a short question typed into the command palette asks for.
struct SemanticQueryResult {
    SemanticIntent intent = SemanticIntent::unknown;
    // Always one of the eight accounting voucher types when present.
    std::optional<VoucherType> voucherType;
    // Only vouchers held for approval.
    bool pendingOnly = false;
    // The amount bound in minor units.
    std::optional<BigInt> amountMinor;
    // True for an over word, false when only an under word was found, absent for neither.
    std::optional<bool> amountOver;
    // The purpose of a voucher to draft, as typed.
    std::optional<QString> narration;
    // One line in English words saying what will be done.
    QString summary;

    bool operator==(const SemanticQueryResult&) const = default;
};

// Reads a question about vouchers, in English or Arabic, from fixed word lists: plain substring
// tests on the lower-cased text (no word boundaries) and one amount pattern of ASCII digits.
// A pure function of the text that never fails.
class SemanticQueryParser {
public:
    static SemanticQueryResult parse(const QString& text);

private:
    struct AmountMatch {
        std::optional<BigInt> boundMinor;
        std::optional<bool> over;
        // A figure with more digits than any amount of the books.
        bool beyondBooks = false;
    };

    static std::optional<VoucherType> matchVoucherType(const QString& lowerText);
    static AmountMatch matchAmount(const QString& lowerText);
    static std::optional<QString> extractNarration(const QString& text);
};
