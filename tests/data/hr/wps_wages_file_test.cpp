/*
 * Checks the tab-separated wages file that a bank reads to pay salaries. Small builders supply a
 * company profile, employees with their payroll lines and a run, and the file text is built from
 * these without a database. The tests compare amounts, dates and a complete file with fixed text,
 * then the order in which incomplete data is refused. The last one writes a file to disk and reads
 * it with ordinary command-line tools, so that a check does not rest on the program's own code.
 */
#include "data/hr/wps_wages_file.h"

#include "support/temp_folders.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

// The stray spaces and small letters are deliberate: the expected file has "RJHI", a trimmed
// establishment id and an account without spaces in capitals.
CompanyProfileData profile() {
    CompanyProfileData p;
    p.wpsBankCode = QStringLiteral(" rjhi ");
    p.wpsEstablishmentId = QStringLiteral(" 7001234 ");
    p.bankIban = QStringLiteral("sa44 2000 0001 2345 6789 1234");
    p.molEstablishmentId = QStringLiteral("9-123456");
    return p;
}

// Gross and net pay are not set, so the amounts in the file have to come from the separate parts
// of the line.
std::pair<Employee, PayrollRunLine> paid(const QString& name, const QString& iban, const QString& id, std::int64_t basic,
                                         std::int64_t housing, std::int64_t other, std::int64_t commission, std::int64_t gosi,
                                         std::int64_t deduction) {
    Employee e;
    e.name = name;
    e.iban = iban;
    e.nationalId = id;
    PayrollRunLine l;
    l.baseSalaryMinor = basic;
    l.housingMinor = housing;
    l.otherAllowancesMinor = other;
    l.commissionMinor = commission;
    l.gosiEmployeeMinor = gosi;
    l.otherDeductionsMinor = deduction;
    return {e, l};
}

PayrollRun run() {
    PayrollRun r;
    r.id = 7;
    r.periodLabel = QStringLiteral("March 2025");
    return r;
}

const QDateTime kValueDate(QDate(2025, 3, 31), QTime(0, 0));

// Amounts use a decimal comma, no thousands separator and at least one digit before the comma, so
// 5 with two decimals is "0,05". With no decimals the comma goes too. Dates are eight digits, with
// the year 987 padded to "0987".
TEST(WpsWagesFile, AmountsAndDatesAreWrittenAsTheBankReadsThem) {
    struct Case {
        std::int64_t minor, decimals;
        const char* text;
    };
    const Case cases[] = {{123456, 2, "1234,56"}, {5, 2, "0,05"},   {0, 2, "0,00"},          {-250, 2, "-2,50"},
                          {1200, 0, "1200"},      {1234567, 3, "1234,567"}, {100000000000, 2, "1000000000,00"}};
    for (const Case& c : cases) EXPECT_EQ(WpsWagesFile::amount(c.minor, c.decimals), QString::fromLatin1(c.text));
    EXPECT_EQ(WpsWagesFile::date(kValueDate), QStringLiteral("20250331"));
    EXPECT_EQ(WpsWagesFile::date(QDateTime(QDate(987, 1, 2), QTime(0, 0))), QStringLiteral("09870102"));
}

