/*
 * Turns one payroll run into the text of a bank wages file. Building refuses with a
 * WpsRefusedException before any row is made if establishment details are incomplete, there are no
 * lines, or an employee lacks an IBAN or an ID, so a caller gets a whole text or none. The header
 * total and the per-employee amounts come from the same net pay helper, which keeps them equal in
 * sum. No state is held between calls.
 */
#include "data/hr/wps_wages_file.h"

WpsRefusedException::WpsRefusedException(WpsRefusal reason, QStringList names)
    : std::runtime_error("The wages file was not produced: " + enumName(reason).toStdString()),
      reason_(reason),
      names_(std::move(names)) {}

namespace {

QString trimmedOrEmpty(const std::optional<QString>& text) { return text ? text->trimmed() : QString(); }

// A TAB, CR or LF inside a value would shift the bank's cells or rows: each becomes one space.
QString cell(QString text) {
    for (QChar& c : text) {
        if (c == u'\t' || c == u'\r' || c == u'\n') c = u' ';
    }
    return text;
}

BigInt otherEarnings(const PayrollRunLine& line) { return line.otherAllowancesMinor + line.commissionMinor; }

// Gross less deductions, in minor units. With base 500000, housing 125000, other earnings 25000
// and deductions 48750 the net is 601250, written as 6012,50 with two decimals.
BigInt netOf(const PayrollRunLine& line) {
    return line.baseSalaryMinor + line.housingMinor + otherEarnings(line) - (line.gosiEmployeeMinor + line.otherDeductionsMinor);
}

}  // namespace

QString WpsWagesFile::amount(const BigInt& minor, std::int64_t decimals) {
    const bool negative = minor < 0;
    QString digits = QString::fromStdString((negative ? BigInt(-minor) : minor).str());
    // Padding guarantees a digit before the comma: with two decimals, 5 becomes 005 and is written
    // 0,05. The sign was taken off first, so it neither counts as a digit nor lands among the
    // zeros.
    if (digits.size() < decimals + 1) digits = QString(decimals + 1 - digits.size(), u'0') + digits;
    QString text = digits.left(digits.size() - decimals);
    if (decimals > 0) text += u',' + digits.right(decimals);
    return negative ? u'-' + text : text;
}

QString WpsWagesFile::date(const QDateTime& value) {
    const QDate day = value.date();
    return QStringLiteral("%1%2%3").arg(day.year(), 4, 10, QChar(u'0')).arg(day.month(), 2, 10, QChar(u'0')).arg(day.day(), 2, 10, QChar(u'0'));
}

QString WpsWagesFile::build(std::int64_t decimals, const QString& fileReference,
                            const std::vector<std::pair<Employee, PayrollRunLine>>& lines,
                            const std::optional<CompanyProfileData>& profile, const PayrollRun& run, const QDateTime& valueDate) {
    const QString bankCode = profile ? trimmedOrEmpty(profile->wpsBankCode) : QString();
    const QString establishmentId = profile ? trimmedOrEmpty(profile->wpsEstablishmentId) : QString();
    QString account;
    if (profile) {
        // The IBAN wins and the plain account number stands in only when it is blank. Spaces are
        // taken out because IBANs are often written in groups of four.
        account = trimmedOrEmpty(profile->bankIban);
        if (account.isEmpty()) account = trimmedOrEmpty(profile->bankAccountNumber);
        account.remove(u' ');
    }
    const QString molId = profile ? trimmedOrEmpty(profile->molEstablishmentId) : QString();
    if (bankCode.isEmpty() || establishmentId.isEmpty() || account.isEmpty() || molId.isEmpty()) {
        throw WpsRefusedException(WpsRefusal::establishmentDetailsMissing);
    }
    if (lines.empty()) throw WpsRefusedException(WpsRefusal::nothingToPay);
    // All employees are checked before refusing, so one exception names everyone who lacks an IBAN
    // or an ID. Passing this check is also what lets the rows below dereference both optionals.
    QStringList missing;
    for (const auto& [employee, line] : lines) {
        const bool hasIban = employee.iban && !employee.iban->isEmpty();
        const bool hasId = employee.nationalId && !employee.nationalId->isEmpty();
        if (!hasIban || !hasId) missing << employee.name;
    }
    if (!missing.isEmpty()) throw WpsRefusedException(WpsRefusal::employeeDetailsMissing, missing);

    BigInt total = 0;
    for (const auto& [employee, line] : lines) total += netOf(line);

    QStringList rows;
    rows << QStringList{"[DEST-ID]", "[ESTB-ID]", "[BANK-ACC]", "[32A-CCY]", "[32A-VAL]", "[32A-AMT]", "[D-DATE]", "[FILE-REF]",
                        "[FILE-REJCDE]", "[MOL-ESTBID]"}
                .join(u'\t');
    rows << QStringList{cell(bankCode.toUpper()), cell(establishmentId), cell(account.toUpper()), QStringLiteral("SAR"),
                        date(valueDate), amount(total, decimals), QString(), cell(fileReference.trimmed()), QString(), cell(molId)}
                .join(u'\t');
    rows << QStringList{"[32B-AMT]", "[59-ACC]", "[59-NAME]", "[57-BANK]", "[70-DET]", "[RET-CODE]", "[MOL-BAS]", "[MOL-HAL]",
                        "[MOL-OEA]", "[MOL-DED]", "[MOL-ID]", "[TRN-REF]", "[TRN-STATUS]", "[TRN-DATE]"}
                .join(u'\t');
    for (const auto& [employee, line] : lines) {
        // The cells must follow the fourteen headings above one for one; the empty ones hold their
        // column open. Base, housing and other earnings less deductions give the net in the first
        // cell.
        rows << QStringList{amount(netOf(line), decimals),
                            cell(*employee.iban),
                            cell(employee.name),
                            QString(),
                            cell(run.periodLabel),
                            QString(),
                            amount(line.baseSalaryMinor, decimals),
                            amount(line.housingMinor, decimals),
                            amount(otherEarnings(line), decimals),
                            amount(line.gosiEmployeeMinor + line.otherDeductionsMinor, decimals),
                            cell(*employee.nationalId),
                            QString(),
                            QString(),
                            QString()}
                    .join(u'\t');
    }
    // The join puts no LF after the last row, so the closing text supplies it before the dash.
    return rows.join(u'\n') + QStringLiteral("\n-\n");
}
