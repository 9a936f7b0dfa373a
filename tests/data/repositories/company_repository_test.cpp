/*
 * Companies and fiscal years live in a registry database, while each year's books are in a file of
 * their own; these tests drive CompanyRepository across both. They create companies and look at
 * the rows and files that result, open years, walk the tree of subsidiaries and add a group up in
 * one currency. Much of the care goes to what must not happen: no new file in place of lost books,
 * no file made while subsidiaries are read, and nothing left behind by a creation that fails. Each
 * test has its own temporary folders and a clock fixed at 1 May 2025.
 */
#include "data/repositories/company_repository.h"

#include "core/errors/friendly_error_message.h"

#include "data/db/app_database.h"
#include "data/db/sql/table_watch.h"
#include "support/filling_disk.h"
#include "support/permissions_apply.h"
#include "support/temp_folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <functional>
#include <optional>

#include <sqlite3.h>

#include <gtest/gtest.h>

namespace {

// Midnight in local time.
QDateTime day(int y, int m, int d) { return QDateTime(QDate(y, m, d), QTime(0, 0)); }

class CompanyRepositoryTest : public ::testing::Test {
protected:
    // Writes a registry row only: the file name is new but no file is made for it. This gives
    // shapes such as an archived company or one without any year.
    std::int64_t addCompany(const QString& name, std::optional<std::int64_t> parent = std::nullopt,
                            bool archived = false) {
        auto holder = CompaniesCompanion::insert(name, CompanyRepository::newCompanyFileName(), QStringLiteral("SAR"));
        holder.parentCompanyId = parent;
        holder.isArchived = archived;
        return registry_->companies().insert(holder);
    }
    void addYear(std::int64_t companyId, bool closed) {
        // Each year gets a file name of its own, unlike createCompany, which gives company and
        // first year the same one. The dates are the same on each call, so two years of one
        // company overlap.
        auto holder = FiscalYearsCompanion::insert(companyId, day(2024, 1, 1), day(2024, 12, 31),
                                                   CompanyRepository::newCompanyFileName());
        holder.isClosed = closed;
        registry_->fiscalYears().insert(holder);
    }
    static QStringList names(const std::vector<Company>& companies) {
        QStringList out;
        for (const Company& c : companies) out << c.name;
        return out;
    }

    // The order of these members matters: the registry opens its file inside the temporary
    // folders, and the repository holds a reference to the registry. Destruction runs the other
    // way round, so the folders go last. The fixed clock decides the date of a summary and with it
    // which exchange rates apply.
    TempFolders temp_;
    std::unique_ptr<AppRegistryDatabase> registry_ = AppRegistryDatabase::defaults(temp_.folders());
    CompanyRepository repo_{*registry_, temp_.folders(), [] { return day(2025, 5, 1); }};
};

}  // namespace

TEST_F(CompanyRepositoryTest, CreatingWritesBothRowsUnderOneNameAndSeedsTheNewFile) {
    // The year starts on a leap day and ends on 28 February, so both dates must be stored just as
    // given.
    CreatedCompany created = repo_.createCompany(QStringLiteral("Acme"), QStringLiteral("SAR"), QStringLiteral("SAR"),
                                                 day(2024, 2, 29), day(2025, 2, 28), std::nullopt);
    const auto company = registry_->companies().selectOne("WHERE id = ?", {created.companyId});
    const auto year = registry_->fiscalYears().selectOne("WHERE id = ?", {created.fiscalYearId});
    // Both rows must be there before they are dereferenced below.
    ASSERT_TRUE(company && year);
    EXPECT_EQ(company->name, "Acme");
    EXPECT_EQ(company->baseCurrencyIsoCode, "SAR");
    EXPECT_EQ(company->parentCompanyId, std::nullopt);
    EXPECT_EQ(year->companyId, created.companyId);
    EXPECT_EQ(year->dbFileName, company->dbFileName);
    EXPECT_EQ(year->startDate, day(2024, 2, 29));
    EXPECT_EQ(year->endDate, day(2025, 2, 28));
    EXPECT_FALSE(year->isClosed);

    // The registry keeps the name without its extension, hence the comparison with the base name.
    EXPECT_EQ(QFileInfo(created.database->filePath()).completeBaseName(), company->dbFileName);
    EXPECT_TRUE(QFileInfo::exists(created.database->filePath()));
    const auto currencies = created.database->currencies().select();
    ASSERT_EQ(currencies.size(), 1u);
    EXPECT_EQ(currencies[0].isoCode, "SAR");
    EXPECT_EQ(currencies[0].symbol, "SAR");
    EXPECT_EQ(currencies[0].decimalPlaces, 2);
    EXPECT_TRUE(currencies[0].isBaseCurrency);
    EXPECT_EQ(created.database->ledgerGroups().select().size(), 5u);
}

