#pragma once

#include "core/localization/app_language.h"
#include "data/db/enums.h"
#include "data/db/tables/ledger_groups_table.h"
#include "data/rbac/guarded_action.h"

#include <QString>

#include <optional>

// The only translations of the accounting vocabulary: every screen that shows a voucher type, a
// role or a VAT treatment uses these words.

// A verb phrase in lower case, to follow "does not allow you to".
QString guardedActionLabel(AppLanguage language, GuardedAction action);
QString operatorRoleLabel(AppLanguage language, OperatorRole role);
// The short name of a voucher type, for lists and registers.
QString voucherTypeLabel(AppLanguage language, VoucherType type);
// The title of the voucher entry screen and its workspace tab.
QString voucherScreenTitle(AppLanguage language, VoucherType type);
// The nature in the singular.
QString ledgerNatureLabel(AppLanguage language, LedgerNature nature);
// The name of the system ledger group of a nature, in the plural.
QString localisedDefaultGroupName(AppLanguage language, LedgerNature nature);
// A system group reads in the user's language whatever name it stores; other groups read as typed.
QString ledgerGroupDisplayName(AppLanguage language, const LedgerGroup& group);
QString vatTreatmentLabel(AppLanguage language, VatTreatment treatment);
// No category means the employee is not registered with GOSI.
QString gosiCategoryLabel(AppLanguage language, std::optional<GosiCategory> category);
QString costingMethodLabel(AppLanguage language, CostingMethod method);
// Month names for months 1 to 12; the empty text for any other number.
QString longMonthName(AppLanguage language, int month);
QString shortMonthName(AppLanguage language, int month);