// Omar's payment is 500,000 + 125,000 + 20,000 + 2,500 - 48,750 - 10,000 = 588,750, written
// 5887,50. Other allowances and commission share one column, 225,00, and both deductions another,
// 587,50. The header total adds Huda's 0,05. The tab in the name becomes a space, since it would
// otherwise start a new column.
TEST(WpsWagesFile, WritesTheHeaderAndOneRecordPerLineByteForByte) {
    const auto lines = std::vector{
        paid(QStringLiteral("Omar\tAli"), QStringLiteral("SA0380000000608010167519"), QStringLiteral("1012345678"), 500000, 125000,
             20000, 2500, 48750, 10000),
        paid(QStringLiteral("Huda"), QStringLiteral("SA4420000001234567891234"), QStringLiteral("2012345678"), 5, 0, 0, 0, 0, 0),
    };
    const QString text = WpsWagesFile::build(2, QStringLiteral(" WPS-March 2025-7 "), lines, profile(), run(), kValueDate);
    const QString expected = QStringLiteral(
        "[DEST-ID]\t[ESTB-ID]\t[BANK-ACC]\t[32A-CCY]\t[32A-VAL]\t[32A-AMT]\t[D-DATE]\t[FILE-REF]\t[FILE-REJCDE]\t[MOL-ESTBID]\n"
        "RJHI\t7001234\tSA4420000001234567891234\tSAR\t20250331\t5887,55\t\tWPS-March 2025-7\t\t9-123456\n"
        "[32B-AMT]\t[59-ACC]\t[59-NAME]\t[57-BANK]\t[70-DET]\t[RET-CODE]\t[MOL-BAS]\t[MOL-HAL]\t[MOL-OEA]\t[MOL-DED]\t[MOL-ID]\t[TRN-REF]\t[TRN-STATUS]\t[TRN-DATE]\n"
        "5887,50\tSA0380000000608010167519\tOmar Ali\t\tMarch 2025\t\t5000,00\t1250,00\t225,00\t587,50\t1012345678\t\t\t\n"
        "0,05\tSA4420000001234567891234\tHuda\t\tMarch 2025\t\t0,05\t0,00\t0,00\t0,00\t2012345678\t\t\t\n"
        "-\n");
    EXPECT_EQ(text, expected);
}

TEST(WpsWagesFile, RefusesInTheOrderOfItsChecks) {
    const auto good = paid(QStringLiteral("Huda"), QStringLiteral("SA4420000001234567891234"), QStringLiteral("2012345678"), 5, 0, 0, 0, 0, 0);
    const auto noIban = paid(QStringLiteral("Omar"), QString(), QStringLiteral("1012345678"), 5, 0, 0, 0, 0, 0);
    const auto noId = paid(QStringLiteral("Salem"), QStringLiteral("SA4420000001234567891234"), QString(), 5, 0, 0, 0, 0, 0);
    // Returns the reason with the names attached to it, or "ok" when the file is built. Other
    // exceptions are not caught.
    const auto refusal = [](auto build) -> std::pair<std::string, QStringList> {
        try {
            build();
            return {"ok", {}};
        } catch (const WpsRefusedException& e) {
            return {enumName(e.reason()).toStdString(), e.names()};
        }
    };
    CompanyProfileData accountNumberOnly = profile();
    accountNumberOnly.bankIban.reset();
    // Without an IBAN the plain account number takes its place, with its spaces removed.
    accountNumberOnly.bankAccountNumber = QStringLiteral("12 34 56");
    const QString withAccountNumber = WpsWagesFile::build(2, QStringLiteral("R"), {good}, accountNumberOnly, run(), kValueDate);
    EXPECT_TRUE(withAccountNumber.split(u'\n')[1].startsWith(QStringLiteral("RJHI\t7001234\t123456\t")));

    // A field of blanks counts as missing. The employee passed along has no IBAN either, so this
    // also shows that the company's details are checked first.
    for (auto missing : {&CompanyProfileData::wpsBankCode, &CompanyProfileData::wpsEstablishmentId, &CompanyProfileData::molEstablishmentId}) {
        CompanyProfileData p = profile();
        p.*missing = QStringLiteral("   ");
        EXPECT_EQ(refusal([&] { WpsWagesFile::build(2, {}, {noIban}, p, run(), kValueDate); }).first, "establishmentDetailsMissing");
    }
    accountNumberOnly.bankAccountNumber.reset();
    // With neither an IBAN nor an account number the company's details are incomplete, and that is
    // reported before the empty list of lines.
    EXPECT_EQ(refusal([&] { WpsWagesFile::build(2, {}, {}, accountNumberOnly, run(), kValueDate); }).first, "establishmentDetailsMissing");
    EXPECT_EQ(refusal([&] { WpsWagesFile::build(2, {}, {}, std::nullopt, run(), kValueDate); }).first, "establishmentDetailsMissing");
    EXPECT_EQ(refusal([&] { WpsWagesFile::build(2, {}, {}, profile(), run(), kValueDate); }).first, "nothingToPay");
    const auto named = refusal([&] { WpsWagesFile::build(2, {}, {noIban, good, noId}, profile(), run(), kValueDate); });
    EXPECT_EQ(named.first, "employeeDetailsMissing");
    // Everyone with a gap is named, in the order of the lines, whether the IBAN or the national id
    // is missing. Huda's details are complete, so she is left out.
    EXPECT_EQ(named.second, (QStringList{QStringLiteral("Omar"), QStringLiteral("Salem")}));
}