TEST_F(CompanyRepositoryTest, FileNamesAreNewEachTimeAndShapedAsCompanyFiles) {
    const QString a = CompanyRepository::newCompanyFileName();
    const QString b = CompanyRepository::newCompanyFileName();
    EXPECT_NE(a, b);
    for (const QString& name : {a, b}) {
        // The prefix takes 8 characters, which leaves 8 that differ from name to name.
        EXPECT_EQ(name.size(), 16);
        EXPECT_TRUE(name.startsWith("company_"));
        EXPECT_TRUE(AppDatabase::isCompanyFileName(name)) << name.toStdString();
    }
}

TEST_F(CompanyRepositoryTest, OnlyExactlyOneOpenYearCanBeOpened) {
    // Three companies, with no open year, two open years, and one open year beside a closed one.
    const std::int64_t none = addCompany("Only closed");
    addYear(none, true);
    const std::int64_t two = addCompany("Two open");
    addYear(two, false);
    addYear(two, false);
    const std::int64_t one = addCompany("One open");
    addYear(one, true);
    addYear(one, false);

    EXPECT_THROW(repo_.getActiveFiscalYear(none), std::logic_error);
    // Two open years are refused like none at all; the repository does not pick one of them.
    EXPECT_THROW(repo_.getActiveFiscalYear(two), std::logic_error);
    const FiscalYear open = repo_.getActiveFiscalYear(one);
    EXPECT_FALSE(open.isClosed);
    // A registered year is opened only from a file that holds its books.
    AppDatabase::forFile(temp_.folders(), open.dbFileName)->customSelect(QStringLiteral("SELECT 1"));
    EXPECT_FALSE(repo_.openFiscalYear(open)->isReadOnly());

    // Only the copy is marked closed while the registry still has the year open, so read-only mode
    // follows the value passed in.
    FiscalYear closed = open;
    closed.isClosed = true;
    EXPECT_TRUE(repo_.openFiscalYear(closed)->isReadOnly());
}

// SQLite would take a missing or empty file for new books and write a whole empty schema into it;
// a registered year's file is refused instead, open or closed, and its folder left exactly as it was.
TEST_F(CompanyRepositoryTest, AYearWhoseFileIsMissingOrEmptyIsRefusedAndLeftAsItIs) {
    // Missing or empty, crossed with open or closed. The message depends only on the first, so a
    // closed year that would be opened read-only is refused in the same words.
    struct Case {
        bool isEmpty;
        bool isClosed;
        const char* english;
    };
    const Case cases[] = {
        {false, false, "This year's books file (%1.sqlite) is missing, so it was not opened. Restore the file from a backup."},
        {true, false, "This year's books file (%1.sqlite) is empty, so it was not opened. Restore the file from a backup."},
        {false, true, "This year's books file (%1.sqlite) is missing, so it was not opened. Restore the file from a backup."},
        {true, true, "This year's books file (%1.sqlite) is empty, so it was not opened. Restore the file from a backup."},
    };
    QDir documents(temp_.folders().documents);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.isEmpty ? "empty" : "missing") + (c.isClosed ? ", closed year" : ", open year"));
        CreatedCompany created = repo_.createCompany(QStringLiteral("Acme"), QStringLiteral("SAR"), QStringLiteral("SAR"),
                                                     day(2024, 1, 1), day(2024, 12, 31), std::nullopt);
        const QString path = created.database->filePath();
        // Closed first, so that no connection holds the files that are removed next.
        created.database->close();
        // The pattern takes the books file and whatever shares its base name before the dot, which
        // includes SQLite's -wal and -shm files.
        for (const QString& file : documents.entryList({QFileInfo(path).completeBaseName() + QStringLiteral(".*")}, QDir::Files)) {
            ASSERT_TRUE(documents.remove(file));
        }
        if (c.isEmpty) {
            // Opening for writing creates the file with no bytes in it; the QFile closes at the
            // end of this block, before the folder is listed.
            QFile emptied(path);
            ASSERT_TRUE(emptied.open(QIODevice::WriteOnly));
        }
        // Sorted by name, so the two listings can be compared as they are.
        const QStringList before = documents.entryList(QDir::Files, QDir::Name);

        FiscalYear year = repo_.getActiveFiscalYear(created.companyId);
        // Set after the lookup, because getActiveFiscalYear finds open years only.
        year.isClosed = c.isClosed;
        try {
            // The select forces real access to the file, so a refusal is caught here whether it
            // comes on opening or on first use.
            repo_.openFiscalYear(year)->operators().select();
            ADD_FAILURE() << "the file was taken for new books";
        } catch (const std::exception& error) {
            EXPECT_EQ(friendlyErrorMessage(AppLanguage::english, error), QString::fromLatin1(c.english).arg(year.dbFileName));
        }
        // Neither a books file nor a side file may have appeared.
        EXPECT_EQ(documents.entryList(QDir::Files, QDir::Name), before);
        EXPECT_EQ(QFileInfo::exists(path), c.isEmpty);
        if (c.isEmpty) {
            // Still no bytes, so no schema was written into it.
            EXPECT_EQ(QFileInfo(path).size(), 0);
        }
    }
}

