/*
 * Keeps a map of secrets in one encrypted file. Each public call takes mutex_, and one that goes
 * on to the file then takes a lock shared with other processes and has load decrypt the whole map;
 * write and remove change that map and hand it to save, which encrypts it and swaps the file. The
 * passphrase is asked for on the first load of an existing file or the first save of a new one,
 * and the derived key then stays in key_. save relies on load having run under the same lock,
 * because that is what makes key_ fit the file on disk.
 */
#include "core/platform/encrypted_file_secret_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <nlohmann/json.hpp>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr auto kFileName = "kelvaro_secrets.bin";
constexpr char kMagic[8] = {'K', 'E', 'L', 'V', 'S', 'E', 'C', 'R'};
constexpr int kVersion = 1;
constexpr int kSaltSize = 16;
constexpr int kCheckSize = 32;
// 8 bytes of magic, 4 single bytes (version, log2N, r, p), 16 of salt and 32 of check value make
// 60. The nonce starts at offset 60 and the encrypted text at 72. These sizes are the file format,
// so changing one makes existing files unreadable.
constexpr int kHeaderSize = 8 + 4 + kSaltSize + kCheckSize;
constexpr int kNonceSize = 12;
constexpr int kTagSize = 16;
constexpr int kKeySize = 32;
// The work factors a file may name: a tampered header must not make the program allocate gigabytes.
constexpr int kMinLog2N = 10;
constexpr int kMaxLog2N = 22;
// The fixed text that goes into the check value. With another label, files already written would
// refuse their correct passphrase.
const QByteArray kCheckLabel = QByteArrayLiteral("kelvaro secret store passphrase check");

[[noreturn]] void fail(SecretStoreFailure failure, const QString& message) { throw SecretStoreException(failure, message); }

[[noreturn]] void failErrno(const QString& what, const QString& path) {
    fail(SecretStoreFailure::unavailable, QStringLiteral("%1 %2: %3").arg(what, path, QString::fromLocal8Bit(std::strerror(errno))));
}

// OPENSSL_cleanse is used because a plain memset before a buffer is freed may be optimised away.
// data() detaches a shared QByteArray, so this clears the caller's bytes only while no other copy
// shares them.
void wipe(QByteArray& bytes) {
    if (!bytes.isEmpty()) OPENSSL_cleanse(bytes.data(), static_cast<std::size_t>(bytes.size()));
}

void wipe(std::string& text) {
    if (!text.empty()) OPENSSL_cleanse(text.data(), text.size());
}

// Holds the file open with an exclusive lock for as long as it lives.
class FileLock {
public:
    // Blocks until other holders let go. Callers pass a separate ".lock" path, not the data file,
    // since each save renames a new file over the data file and a lock on the old one would no
    // longer keep out a process that opens the new one. O_CLOEXEC keeps a started program from
    // inheriting the descriptor and with it the lock.
    explicit FileLock(const QString& path) {
        const QByteArray name = QFile::encodeName(path);
        fd_ = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd_ < 0) failErrno(QStringLiteral("Cannot open"), path);
        while (::flock(fd_, LOCK_EX) != 0) {
            // A signal can interrupt the wait without the lock being refused, so the wait starts
            // again.
            if (errno == EINTR) continue;
            ::close(fd_);
            failErrno(QStringLiteral("Cannot lock"), path);
        }
    }
    // Closing the only descriptor releases the lock. The lock file itself stays on disk for the
    // next holder.
    ~FileLock() { ::close(fd_); }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

private:
    int fd_ = -1;
};

// A folder that already exists keeps the permissions it has. When mkpath creates several levels,
// only the last is narrowed to its owner.
void makeOwnerOnlyFolder(const QString& folder) {
    if (QDir(folder).exists()) return;
    if (!QDir().mkpath(folder)) fail(SecretStoreFailure::unavailable, QStringLiteral("Cannot create %1").arg(folder));
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

void writeAll(int fd, const QByteArray& bytes, const QString& path) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        // write may take fewer bytes than it was offered, so the loop goes on from what was
        // accepted: if 60 of 97 bytes go through, the next call offers the remaining 37.
        const ssize_t n = ::write(fd, bytes.constData() + done, static_cast<std::size_t>(bytes.size() - done));
        if (n < 0) {
            if (errno == EINTR) continue;
            failErrno(QStringLiteral("Cannot write"), path);
        }
        done += n;
    }
}

