#pragma once

#include "core/money/big_int.h"
#include "data/db/sql/enum_traits.h"
#include "data/db/tables/company_profile_table.h"
#include "data/db/tables/employees_table.h"
#include "data/db/tables/payroll_run_lines_table.h"
#include "data/db/tables/payroll_runs_table.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

// Why the wages file could not be written, in the order the checks run.
enum class WpsRefusal { establishmentDetailsMissing, employeeDetailsMissing, nothingToPay };

template <>
struct EnumTraits<WpsRefusal> {
    static constexpr std::string_view typeName = "WpsRefusal";
    static constexpr auto names =
        std::to_array<std::string_view>({"establishmentDetailsMissing", "employeeDetailsMissing", "nothingToPay"});
};

class WpsRefusedException : public std::runtime_error {
public:
    // `names`: the employees lacking details, for employeeDetailsMissing.
    explicit WpsRefusedException(WpsRefusal reason, QStringList names = {});
    WpsRefusal reason() const { return reason_; }
    const QStringList& names() const { return names_; }

private:
    WpsRefusal reason_;
    QStringList names_;
};

// The bank wages file of one payroll run in the Wage Protection System layout: TAB between cells,
// LF between rows, a closing "-" line, no byte-order mark and no CR. A header record describes
// the establishment's account and the total; one record per run line carries the net pay, the
// employee's current IBAN, name and ID, and the split of the pay.
class WpsWagesFile {
public:
    static QString build(std::int64_t decimals, const QString& fileReference,
                         const std::vector<std::pair<Employee, PayrollRunLine>>& lines,
                         const std::optional<CompanyProfileData>& profile, const PayrollRun& run, const QDateTime& valueDate);

    // Ungrouped, a comma before the decimals, at least one integer digit, minus in front.
    static QString amount(const BigInt& minor, std::int64_t decimals);
    // YYYYMMDD from the value's own calendar fields.
    static QString date(const QDateTime& value);
};