TEST_F(CompanyRepositoryTest, DescendantsComeBreadthFirstSkipArchivedBranchesAndStopOnLoops) {
    const std::int64_t root = addCompany("Root");
    const std::int64_t a = addCompany("A", root);
    const std::int64_t b = addCompany("B", root);
    addCompany("A1", a);
    addCompany("B1", b);
    const std::int64_t archived = addCompany("Archived", root, true);
    // Not archived itself; only its parent is.
    addCompany("Under archived", archived);
    // A loop: Root's parent is A1's child.
    const std::int64_t loop = addCompany("Loop", registry_->companies().selectOne("WHERE name = 'A1'")->id);
    // Closes the ring Root > A > A1 > Loop > Root. It takes an update, because Root had to exist
    // before any of the others.
    registry_->customStatement("UPDATE companies SET parent_company_id = ? WHERE id = ?", {loop, root});

    EXPECT_EQ(names(repo_.subsidiariesOf(root)), QStringList({"A", "B"}));
    // Level by level: A and B, then A1 and B1, then Loop. Loop's child is Root, where the walk
    // began, so it ends there and Root is not listed.
    EXPECT_EQ(names(repo_.descendantsOf(root)), QStringList({"A", "B", "A1", "B1", "Loop"}));
    // The plain list looks at each company's own flag, so the child of the archived one is in it
    // although the walk above does not reach it.
    EXPECT_EQ(names(repo_.companies()), QStringList({"Root", "A", "B", "A1", "B1", "Under archived", "Loop"}));
}

TEST_F(CompanyRepositoryTest, WatchedCompaniesFollowTheRegistry) {
    QObject context;
    std::vector<QStringList> seen;
    repo_.watchCompanies(&context, [&](std::vector<Company> list) { seen.push_back(names(list)); });
    // Lists arrive through the event loop, so it has to be run while waiting. After 5 seconds the
    // wait gives up without failing; the size check below reports a list that did not come.
    auto waitFor = [&](std::size_t count) {
        QElapsedTimer timer;
        timer.start();
        while (seen.size() < count && timer.elapsed() < 5000) {
            QCoreApplication::processEvents();
            QThread::msleep(2);
        }
    };
    // The first list comes without any change. It is awaited before the creation, or it might
    // already hold Acme.
    waitFor(1);
    repo_.createCompany("Acme", "SAR", "SAR", day(2025, 1, 1), day(2025, 12, 31), std::nullopt);
    waitFor(2);
    // An archived company changes the table but not the result, and the watcher is called again
    // with the same list.
    addCompany("Hidden", std::nullopt, true);
    waitFor(3);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], QStringList());
    EXPECT_EQ(seen[1], QStringList({"Acme"}));
    EXPECT_EQ(seen[2], QStringList({"Acme"}));
}