// Writes the bytes to a new owner-only file beside `path`, flushes it to the disk, then renames it
// over `path` and flushes the folder, so the file is always the old or the new contents whole.
void replaceFile(const QString& path, const QByteArray& bytes, const std::function<void()>& beforeReplace) {
    const QString folder = QFileInfo(path).absolutePath();
    // mkstemp overwrites the six X characters in this buffer with the name it chose, so the later
    // rename and unlink must use the same buffer. The file lies in the same folder because rename
    // cannot cross file systems.
    QByteArray temporary = QFile::encodeName(path + QStringLiteral(".XXXXXX"));
    const int fd = ::mkstemp(temporary.data());  // created with mode 0600
    if (fd < 0) failErrno(QStringLiteral("Cannot create a temporary file beside"), path);
    try {
        if (::fchmod(fd, S_IRUSR | S_IWUSR) != 0) failErrno(QStringLiteral("Cannot protect"), path);
        writeAll(fd, bytes, path);
        // The contents must reach the disk before the rename does. Otherwise a power cut could
        // leave the final name pointing at a file with missing data.
        if (::fsync(fd) != 0) failErrno(QStringLiteral("Cannot flush"), path);
        if (::close(fd) != 0) {
            ::unlink(temporary.constData());
            failErrno(QStringLiteral("Cannot write"), path);
        }
    } catch (...) {
        ::close(fd);
        ::unlink(temporary.constData());
        throw;
    }
    try {
        // If the hook throws, the temporary file is deleted and the old store stays as it was.
        if (beforeReplace) beforeReplace();
        if (::rename(temporary.constData(), QFile::encodeName(path).constData()) != 0)
            failErrno(QStringLiteral("Cannot replace"), path);
    } catch (...) {
        ::unlink(temporary.constData());
        throw;
    }
    // Flushing the folder makes the rename itself last through a power cut. It is done as far as
    // possible: the new contents are already in place, so a failure here is not reported.
    const int folderFd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0) {
        ::fsync(folderFd);
        ::close(folderFd);
    }
}

// Temporary files a write left behind when it was cut off before its rename: they never became
// the store and are removed by the next write.
void removeLeftoverTemporaries(const QString& path) {
    const QFileInfo info(path);
    const QDir folder = info.absoluteDir();
    // The six question marks match the six characters mkstemp fills in. The caller holds the file
    // lock, so a match cannot be the unfinished write of another run that is using the store.
    const QStringList leftovers = folder.entryList({info.fileName() + QStringLiteral(".??????")}, QDir::Files | QDir::Hidden);
    for (const QString& name : leftovers) {
        if (name.endsWith(QLatin1String(".lock"))) continue;
        QFile::remove(folder.filePath(name));
    }
}

// HMAC-SHA-256 of the fixed label under the second half of the derived key. The result is stored
// unencrypted in the header, which is why it is made from a half that encrypts nothing.
QByteArray checkValue(const QByteArray& checkKey) {
    QByteArray out(kCheckSize, '\0');
    unsigned int length = kCheckSize;
    if (!HMAC(EVP_sha256(), checkKey.constData(), static_cast<int>(checkKey.size()),
              reinterpret_cast<const unsigned char*>(kCheckLabel.constData()), static_cast<std::size_t>(kCheckLabel.size()),
              reinterpret_cast<unsigned char*>(out.data()), &length))
        fail(SecretStoreFailure::unavailable, QStringLiteral("HMAC-SHA-256 failed"));
    return out;
}

QByteArray randomBytes(int count) {
    QByteArray bytes(count, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), count) != 1)
        fail(SecretStoreFailure::unavailable, QStringLiteral("The random generator failed"));
    return bytes;
}

struct CipherFree {
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using Cipher = std::unique_ptr<EVP_CIPHER_CTX, CipherFree>;

// The context is freed on every way out, including the exceptions thrown after a failed decryption
// or encryption.
Cipher newCipher() {
    Cipher ctx(EVP_CIPHER_CTX_new());
    if (!ctx) throw std::bad_alloc();
    return ctx;
}

}  // namespace

// The unencrypted start of the file. bytes and parse must agree on order and offsets, and since
// the encryption authenticates these bytes, a difference between them would make a saved file fail
// to open.
struct EncryptedFileSecretStore::Header {
    EncryptedFileSecretStore::WorkFactor workFactor;
    QByteArray salt;
    QByteArray check;

    QByteArray bytes() const {
        QByteArray out(kMagic, sizeof kMagic);
        out += static_cast<char>(kVersion);
        out += static_cast<char>(workFactor.log2N);
        out += static_cast<char>(workFactor.r);
        out += static_cast<char>(workFactor.p);
        out += salt;
        out += check;
        return out;
    }

