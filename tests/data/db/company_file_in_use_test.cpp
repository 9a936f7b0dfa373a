#include "data/db/company_file_in_use.h"

#include "support/test_company.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

QByteArray rowsOf(AppDatabase& db) {
    QByteArray rows;
    for (const Currency& c : db.currencies().select(QStringLiteral("ORDER BY id"))) rows += c.toString().toUtf8() + '\n';
    return rows;
}

// Whoever has the books open, in this process or in another program, is seen; once they let go,
// nobody is; looking writes nothing into the books.
TEST(CompanyFileInUse, SeesEveryOtherConnectionThatHasTheBooksOpen) {
    TestCompany company;
    company.db().currencies().insert(CurrenciesCompanion::insert(QStringLiteral("SAR"), QStringLiteral("SR")));
    const QByteArray rowsBefore = rowsOf(company.db());
    EXPECT_TRUE(isCompanyFileInUse(company.filePath())) << "the connection of this process";
    company.db().close();
    EXPECT_FALSE(isCompanyFileInUse(company.filePath())) << "closed";

    // Another program: the sqlite3 shell with the file open, after a read, until its input ends.
    QProcess shell;
    shell.start(QStringLiteral("sqlite3"), {company.filePath()});
    ASSERT_TRUE(shell.waitForStarted(10000));
    shell.write("SELECT count(*) FROM currencies;\n");
    while (!shell.canReadLine()) ASSERT_TRUE(shell.waitForReadyRead(10000));
    EXPECT_EQ(shell.readLine().trimmed(), "1");
    EXPECT_TRUE(isCompanyFileInUse(company.filePath())) << "the sqlite3 program";
    const auto refused = [&] {
        try {
            refuseIfCompanyFileInUse(company.filePath());
        } catch (const CompanyFileInUseException&) {
            return true;
        }
        return false;
    };
    EXPECT_TRUE(refused());
    shell.closeWriteChannel();
    ASSERT_TRUE(shell.waitForFinished(10000));
    EXPECT_FALSE(isCompanyFileInUse(company.filePath())) << "the sqlite3 program gone";
    EXPECT_FALSE(refused());

    EXPECT_FALSE(isCompanyFileInUse(company.filePath() + QStringLiteral(".gone"))) << "a missing file";
    EXPECT_FALSE(QFile::exists(company.filePath() + QStringLiteral(".gone"))) << "a missing file is not made";
    company.reopen();
    EXPECT_EQ(rowsOf(company.db()), rowsBefore);
}

}  // namespace
