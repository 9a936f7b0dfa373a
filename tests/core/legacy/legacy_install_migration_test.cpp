/*
 * Runs the legacy-install migration on temporary folders and a secret store, then checks which
 * files and keys are there afterwards. Registries are built through SQLite, while companion files,
 * backups and store files are written as plain bytes. After the run the results are read back from
 * disk, from the store and from the log lines. The registry rules are driven by a parameter table;
 * backups, the store file, key names, partial failure and repeated starts have their own tests.
 * The fixtures must be complete and closed before a run, because the migration moves the files
 * themselves.
 */
#include "core/legacy/legacy_install_migration.h"
#include "core/platform/file_secure_store.h"
#include "support/in_memory_secure_store.h"
#include "support/temp_folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <gtest/gtest.h>

namespace {

// States of a registry file before a run. noCompaniesTable and emptyCompaniesTable both count as
// holding no company, so an earlier registry replaces them. notADatabase differs: whether it lists
// a company cannot be read, and it is expected to stay.
enum class Registry { absent, listsACompany, noCompaniesTable, emptyCompaniesTable, notADatabase };

// Writes a registry file in the given state; its contents say which installation it came from.
void makeRegistry(const QString& path, Registry state, const QString& origin) {
    // The folder must exist before this is called for the other states, because neither QFile nor
    // SQLite creates missing folders.
    if (state == Registry::absent) return;
    // The text lacks the header that every SQLite file starts with. SQLite reads that header
    // lazily, so the error shows up at the first query and not at open.
    if (state == Registry::notADatabase) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("this is not a database file, it is only text of some length............................");
        return;
    }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    // SQLite stores this short text unencoded in a page of the file, which is what lets originOf
    // find it by a byte search.
    QString sql = QStringLiteral("CREATE TABLE origin(name TEXT); INSERT INTO origin VALUES ('%1');").arg(origin);
    // listsACompany gets the table here and its row from the next statement, emptyCompaniesTable
    // gets only the table, and noCompaniesTable gets neither.
    if (state != Registry::noCompaniesTable) sql += QStringLiteral("CREATE TABLE companies(id TEXT);");
    if (state == Registry::listsACompany) sql += QStringLiteral("INSERT INTO companies VALUES ('c1');");
    ASSERT_EQ(sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr), SQLITE_OK);
    // Closed before the migration runs, so the fixture holds no open handle on a file that is
    // about to be moved.
    sqlite3_close(db);
}

// Which installation wrote the registry file, from the marker row in its pages (the companion
// files of the fixtures are not real journals, so SQLite itself is not asked).
QString originOf(const QString& path) {
    QFile file(path);
    // A missing file gives the same empty string as a file without a marker, so a test can compare
    // with QString() to say that a registry has moved away.
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray contents = file.readAll();
    // The first match wins, but the order does not matter for these fixtures: each registry holds
    // one marker, and the SQL of makeRegistry contains none of the three words.
    for (const char* origin : {"current", "brimosa", "vostramine"}) {
        if (contents.contains(origin)) return QString::fromLatin1(origin);
    }
    return {};
}

// Creates the parent folders first, so a single call can set up "Brimosa Backups/a.bak". An
// existing file is replaced, not appended to.
void writeText(const QString& path, const QByteArray& text) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

