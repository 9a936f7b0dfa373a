/*
 * Defines the company_profile table and builds an empty companion for it.
 */
#include "data/db/tables/company_profile_table.h"

KELVARO_DEFINE_TABLE(CompanyProfileTable, CompanyProfileData, CompanyProfileCompanion, "company_profile",
                     KELVARO_COMPANY_PROFILE_COLUMNS)

CompanyProfileCompanion CompanyProfileCompanion::insert() {
    // No argument is needed, because every column is optional or has a default.
    CompanyProfileCompanion h;
    return h;
}