TEST(TranslateMinor, RoundsHalfAwayFromZeroInExactArithmetic) {
    struct Case {
        long long amount;
        int from;
        int to;
        double rate;
        long long expected;
    };
    // Columns are amount, digits of the source currency, digits of the target, rate and result.
    // 123456 x 0.2667 = 32925.7152 becomes 32926. Rounding half to even would turn 2.5 into 2, so
    // the 3 tells the two rules apart. With unequal digits, 5 at two places is 0.05, times 0.1 is
    // 0.005, which is 5 at three places; 1.00 x 3.75 = 3.75 becomes 4 at none.
    const std::vector<Case> cases = {
        {123456, 2, 2, 0.2667, 32926}, {-123456, 2, 2, 0.2667, -32926}, {1, 0, 0, 2.5, 3},
        {-1, 0, 0, 2.5, -3},           {5, 2, 3, 0.1, 5},               {100, 2, 0, 3.75, 4},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(translateMinor(BigInt(c.amount), c.from, c.to, c.rate), BigInt(c.expected)) << c.amount;
    }
    EXPECT_THROW(translateMinor(BigInt(1), 2, 2, std::numeric_limits<double>::infinity()), std::invalid_argument);
}

namespace {

// A ledger with the given running balance under the seeded group of that nature.
void ledgerWithBalance(AppDatabase& db, const char* name, LedgerNature nature, std::int64_t balance) {
    // Takes the group of that nature with the lowest id; at least one must exist, as front() needs
    // a row.
    const std::int64_t group =
        db.customSelect(QStringLiteral("SELECT id FROM ledger_groups WHERE nature_type = ? ORDER BY id LIMIT 1"), {enumName(nature)})
            .front()
            .at(0)
            .integer();
    // Uses the currency that selectOne() returns without a condition, so ledgers are added while
    // the file holds just its base currency.
    auto holder = LedgersCompanion::insert(QString::fromUtf8(name), group, db.currencies().selectOne()->id);
    // The balance is set directly, without vouchers. Debit balances are positive and credit
    // balances negative, so capital and sales are passed in below zero.
    holder.currentBalanceMinor = BigInt(balance);
    db.ledgers().insert(holder);
}

}  // namespace