    static Header parse(const QByteArray& file, const QString& path) {
        // The least size is 60 + 12 + 16 = 88 bytes, a file with no encrypted text. Checking it
        // first keeps the fixed offsets below in range and the text length computed in load from
        // going negative.
        if (file.size() < kHeaderSize + kNonceSize + kTagSize || !file.startsWith(QByteArray(kMagic, sizeof kMagic)))
            fail(SecretStoreFailure::damaged, QStringLiteral("%1 is not a secret store file").arg(path));
        // Read as unsigned, because a plain char may be signed and would turn bytes above 127 into
        // negative numbers.
        const auto byteAt = [&](int i) { return static_cast<unsigned char>(file.at(i)); };
        if (byteAt(8) != kVersion)
            fail(SecretStoreFailure::damaged, QStringLiteral("%1 has format version %2, which this program cannot read").arg(path).arg(byteAt(8)));
        Header header{{byteAt(9), byteAt(10), byteAt(11)}, file.mid(12, kSaltSize), file.mid(12 + kSaltSize, kCheckSize)};
        const auto& w = header.workFactor;
        // Checked before any key is derived, because these numbers come from the file and nothing
        // has authenticated them yet. log2N is also used as a shift count.
        if (w.log2N < kMinLog2N || w.log2N > kMaxLog2N || w.r < 1 || w.r > 32 || w.p < 1 || w.p > 16)
            fail(SecretStoreFailure::damaged, QStringLiteral("%1 names an unusable key derivation cost").arg(path));
        return header;
    }
};

// The derived key: the first half encrypts, the second makes the passphrase check value. Wiped
// when it goes.
struct EncryptedFileSecretStore::Key {
    QByteArray salt;
    EncryptedFileSecretStore::WorkFactor workFactor;
    QByteArray material;

    // Runs scrypt over the UTF-8 passphrase to fill 64 bytes: 0 to 31 are the encryption key, 32
    // to 63 the key of the check value. It is slow by design, so the store keeps the finished key
    // and not the passphrase.
    Key(const QString& passphrase, QByteArray saltBytes, EncryptedFileSecretStore::WorkFactor factor)
        : salt(std::move(saltBytes)), workFactor(factor), material(2 * kKeySize, '\0') {
        QByteArray utf8 = passphrase.toUtf8();
        const std::uint64_t n = std::uint64_t{1} << factor.log2N;
        // scrypt works in about 128 * r * N bytes and refuses to run above the limit it is given.
        // OpenSSL's own default limit is too low for the usual cost: r = 8 and N = 2^17 = 131072
        // need 128 MiB. The extra 16 MiB cover the smaller buffers, giving 144 MiB in that case.
        const std::uint64_t maxMemory = 128 * static_cast<std::uint64_t>(factor.r) * n * static_cast<std::uint64_t>(factor.p) +
                                        (std::uint64_t{16} << 20);
        const int ok = EVP_PBE_scrypt(utf8.constData(), static_cast<std::size_t>(utf8.size()),
                                      reinterpret_cast<const unsigned char*>(salt.constData()), static_cast<std::size_t>(salt.size()),
                                      n, static_cast<std::uint64_t>(factor.r), static_cast<std::uint64_t>(factor.p), maxMemory,
                                      reinterpret_cast<unsigned char*>(material.data()), static_cast<std::size_t>(material.size()));
        // Wiped before the result is looked at, so the passphrase bytes are cleared on failure as
        // well.
        wipe(utf8);
        if (ok != 1) fail(SecretStoreFailure::unavailable, QStringLiteral("The key could not be derived from the passphrase"));
    }
    ~Key() { wipe(material); }

    const unsigned char* encryptionKey() const { return reinterpret_cast<const unsigned char*>(material.constData()); }
    QByteArray check() const {
        QByteArray checkKey = material.mid(kKeySize);
        QByteArray value = checkValue(checkKey);
        wipe(checkKey);
        return value;
    }
    // Salt and cost, together with the passphrase, decide the key. If another run has deleted the
    // file and created it anew, the salt differs and the held key is not used for it.
    bool opens(const Header& header) const {
        return salt == header.salt && workFactor.log2N == header.workFactor.log2N && workFactor.r == header.workFactor.r &&
               workFactor.p == header.workFactor.p;
    }
};