// The mod-97 test as a bank would run it, written apart from the program's own.
bool ibanPasses(const std::string& iban) {
    const std::string moved = iban.substr(4) + iban.substr(0, 4);
    int rest = 0;
    for (const char c : moved) {
        const std::string digits = (c >= 'A' && c <= 'Z') ? std::to_string(c - 'A' + 10) : std::string(1, c);
        for (const char d : digits) rest = (rest * 10 + (d - '0')) % 97;
    }
    return rest == 1;
}

// The placeholder in the command is replaced by the file path, and callers put it in single quotes
// for the shell. A tool that fails or takes longer than ten seconds fails the test. EXPECT is used
// because ASSERT cannot be used in a function that returns a value.
QByteArray runTool(const QString& command, const QString& file) {
    QProcess p;
    p.start(QStringLiteral("sh"), {QStringLiteral("-c"), command.arg(file)});
    EXPECT_TRUE(p.waitForFinished(10000));
    EXPECT_EQ(p.exitCode(), 0) << command.toStdString() << ": " << p.readAllStandardError().toStdString();
    return p.readAllStandardOutput();
}

TEST(WpsWagesFile, AFileWithAnArabicNamePassesTheToolsABankWouldUse) {
    const auto lines = std::vector{
        paid(QStringLiteral("محمد\r\nالعتيبي"), QStringLiteral("SA0380000000608010167519"), QStringLiteral("1012345678"), 900000, 0, 0, 0,
             87750, 0),
        paid(QStringLiteral("Huda"), QStringLiteral("SA4420000001234567891234"), QStringLiteral("2012345678"), 5, 0, 0, 0, 0, 0),
    };
    TempFolders temp;
    const QString path = QDir(temp.path()).filePath(QStringLiteral("wages.txt"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(WpsWagesFile::build(2, QStringLiteral("WPS-7"), lines, profile(), run(), kValueDate).toUtf8());
    // Closing writes out what is still buffered, so the tools below see the whole file.
    file.close();

    // Counts the columns of each row: two header rows of 10, the headings and two payments of 14,
    // and the closing dash. A line break left in the name would add a row.
    EXPECT_EQ(runTool(QStringLiteral("awk -F'\\t' '{ print NF }' '%1'"), path), QByteArray("10\n10\n14\n14\n14\n1\n"));
    // No output is needed: iconv exits with an error on invalid UTF-8, and runTool checks the exit
    // code.
    runTool(QStringLiteral("iconv -f UTF-8 -t UTF-8 '%1' > /dev/null"), path);
    const QByteArray dump = runTool(QStringLiteral("od -An -c '%1'"), path);
    EXPECT_FALSE(dump.contains("\\r"));
    // The file must begin with text at once, without the three-byte UTF-8 mark.
    EXPECT_FALSE(runTool(QStringLiteral("head -c 3 '%1' | od -An -tx1"), path).contains("ef bb bf"));
    EXPECT_EQ(runTool(QStringLiteral("tail -c 3 '%1' | od -An -c"), path).simplified(), QByteArray("\\n - \\n"));
    // Picks the company's account from row 2 and the employees' accounts from the rows after the
    // headings. Requiring 14 columns leaves out the closing dash, so three accounts remain.
    const QByteArray accounts = runTool(QStringLiteral("awk -F'\\t' 'NR == 2 { print $3 } NR > 3 && NF == 14 { print $2 }' '%1'"), path);
    const auto list = accounts.trimmed().split('\n');
    ASSERT_EQ(list.size(), 3);
    for (const QByteArray& iban : list) EXPECT_TRUE(ibanPasses(iban.toStdString())) << iban.toStdString();
    // Row 4 is the first payment. The carriage return and the line feed each turn into a space,
    // hence the two spaces in the name.
    EXPECT_TRUE(runTool(QStringLiteral("sed -n 4p '%1'"), path).contains(QStringLiteral("محمد  العتيبي").toUtf8()));
}

}  // namespace