TEST_F(CompanyRepositoryTest, AGroupIsAddedUpWithForeignSubsidiariesTranslatedOrLeftOut) {
    // Gives all four companies the same fiscal year, 2025, and uses the currency code as its
    // symbol too.
    const auto create = [&](const char* name, const char* currency, std::optional<std::int64_t> parent) {
        return repo_.createCompany(QString::fromUtf8(name), QString::fromUtf8(currency), QString::fromUtf8(currency), day(2025, 1, 1),
                                   day(2025, 12, 31), parent);
    };
    CreatedCompany group = create("Group", "SAR", std::nullopt);
    // The four balances add up to zero: 10000 - 6000 - 5000 + 1000.
    ledgerWithBalance(*group.database, "Bank", LedgerNature::asset, 10000);
    ledgerWithBalance(*group.database, "Capital", LedgerNature::equity, -6000);
    ledgerWithBalance(*group.database, "Sales", LedgerNature::income, -5000);
    ledgerWithBalance(*group.database, "Rent", LedgerNature::expense, 1000);
    // The parent's books hold the rates of the Dubai company's currency.
    const std::int64_t aed = group.database->currencies().insert(CurrenciesCompanion::insert(QStringLiteral("AED"), QStringLiteral("AED")));
    // Seen from 1 May 2025, the first rate is the one in force when the year starts, the second is
    // the latest one and so the closing rate, and the third lies in the future and must be
    // ignored. The average is (0.98 + 1.02) / 2 = 1.00.
    for (const auto& [date, rate] : {std::pair{day(2024, 12, 15), 0.98}, {day(2025, 3, 1), 1.02}, {day(2025, 6, 1), 1.05}}) {
        group.database->exchangeRates().insert(ExchangeRatesCompanion::insert(aed, date, rate));
    }

    CreatedCompany riyadh = create("Riyadh branch", "SAR", group.companyId);
    ledgerWithBalance(*riyadh.database, "Bank", LedgerNature::asset, 2000);
    ledgerWithBalance(*riyadh.database, "Sales", LedgerNature::income, -2000);
    const std::int64_t unit = riyadh.database->units().insert(UnitsCompanion::insert(QStringLiteral("Piece"), QStringLiteral("pc")));
    auto item = StockItemsCompanion::insert(QStringLiteral("Widget"), unit);
    item.openingQtyMinor = BigInt(2);
    // Opening stock with no ledger balance against it, so it can be told apart in the totals
    // below.
    item.openingValueMinor = BigInt(300);
    riyadh.database->stockItems().insert(item);
    // Subsidiaries are closed here, so the summary has to open their files itself; the parent's
    // stays open and is handed in.
    riyadh.database->close();

    CreatedCompany dubai = create("Dubai", "AED", group.companyId);
    ledgerWithBalance(*dubai.database, "Bank", LedgerNature::asset, 1000);
    ledgerWithBalance(*dubai.database, "Sales", LedgerNature::income, -1500);
    ledgerWithBalance(*dubai.database, "Rent", LedgerNature::expense, 500);
    dubai.database->close();
    // A subsidiary of Dubai, not of the group directly, so the summary must go down more than one
    // level to find it.
    CreatedCompany london = create("London", "GBP", dubai.companyId);
    london.database->close();

    // Subsidiaries are only read: not even the side file of lookups that a writable connection
    // attaches is made for them.
    const QString riyadhLookup = AppDatabase::lookupFilePath(riyadh.database->filePath());
    // The writable connection above may have left this file. Once it is removed, finding it after
    // the summary would mean that the books were opened for writing.
    QFile::remove(riyadhLookup);
    const ConsolidatedSummary summary = repo_.consolidatedSummary(group.companyId, group.database.get());
    EXPECT_FALSE(QFile::exists(riyadhLookup));
    // The parent, Riyadh and Dubai; London is not counted.
    EXPECT_EQ(summary.companiesIncluded, 3);
    EXPECT_EQ(summary.asOf, QDate(2025, 5, 1));
    // Dubai at the closing rate 1.02 (1 March) for its balances, at the average 1.00 of the rate in
    // force on 1 January and the later one for its income and expenses.
    EXPECT_EQ(summary.totalAssetsMinor, 10000 + 2000 + 300 + 1020);
    // Capital 6000, net profit 7000 and the translation difference 20 make 13020. That is 300
    // below the assets, which is the opening stock.
    EXPECT_EQ(summary.totalLiabilitiesAndEquityMinor, 10000 + 2000 + 1020);
    EXPECT_EQ(summary.stockInHandMinor, 300);
    EXPECT_EQ(summary.totalIncomeMinor, 5000 + 2000 + 1500);
    EXPECT_EQ(summary.totalExpensesMinor, 1000 + 0 + 500);
    // Income 8500 less expenses 1500; the opening stock does not enter the profit.
    EXPECT_EQ(summary.netProfitMinor, 7000);
    // Dubai's net assets at the closing rate are 1020 and its profit at the average rate is 1000,
    // which leaves 20.
    EXPECT_EQ(summary.currencyTranslationDifferenceMinor, 1020 - (1500 - 500));
    EXPECT_EQ(summary.translatedSubsidiaries,
              (std::vector<TranslatedSubsidiary>{{QStringLiteral("Dubai"), QStringLiteral("AED"), 1.02, QDate(2025, 3, 1), 1.0}}));
    EXPECT_EQ(summary.notIncluded, QStringList{QStringLiteral("London")}) << "no rate of its currency exists";

    // The open database given stays usable; without one the parent's open year is opened for the call.
    EXPECT_NO_THROW(group.database->currencies().select());
    group.database->close();
    const ConsolidatedSummary again = repo_.consolidatedSummary(group.companyId);
    EXPECT_EQ(again.totalAssetsMinor, summary.totalAssetsMinor);
    EXPECT_EQ(again.notIncluded, summary.notIncluded);

    // A subsidiary without an open year fails the whole summary.
    registry_->fiscalYears().update([] {
        // Only the flag is set in this companion, so the update leaves the year's other columns as
        // they are.
        FiscalYearsCompanion closed;
        closed.isClosed = true;
        return closed;
    }(), QStringLiteral("WHERE id = ?"), {london.fiscalYearId});
    // London was left out for want of a rate before, yet its lack of an open year still stops the
    // summary.
    EXPECT_THROW(repo_.consolidatedSummary(group.companyId), std::logic_error);
}

