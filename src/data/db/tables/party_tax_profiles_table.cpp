/*
 * Defines the party tax profile table and starts a companion from the ledger id, the one required
 * value.
 */
#include "data/db/tables/party_tax_profiles_table.h"

KELVARO_DEFINE_TABLE(PartyTaxProfilesTable, PartyTaxProfile, PartyTaxProfilesCompanion, "party_tax_profiles",
                     KELVARO_PARTY_TAX_PROFILES_COLUMNS)

PartyTaxProfilesCompanion PartyTaxProfilesCompanion::insert(std::int64_t ledgerId) {
    PartyTaxProfilesCompanion h;
    h.ledgerId = ledgerId;
    return h;
}
