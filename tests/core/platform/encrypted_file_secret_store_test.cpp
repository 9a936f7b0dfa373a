#include "core/platform/encrypted_file_secret_store.h"
#include "support/temp_folders.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The cheapest cost a file may name, so each unlock takes milliseconds.
constexpr EncryptedFileSecretStore::WorkFactor kCheap{10, 8, 1};

// Answers every prompt with the next passphrase of its list (none when the list is used up) and
// counts the prompts and whether each was for a new file.
struct ScriptedPrompt {
    QStringList answers;
    QList<bool> asked;

    EncryptedFileSecretStore::PassphrasePrompt prompt() {
        return [this](bool creating) -> std::optional<QString> {
            asked << creating;
            if (answers.isEmpty()) return std::nullopt;
            return answers.takeFirst();
        };
    }
};

class EncryptedFileSecretStoreTest : public ::testing::Test {
protected:
    QString path() const { return QDir(temp_.folders().applicationSupport).filePath(EncryptedFileSecretStore::fileName()); }
    QByteArray fileBytes() const {
        QFile file(path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    void overwrite(const QByteArray& bytes) const {
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QStringList filesInFolder() const { return QDir(temp_.folders().applicationSupport).entryList(QDir::Files | QDir::Hidden); }
    SecretStoreFailure failureOf(const std::function<void()>& call) const {
        try {
            call();
        } catch (const SecretStoreException& error) {
            return error.failure();
        }
        ADD_FAILURE() << "the call did not fail";
        return SecretStoreFailure::unavailable;
    }

    TempFolders temp_;
};

TEST_F(EncryptedFileSecretStoreTest, KeepsEntriesEncryptedInAnOwnerOnlyFileAndAsksForThePassphraseOncePerRun) {
    ScriptedPrompt first{{"correct horse"}};
    {
        EncryptedFileSecretStore store(path(), first.prompt(), kCheap);
        EXPECT_EQ(store.read("kelvaro.zatca.company.1"), std::nullopt);  // no file: nothing asked
        EXPECT_TRUE(first.asked.isEmpty());
        store.write("kelvaro.zatca.company.1", "secret-key-body");
        store.write("kelvaro.zatca.chain.1.production", R"({"icv":3,"hash":"abc="})");
        store.write("kelvaro.zatca.company.1", "secret-key-body-2");
        EXPECT_EQ(store.read("kelvaro.zatca.company.1"), "secret-key-body-2");
        store.remove("kelvaro.zatca.absent");
    }
    EXPECT_EQ(first.asked, QList<bool>{true});  // once, to choose the passphrase of the new file

    const QByteArray bytes = fileBytes();
    EXPECT_FALSE(bytes.contains("secret-key-body"));
    EXPECT_FALSE(bytes.contains("kelvaro.zatca"));
    struct stat info{};
    ASSERT_EQ(::stat(QFile::encodeName(path()).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    struct stat folderInfo{};
    ASSERT_EQ(::stat(QFile::encodeName(temp_.folders().applicationSupport).constData(), &folderInfo), 0);
    EXPECT_EQ(folderInfo.st_mode & 0077, 0u);

    // A later run asks once, then reads and writes without asking again.
    ScriptedPrompt second{{"correct horse"}};
    EncryptedFileSecretStore again(path(), second.prompt(), kCheap);
    EXPECT_EQ(again.read("kelvaro.zatca.chain.1.production"), R"({"icv":3,"hash":"abc="})");
    again.remove("kelvaro.zatca.company.1");
    again.write("kelvaro.zatca.chain.1.none", "x");
    EXPECT_EQ(again.read("kelvaro.zatca.company.1"), std::nullopt);
    EXPECT_EQ(second.asked, QList<bool>{false});

    // Every write draws a fresh nonce: the same entries never give the same bytes.
    const QByteArray before = fileBytes();
    again.write("kelvaro.zatca.chain.1.none", "x");
    const QByteArray after = fileBytes();
    EXPECT_EQ(before.left(60), after.left(60));  // same header: salt and check value
    EXPECT_NE(before.mid(60, 12), after.mid(60, 12));
    EXPECT_NE(before, after);
}

TEST_F(EncryptedFileSecretStoreTest, AWrongOrRefusedPassphraseFailsAndChangesNothing) {
    ScriptedPrompt owner{{"right"}};
    EncryptedFileSecretStore(path(), owner.prompt(), kCheap).write("k", "v");
    const QByteArray original = fileBytes();

    ScriptedPrompt wrong{{"wrong", "wrong again", "right"}};
    EncryptedFileSecretStore store(path(), wrong.prompt(), kCheap);
    EXPECT_EQ(failureOf([&] { store.read("k"); }), SecretStoreFailure::wrongPassphrase);
    EXPECT_EQ(failureOf([&] { store.write("k", "changed"); }), SecretStoreFailure::wrongPassphrase);
    EXPECT_EQ(fileBytes(), original);
    // A wrong passphrase is not remembered: the next call asks again, and the right one opens it.
    EXPECT_EQ(store.read("k"), "v");
    EXPECT_EQ(wrong.asked.size(), 3);

    ScriptedPrompt declined{};
    EncryptedFileSecretStore locked(path(), declined.prompt(), kCheap);
    EXPECT_EQ(failureOf([&] { locked.write("k", "changed"); }), SecretStoreFailure::locked);
    EXPECT_EQ(failureOf([&] { locked.remove("k"); }), SecretStoreFailure::locked);
    EXPECT_EQ(fileBytes(), original);
    EXPECT_EQ(filesInFolder(), QStringList({EncryptedFileSecretStore::fileName(), EncryptedFileSecretStore::fileName() + ".lock"}));
}

TEST_F(EncryptedFileSecretStoreTest, ATamperedOrForeignFileIsRefusedAsDamagedAndNeverOverwritten) {
    ScriptedPrompt owner{{"right"}};
    EncryptedFileSecretStore(path(), owner.prompt(), kCheap).write("kelvaro.zatca.chain.1.production", "tip");
    const QByteArray original = fileBytes();

    struct Case {
        const char* name;
        QByteArray bytes;
        SecretStoreFailure failure;
    };
    QByteArray flippedBody = original;
    flippedBody[80] = static_cast<char>(flippedBody[80] ^ 0x01);
    QByteArray flippedTag = original;
    flippedTag[flippedTag.size() - 1] = static_cast<char>(flippedTag[flippedTag.size() - 1] ^ 0x80);
    QByteArray flippedNonce = original;
    flippedNonce[62] = static_cast<char>(flippedNonce[62] ^ 0x10);
    QByteArray hugeCost = original;
    hugeCost[9] = 40;  // 2^40: refused before any memory is taken
    QByteArray newerVersion = original;
    newerVersion[8] = 2;
    const std::vector<Case> cases{
        {"a flipped byte of the entries", flippedBody, SecretStoreFailure::damaged},
        {"a flipped byte of the tag", flippedTag, SecretStoreFailure::damaged},
        {"a flipped byte of the nonce", flippedNonce, SecretStoreFailure::damaged},
        {"cut short", original.left(original.size() - 5), SecretStoreFailure::damaged},
        {"cut to the header", original.left(40), SecretStoreFailure::damaged},
        {"not a store file", QByteArray("{\"kelvaro.zatca\":\"plain\"}"), SecretStoreFailure::damaged},
        {"empty", QByteArray(), SecretStoreFailure::damaged},
        {"an impossible cost", hugeCost, SecretStoreFailure::damaged},
        {"a newer format", newerVersion, SecretStoreFailure::damaged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        overwrite(c.bytes);
        ScriptedPrompt again{{"right", "right"}};
        EncryptedFileSecretStore store(path(), again.prompt(), kCheap);
        EXPECT_EQ(failureOf([&] { store.read("kelvaro.zatca.chain.1.production"); }), c.failure);
        EXPECT_EQ(failureOf([&] { store.write("kelvaro.zatca.chain.1.production", "other"); }), c.failure);
        EXPECT_EQ(fileBytes(), c.bytes);
    }
    // The right file back in place opens again.
    overwrite(original);
    ScriptedPrompt again{{"right"}};
    EXPECT_EQ(EncryptedFileSecretStore(path(), again.prompt(), kCheap).read("kelvaro.zatca.chain.1.production"), "tip");
}

TEST_F(EncryptedFileSecretStoreTest, AWriteCutOffBeforeItsRenameLeavesTheOldContentsWhole) {
    ScriptedPrompt owner{{"right"}};
    EncryptedFileSecretStore store(path(), owner.prompt(), kCheap);
    store.write("tip", "5");
    const QByteArray original = fileBytes();

    // A failure just before the rename: the old file stays, the temporary one is removed.
    store.setBeforeReplace([] { throw std::runtime_error("power cut"); });
    EXPECT_THROW(store.write("tip", "6"), std::runtime_error);
    EXPECT_EQ(fileBytes(), original);
    EXPECT_EQ(filesInFolder().size(), 2);  // the store and its lock file

    // A process that dies at that moment leaves its temporary file behind: it is never read, and
    // the next write clears it away.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        store.setBeforeReplace([] { ::_exit(0); });
        store.write("tip", "6");
        ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(filesInFolder().size(), 3);  // the store, its lock file and the orphaned temporary file
    EXPECT_EQ(fileBytes(), original);
    store.setBeforeReplace({});
    ScriptedPrompt later{{"right"}};
    EncryptedFileSecretStore nextRun(path(), later.prompt(), kCheap);
    EXPECT_EQ(nextRun.read("tip"), "5");
    nextRun.write("tip", "7");
    EXPECT_EQ(nextRun.read("tip"), "7");
    EXPECT_EQ(filesInFolder().size(), 2);
}

}  // namespace