EncryptedFileSecretStore::EncryptedFileSecretStore(QString filePath, PassphrasePrompt prompt, WorkFactor workFactor)
    : filePath_(std::move(filePath)), prompt_(std::move(prompt)), workFactor_(workFactor) {}

// Defined here because key_ is a unique_ptr to Key, which is an incomplete type in the header.
// Destroying it wipes the key material.
EncryptedFileSecretStore::~EncryptedFileSecretStore() = default;

QString EncryptedFileSecretStore::fileName() { return QLatin1String(kFileName); }

std::optional<QString> EncryptedFileSecretStore::read(const QString& key) {
    std::lock_guard guard(mutex_);
    // With no file there is nothing to unlock, so reading neither prompts nor creates a folder or
    // a lock file.
    if (!QFileInfo::exists(filePath_)) return std::nullopt;
    makeOwnerOnlyFolder(QFileInfo(filePath_).absolutePath());
    FileLock lock(filePath_ + QStringLiteral(".lock"));
    const QMap<QString, QString> entries = load();
    const auto it = entries.constFind(key);
    if (it == entries.constEnd()) return std::nullopt;
    return *it;
}

void EncryptedFileSecretStore::write(const QString& key, const QString& value) {
    std::lock_guard guard(mutex_);
    // The folder must exist before FileLock can create the lock file in it.
    makeOwnerOnlyFolder(QFileInfo(filePath_).absolutePath());
    FileLock lock(filePath_ + QStringLiteral(".lock"));
    QMap<QString, QString> entries = load();
    entries.insert(key, value);
    save(entries);
}

void EncryptedFileSecretStore::remove(const QString& key) {
    std::lock_guard guard(mutex_);
    if (!QFileInfo::exists(filePath_)) return;
    FileLock lock(filePath_ + QStringLiteral(".lock"));
    QMap<QString, QString> entries = load();
    // A key that is not there leaves the file untouched, though load may already have asked for
    // the passphrase.
    if (entries.remove(key) == 0) return;
    save(entries);
}

// Returns the held key if it fits the header, otherwise asks for the passphrase and derives one.
// The prompt runs while mutex_ and the file lock are held, so it must not call read, write or
// remove on this store, and other runs wait until it is answered.
const EncryptedFileSecretStore::Key& EncryptedFileSecretStore::keyFor(const Header& header) {
    if (key_ && key_->opens(header)) return *key_;
    const std::optional<QString> passphrase = prompt_ ? prompt_(false) : std::nullopt;
    if (!passphrase) fail(SecretStoreFailure::locked, QStringLiteral("No passphrase was given for %1").arg(filePath_));
    auto candidate = std::make_unique<Key>(*passphrase, header.salt, header.workFactor);
    // key_ is assigned only after this check passes, so a wrong passphrase is not remembered and
    // the next call asks again. CRYPTO_memcmp takes the same time wherever the first difference
    // lies.
    if (CRYPTO_memcmp(candidate->check().constData(), header.check.constData(), kCheckSize) != 0)
        fail(SecretStoreFailure::wrongPassphrase, QStringLiteral("The passphrase does not open %1").arg(filePath_));
    key_ = std::move(candidate);
    return *key_;
}