// A file that cannot be opened reads as empty, so a match with non-empty text also proves that the
// file exists.
QByteArray readText(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every file under the root with its contents, to see that a run changed nothing.
QMap<QString, QByteArray> snapshot(const QString& root) {
    QMap<QString, QByteArray> files;
    QDir dir(root);
    // A lambda cannot name itself, so it receives itself as the first argument in order to
    // recurse.
    const auto walk = [&](const auto& self, const QString& folder) -> void {
        for (const QFileInfo& info : QDir(folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
            const QString relative = dir.relativeFilePath(info.filePath());
            if (info.isDir()) {
                // Folders are entered with a trailing slash, so an empty folder that appears or
                // vanishes also makes two snapshots differ.
                files.insert(relative + QStringLiteral("/"), QByteArray());
                self(self, info.filePath());
            } else {
                files.insert(relative, readText(info.filePath()));
            }
        }
    };
    walk(walk, root);
    return files;
}

// Folders, store and log shared by successive runs. Calling run() twice acts like two program
// starts on the same data, and the log keeps the lines of both.
struct MigrationRun {
    TempFolders temp;
    InMemorySecureStore store;
    QStringList log;

    QString documents(const QString& name) const { return QDir(temp.folders().documents).filePath(name); }

    // Builds a new migration object for each call, so nothing carries over between runs except
    // what is in the folders and the store. Without a roaming path there is no place to look for
    // an earlier store file.
    void run(std::optional<QString> roaming = std::nullopt) {
        QDir().mkpath(temp.folders().documents);
        LegacyInstallMigration(temp.folders(), store, std::move(roaming), [this](const QString& line) {
            log << line;
        }).migrateLegacyInstall();
    }
};

struct RegistryCase {
    // Becomes the suffix of the test's name, where GoogleTest accepts no spaces or punctuation.
    const char* name;
    Registry current;
    bool brimosa;
    bool vostramine;
    const char* expectedOrigin;  // of kelvaro_registry.sqlite afterwards, "" when absent
    // Whether brimosa_registry.sqlite is there after the run; also false where the case never
    // created it.
    bool brimosaLeft;
};

class RegistryMove : public ::testing::TestWithParam<RegistryCase> {};

}  // namespace

TEST_P(RegistryMove, TakesTheEarlierRegistryOnlyWhereTheCurrentOneHoldsNoCompany) {
    const RegistryCase& c = GetParam();
    MigrationRun m;
    // run() creates this folder too, but the fixtures need it earlier.
    QDir().mkpath(m.temp.folders().documents);
    const QString current = m.documents(QStringLiteral("kelvaro_registry.sqlite"));
    makeRegistry(current, c.current, QStringLiteral("current"));
    // Belongs to the registry that may be replaced. Left beside a different database it would
    // describe the wrong file, so the test later checks that it is gone.
    if (c.current != Registry::absent) writeText(current + QStringLiteral("-shm"), "current shm");
    if (c.brimosa) {
        makeRegistry(m.documents(QStringLiteral("brimosa_registry.sqlite")), Registry::listsACompany,
                     QStringLiteral("brimosa"));
        writeText(m.documents(QStringLiteral("brimosa_registry.sqlite-wal")), "brimosa wal");
        writeText(m.documents(QStringLiteral("brimosa_registry.sqlite-journal")), "brimosa journal");
    }
    if (c.vostramine) {
        makeRegistry(m.documents(QStringLiteral("vostramine_registry.sqlite")), Registry::listsACompany,
                     QStringLiteral("vostramine"));
    }

    m.run();

    // Keeping the current registry is a normal outcome, not a failure, so even the unreadable one
    // logs nothing.
    EXPECT_TRUE(m.log.isEmpty()) << m.log.join('\n').toStdString();
    const QString expected = QString::fromLatin1(c.expectedOrigin);
    if (expected.isEmpty()) {
        EXPECT_FALSE(QFileInfo::exists(current));
    } else if (c.current == Registry::notADatabase) {
        // Checked by its text because originOf finds no marker in it; "unreadable" in the table is
        // merely a non-empty value.
        EXPECT_TRUE(readText(current).startsWith("this is not a database"));
    } else {
        EXPECT_EQ(originOf(current), expected);
    }
    EXPECT_EQ(QFileInfo::exists(m.documents(QStringLiteral("brimosa_registry.sqlite"))), c.brimosaLeft);
    if (expected == QStringLiteral("brimosa")) {
        // The journal files travel with the database; the replaced registry's shm is gone.
        EXPECT_EQ(readText(current + QStringLiteral("-wal")), "brimosa wal");
        EXPECT_EQ(readText(current + QStringLiteral("-journal")), "brimosa journal");
        EXPECT_FALSE(QFileInfo::exists(current + QStringLiteral("-shm")));
        EXPECT_FALSE(QFileInfo::exists(m.documents(QStringLiteral("brimosa_registry.sqlite-wal"))));
    }
    // The second earlier name is never moved while the first exists.
    if (c.vostramine) {
        EXPECT_EQ(originOf(m.documents(QStringLiteral("vostramine_registry.sqlite"))),
                  expected == QStringLiteral("vostramine") ? QString() : QStringLiteral("vostramine"));
    }
}

// In bothEarlierNames the current file is absent and both earlier ones exist: the brimosa registry
// takes the current name and the vostramine one stays where it was. In currentListsACompany one
// company row is enough to keep the current file, and the brimosa file remains.
INSTANTIATE_TEST_SUITE_P(
    Cases, RegistryMove,
    ::testing::Values(
        RegistryCase{"noCurrent", Registry::absent, true, false, "brimosa", false},
        RegistryCase{"bothEarlierNames", Registry::absent, true, true, "brimosa", false},
        RegistryCase{"onlySecondEarlierName", Registry::absent, false, true, "vostramine", false},
        RegistryCase{"currentListsACompany", Registry::listsACompany, true, false, "current", true},
        RegistryCase{"currentWithoutCompaniesTable", Registry::noCompaniesTable, true, false, "brimosa", false},
        RegistryCase{"currentWithEmptyCompanies", Registry::emptyCompaniesTable, true, false, "brimosa", false},
        RegistryCase{"unreadableCurrentStays", Registry::notADatabase, true, false, "unreadable", true},
        RegistryCase{"nothingEarlier", Registry::emptyCompaniesTable, false, false, "current", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LegacyInstallMigration, MovesTheBackupsFolderOnlyWhenTheNewOneIsAbsent) {
    MigrationRun m;
    writeText(m.documents(QStringLiteral("Brimosa Backups/a.bak")), "a");
    m.run();
    EXPECT_EQ(readText(m.documents(QStringLiteral("Kelvaro Backups/a.bak"))), "a");
    EXPECT_FALSE(QFileInfo::exists(m.documents(QStringLiteral("Brimosa Backups"))));

    // With both present, the two are not merged.
    writeText(m.documents(QStringLiteral("Brimosa Backups/b.bak")), "b");
    m.run();
    EXPECT_EQ(readText(m.documents(QStringLiteral("Brimosa Backups/b.bak"))), "b");
    EXPECT_FALSE(QFileInfo::exists(m.documents(QStringLiteral("Kelvaro Backups/b.bak"))));
    EXPECT_TRUE(m.log.isEmpty());
}

TEST(LegacyInstallMigration, CopiesTheEarlierStoreFileThenRenamesItsKeys) {
    TempFolders temp;
    const QString roaming = QDir(temp.path()).filePath(QStringLiteral("Roaming"));
    const QString earlierFile = QDir(roaming).filePath(QLatin1String(LegacyInstallMigration::kEarlierApplicationIdentifier) +
                                                       QStringLiteral("/Brimosa/") + FileSecureStore::dataFileName());
    writeText(earlierFile, R"({"brimosa.zatca.company.7":"tip","ui.locale":"ar"})");
    // This test does not use MigrationRun, so it has to create the documents folder itself.
    QDir().mkpath(temp.folders().documents);

    FileSecureStore store(temp.folders());
    QStringList log;
    LegacyInstallMigration(temp.folders(), store, roaming, [&](const QString& l) { log << l; }).migrateLegacyInstall();

    const QMap<QString, QString> expected{{QStringLiteral("kelvaro.zatca.company.7"), QStringLiteral("tip")},
                                          {QStringLiteral("ui.locale"), QStringLiteral("ar")}};
    // The copy must come before the key renaming: "brimosa.zatca.company.7" exists only in the
    // copied file, and arrives as "kelvaro.zatca.company.7". "ui.locale" has no product prefix and
    // keeps its name.
    EXPECT_EQ(store.readAll(), expected);
    EXPECT_TRUE(QFileInfo::exists(earlierFile));  // copied, not moved
    // The copy holds secrets, so neither group nor others may read it, whatever the permissions of
    // the source file.
    EXPECT_EQ(QFile::permissions(store.filePath()) & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());
    EXPECT_TRUE(log.isEmpty());

    // A store the program already has is never replaced by the earlier one.
    store.write(QStringLiteral("ui.locale"), QStringLiteral("en"));
    LegacyInstallMigration(temp.folders(), store, roaming, [&](const QString& l) { log << l; }).migrateLegacyInstall();
    EXPECT_EQ(store.read(QStringLiteral("ui.locale")), QStringLiteral("en"));
}

// Company 7 has only the old key and is renamed. Company 8 has both, so the current value wins and
// the old key is dropped.
TEST(LegacyInstallMigration, RenamesKeysWithoutOverwritingAndWithoutARoamingFolder) {
    MigrationRun m;
    m.store.write(QStringLiteral("brimosa.zatca.company.7"), QStringLiteral("old"));
    m.store.write(QStringLiteral("brimosa.zatca.company.8"), QStringLiteral("earlier"));
    m.store.write(QStringLiteral("kelvaro.zatca.company.8"), QStringLiteral("current"));
    m.store.write(QStringLiteral("brimosa"), QStringLiteral("no dot, not a prefixed key"));
    m.run(std::nullopt);

    const QMap<QString, QString> expected{{QStringLiteral("brimosa"), QStringLiteral("no dot, not a prefixed key")},
                                          {QStringLiteral("kelvaro.zatca.company.7"), QStringLiteral("old")},
                                          {QStringLiteral("kelvaro.zatca.company.8"), QStringLiteral("current")}};
    EXPECT_EQ(m.store.readAll(), expected);
    // With no roaming folder there is nothing to copy, and the target folder must not be created
    // as a side effect.
    EXPECT_FALSE(QFileInfo::exists(m.temp.folders().applicationSupport));
}

TEST(LegacyInstallMigration, AFailedFileStepIsLoggedAndTheNextStepsStillRun) {
    MigrationRun m;
    QDir().mkpath(m.temp.folders().documents);
    makeRegistry(m.documents(QStringLiteral("brimosa_registry.sqlite")), Registry::listsACompany,
                 QStringLiteral("brimosa"));
    writeText(m.documents(QStringLiteral("brimosa_registry.sqlite-wal")), "brimosa wal");
    writeText(m.documents(QStringLiteral("brimosa_registry.sqlite-shm")), "brimosa shm");
    // A stray journal file of the new name blocks the move of the earlier one.
    writeText(m.documents(QStringLiteral("kelvaro_registry.sqlite-wal")), "stray");
    writeText(m.documents(QStringLiteral("Brimosa Backups/a.bak")), "a");
    // The application-support path is taken by a file, so the store file cannot be copied.
    writeText(m.temp.folders().applicationSupport, "in the way");
    const QString roaming = QDir(m.temp.path()).filePath(QStringLiteral("Roaming"));
    writeText(QDir(roaming).filePath(QLatin1String(LegacyInstallMigration::kEarlierApplicationIdentifier) +
                                     QStringLiteral("/Brimosa/") + FileSecureStore::dataFileName()),
              "{}");
    m.store.write(QStringLiteral("brimosa.k"), QStringLiteral("v"));

    m.run(roaming);

    // Two steps are blocked, the -wal move and the store copy, and each gives one line.
    ASSERT_EQ(m.log.size(), 2) << m.log.join('\n').toStdString();
    for (const QString& line : m.log) {
        EXPECT_TRUE(line.startsWith(QStringLiteral("Could not move data from the previous product name: ")));
    }
    // The blocked -wal file holds back neither the database nor its -shm file, and the stray file
    // is not overwritten.
    EXPECT_EQ(originOf(m.documents(QStringLiteral("kelvaro_registry.sqlite"))), QStringLiteral("brimosa"));
    EXPECT_EQ(readText(m.documents(QStringLiteral("kelvaro_registry.sqlite-wal"))), "stray");
    EXPECT_EQ(readText(m.documents(QStringLiteral("kelvaro_registry.sqlite-shm"))), "brimosa shm");
    EXPECT_EQ(readText(m.documents(QStringLiteral("Kelvaro Backups/a.bak"))), "a");
    EXPECT_EQ(m.store.read(QStringLiteral("kelvaro.k")), QStringLiteral("v"));
}

TEST(LegacyInstallMigration, ASecondStartAfterACompleteMigrationChangesNothing) {
    MigrationRun m;
    QDir().mkpath(m.temp.folders().documents);
    makeRegistry(m.documents(QStringLiteral("brimosa_registry.sqlite")), Registry::listsACompany,
                 QStringLiteral("brimosa"));
    // Still present after the first run, so the second start meets an earlier registry again and
    // must leave it, because the current one now lists company c1.
    makeRegistry(m.documents(QStringLiteral("vostramine_registry.sqlite")), Registry::listsACompany,
                 QStringLiteral("vostramine"));
    writeText(m.documents(QStringLiteral("Brimosa Backups/a.bak")), "a");
    m.store.write(QStringLiteral("brimosa.k"), QStringLiteral("v"));
    m.run();

    const QMap<QString, QByteArray> files = snapshot(m.temp.path());
    const QMap<QString, QString> entries = m.store.readAll();
    m.run();
    EXPECT_EQ(snapshot(m.temp.path()), files);
    EXPECT_EQ(m.store.readAll(), entries);
    EXPECT_TRUE(m.log.isEmpty());
}