// A creation that fails at any of its files leaves neither a company in the list nor a file in the
// folder, and says why in the user's words; once the cause is gone, the same creation succeeds.
TEST_F(CompanyRepositoryTest, AFailedCreationLeavesNoCompanyAndNoFileAndSaysWhy) {
    const QString diskFullEnglish = "The disk is full, so this was not saved. Free some space on the disk, then try again.";
    const QString diskFullArabic = "القرص ممتلئ، فلم يُحفظ هذا. وفّر بعض المساحة على القرص، ثم حاول مرة أخرى.";
    const QString folderEnglish = "The folder that holds the company files cannot be written, so nothing was saved. "
                                  "Allow changes to the Documents folder, then try again.";
    const QString folderArabic = "لا يمكن الكتابة في المجلد الذي يحفظ ملفات الشركات، فلم يُحفظ شيء. اسمح بالتغيير في مجلد المستندات، ثم حاول مرة أخرى.";
    const QString documents = temp_.folders().documents;
    // The registry's own files are opened before the disk starts filling, so only the new
    // company's files are refused by name.
    registry_->companies().select();
    FillingDisk disk;
    std::optional<PermissionsApply> permissions;
    // One way to make a creation fail: fail() brings the cause about, mend() takes it away, and
    // the two texts are what the user must read in each language.
    struct Case {
        const char* cause;
        std::function<void()> fail;
        std::function<void()> mend;
        QString english;
        QString arabic;
    };
    // A second connection to the registry, outside the repository. The lambdas capture it by
    // reference, so it is declared ahead of them and filled when the case runs.
    sqlite3* registryHolder = nullptr;
    const std::vector<Case> cases = {
        {"the company file's log cannot grow", [&] { disk.fill(".sqlite-wal"); }, [&] { disk.makeRoom(); }, diskFullEnglish,
         diskFullArabic},
        {"its shared-memory file cannot grow", [&] { disk.fill(".sqlite-shm"); }, [&] { disk.makeRoom(); }, diskFullEnglish,
         diskFullArabic},
        {"another program holds the registry",
         [&] {
             // A short wait of 20 ms makes the locked registry fail quickly. It is set on the
             // registry's worker and stays in force for the rest of the test.
             registry_->onWorker([&] { registry_->connection().setBusyTimeout(20); });
             sqlite3_open(QDir(documents).filePath("kelvaro_registry.sqlite").toUtf8().constData(), &registryHolder);
             // Takes SQLite's write lock at once, without changing anything, so the registry's own
             // writes have to wait and then give up.
             sqlite3_exec(registryHolder, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
         },
         [&] { sqlite3_close_v2(registryHolder); },
         "The company file is in use by another program, or by Kelvaro open a second time, so this could not be done. "
         "Close it there, then try again.",
         "ملف الشركة مستخدم في برنامج آخر، أو في كلفارو مفتوحًا مرة ثانية، فتعذّر إتمام ذلك. أغلقه هناك، ثم حاول مرة أخرى."},
        {"the documents folder takes no new file",
         [&] {
             // The owner may still list and enter the folder but not write to it, so no file can
             // be created there.
             QFile::setPermissions(documents, QFile::ReadOwner | QFile::ExeOwner);
             permissions.emplace();
         },
         [&] {
             // Undoes the two steps in reverse order.
             permissions.reset();
             QFile::setPermissions(documents, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
         },
         folderEnglish, folderArabic},
    };
    // Taken once, before the first failure, and hidden files count too. Each case is held against
    // this same list, so leftovers of an earlier case would show up as well.
    const QStringList filesBefore = QDir(documents).entryList(QDir::Files | QDir::Hidden);
    for (const Case& c : cases) {
        c.fail();
        std::exception_ptr failure;
        try {
            repo_.createCompany("Acme", "SAR", "SAR", day(2025, 1, 1), day(2025, 12, 31), std::nullopt);
        } catch (...) {
            // Kept as a pointer, so that the same failure can be put into words in both languages
            // after the cause is gone.
            failure = std::current_exception();
        }
        // Mending comes before the checks: a failed ASSERT leaves the test at once and would skip
        // it, and the registry and folder are read below.
        c.mend();
        ASSERT_TRUE(failure) << c.cause;
        EXPECT_EQ(friendlyErrorMessage(AppLanguage::english, failure), c.english) << c.cause;
        EXPECT_EQ(friendlyErrorMessage(AppLanguage::arabic, failure), c.arabic) << c.cause;
        EXPECT_TRUE(registry_->companies().select().empty()) << c.cause;
        EXPECT_TRUE(registry_->fiscalYears().select().empty()) << c.cause;
        EXPECT_EQ(QDir(documents).entryList(QDir::Files | QDir::Hidden), filesBefore) << c.cause;
    }
    // The same call as in the loop, now with all causes removed. Exactly one company afterwards
    // shows that the failed attempts left no row behind.
    CreatedCompany created = repo_.createCompany("Acme", "SAR", "SAR", day(2025, 1, 1), day(2025, 12, 31), std::nullopt);
    EXPECT_EQ(registry_->companies().select().size(), 1u);
    EXPECT_FALSE(created.database->currencies().select().empty());
    created.database->close();
}