// A missing file gives an empty map without a prompt, which lets the first write go on to save.
// Any other trouble throws, so write and remove cannot replace a file they could not read.
QMap<QString, QString> EncryptedFileSecretStore::load() {
    QFile file(filePath_);
    if (!file.exists()) return {};
    if (!file.open(QIODevice::ReadOnly))
        fail(SecretStoreFailure::unavailable, QStringLiteral("Cannot read %1: %2").arg(filePath_, file.errorString()));
    const QByteArray bytes = file.readAll();
    const Header header = Header::parse(bytes, filePath_);
    const Key& key = keyFor(header);

    // The header bytes go in exactly as read, so a changed header fails the tag even when the held
    // key was used and the check value was not compared.
    const QByteArray aad = bytes.left(kHeaderSize);
    const QByteArray nonce = bytes.mid(kHeaderSize, kNonceSize);
    // What lies between nonce and tag. A file of 97 bytes holds 97 - 60 - 12 - 16 = 9 bytes of
    // text, the length of {"a":"b"}.
    const QByteArray cipherText = bytes.mid(kHeaderSize + kNonceSize, bytes.size() - kHeaderSize - kNonceSize - kTagSize);
    QByteArray tag = bytes.right(kTagSize);
    QByteArray plain(cipherText.size(), '\0');
    const Cipher ctx = newCipher();
    int length = 0;
    int finalLength = 0;
    // The order matters to OpenSSL: nonce length before key and nonce, header before text (a null
    // output marks data that is only authenticated), tag before the final call. Only that final
    // call compares the tag, so plain must not be used before it succeeds.
    const bool opened =
        EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) == 1 &&
        EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, key.encryptionKey(), reinterpret_cast<const unsigned char*>(nonce.constData())) == 1 &&
        EVP_DecryptUpdate(ctx.get(), nullptr, &length, reinterpret_cast<const unsigned char*>(aad.constData()), static_cast<int>(aad.size())) == 1 &&
        EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()), &length,
                          reinterpret_cast<const unsigned char*>(cipherText.constData()), static_cast<int>(cipherText.size())) == 1 &&
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, tag.data()) == 1 &&
        EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()) + length, &finalLength) == 1;
    if (!opened) {
        wipe(plain);
        fail(SecretStoreFailure::damaged, QStringLiteral("%1 was changed or damaged since it was written").arg(filePath_));
    }
    // With exceptions turned off, bad JSON comes back as a discarded value and is reported as
    // damage like the other cases.
    auto parsed = nlohmann::json::parse(plain.constData(), plain.constData() + plain.size(), nullptr, false);
    wipe(plain);
    if (parsed.is_discarded() || !parsed.is_object())
        fail(SecretStoreFailure::damaged, QStringLiteral("%1 does not hold a list of entries").arg(filePath_));
    QMap<QString, QString> entries;
    for (auto& [name, value] : parsed.items()) {
        if (!value.is_string()) fail(SecretStoreFailure::damaged, QStringLiteral("%1 holds an entry that is not text").arg(filePath_));
        std::string& text = value.get_ref<std::string&>();
        entries.insert(QString::fromStdString(name), QString::fromStdString(text));
        wipe(text);
    }
    return entries;
}

void EncryptedFileSecretStore::save(const QMap<QString, QString>& entries) {
    // If the file exists, load has just opened it with key_. If it is missing, a key still held
    // from earlier is not reused, so a store deleted during the run asks for a new passphrase.
    if (!key_ || !QFileInfo::exists(filePath_)) {
        // A new file: the passphrase given now locks it, under a salt of its own.
        const std::optional<QString> passphrase = prompt_ ? prompt_(true) : std::nullopt;
        if (!passphrase) fail(SecretStoreFailure::locked, QStringLiteral("No passphrase was given for %1").arg(filePath_));
        // The only use of workFactor_. An existing file keeps the cost named in its header,
        // whatever the constructor was given.
        key_ = std::make_unique<Key>(*passphrase, randomBytes(kSaltSize), workFactor_);
    }
    const Header header{key_->workFactor, key_->salt, key_->check()};
    const QByteArray aad = header.bytes();
    // The key stays the same from save to save, and AES-GCM loses its protection if a nonce is
    // used twice under one key. Each save therefore draws a new one.
    const QByteArray nonce = randomBytes(kNonceSize);

    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    for (auto it = entries.begin(); it != entries.end(); ++it) object[it.key().toStdString()] = it.value().toStdString();
    std::string plain = object.dump();
    // dump has copied the values into plain, so the copies inside the JSON object are cleared here
    // and plain itself after encryption.
    for (auto& [name, value] : object.items()) wipe(value.get_ref<std::string&>());

    QByteArray cipherText(static_cast<qsizetype>(plain.size()), '\0');
    QByteArray tag(kTagSize, '\0');
    const Cipher ctx = newCipher();
    int length = 0;
    int finalLength = 0;
    const bool sealed =
        EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) == 1 &&
        EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, key_->encryptionKey(), reinterpret_cast<const unsigned char*>(nonce.constData())) == 1 &&
        EVP_EncryptUpdate(ctx.get(), nullptr, &length, reinterpret_cast<const unsigned char*>(aad.constData()), static_cast<int>(aad.size())) == 1 &&
        EVP_EncryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(cipherText.data()), &length,
                          reinterpret_cast<const unsigned char*>(plain.data()), static_cast<int>(plain.size())) == 1 &&
        EVP_EncryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(cipherText.data()) + length, &finalLength) == 1 &&
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, tag.data()) == 1;
    wipe(plain);
    if (!sealed) fail(SecretStoreFailure::unavailable, QStringLiteral("The secrets could not be encrypted"));

    removeLeftoverTemporaries(filePath_);
    // The order load expects: header, nonce, encrypted text, tag.
    replaceFile(filePath_, aad + nonce + cipherText + tag, beforeReplace_);
}
