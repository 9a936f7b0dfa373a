/*
 * Runs attaching, reading, deleting and watching voucher files against the fixture's database. The
 * guard asks for the signed-in operator at the moment of a call, so a test changes who is acting
 * by assigning signedIn before it calls the repository. Refusals are read from the caught
 * exception or from the short text outcomeOf returns, and the attachment and audit tables are then
 * checked to see what was written. Attaching and deleting through the guard leave audit rows,
 * which the tests read back with plain SQL.
 */
#include "data/repositories/voucher_attachment_repository.h"

#include "data/rbac/access_guard.h"
#include "data/repositories/books_fixture.h"
#include "data/repositories/posting_outcome.h"
#include "support/temp_folders.h"

#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

class VoucherAttachmentRepositoryTest : public ::testing::Test {
protected:
    // The body runs after the member initialisers, so the default of 0 on voucher is already in
    // place and cannot overwrite the id assigned here.
    VoucherAttachmentRepositoryTest() { voucher = books.rawVoucher(VoucherType::journal, QStringLiteral("J-1"), BooksFixture::day(1)); }

    BooksFixture books;
    std::optional<std::int64_t> signedIn;
    // Members are built in declaration order: books has to come before guard and attachments,
    // which take its database, and guard before attachments, which takes its address. An empty
    // signedIn stands for nobody being signed in.
    AccessGuard guard{books.db(), [this] { return signedIn; }};
    VoucherAttachmentRepository attachments{books.db(), &guard};
    std::int64_t voucher = 0;
};

TEST_F(VoucherAttachmentRepositoryTest, SizesAtAndAroundTheLimit) {
    signedIn = books.owner;
    struct Case {
        std::int64_t size;
        const char* outcome;
        QStringList details;
    };
    // The limit is 10 × 1024 × 1024 = 10485760 bytes and is itself accepted. The details give the
    // size in units of 1048576 bytes with one decimal, then the limit: one byte over shows as
    // 10.0, and 10747904 is exactly 10.25, which must round up to 10.3.
    const Case cases[] = {
        {0, "attachmentEmpty", {}},
        {10485760, "ok", {}},
        {10485761, "attachmentTooLarge", {"10.0", "10"}},
        {10747904, "attachmentTooLarge", {"10.3", "10"}},
        {11010048, "attachmentTooLarge", {"10.5", "10"}},
        {15728640, "attachmentTooLarge", {"15.0", "10"}},
    };
    for (const Case& c : cases) {
        const QByteArray bytes(c.size, 'x');
        const std::int64_t before = books.count("voucher_attachments");
        try {
            // A size that should be refused but is stored reaches the next line and fails there,
            // because its outcome is not "ok". A refusal must also leave the row count as it was.
            attachments.attach(bytes, QStringLiteral("scan.pdf"), books.owner, voucher);
            EXPECT_STREQ(c.outcome, "ok") << c.size;
        } catch (const RefusedArgument& e) {
            EXPECT_EQ(enumName(e.reason()).toStdString(), c.outcome) << c.size;
            EXPECT_EQ(e.details(), c.details) << c.size;
            EXPECT_EQ(books.count("voucher_attachments"), before);
        }
    }
}

TEST_F(VoucherAttachmentRepositoryTest, StoresABaseNameAndGivesTheSameBytesBack) {
    signedIn = books.accountant;
    // The length is given because the text holds a zero byte, at which a plain C string would end.
    // Thirteen is nine characters, three escaped bytes and the literal's own closing zero.
    QByteArray bytes("%PDF-1.7 \x00\x01\xff", 13);
    // The name mixes backslashes, a parent step and a forward slash. What is kept is the part
    // after the last separator of either kind, with its space and non-ASCII characters.
    const std::int64_t id = attachments.attach(bytes, QStringLiteral("C:\\Users\\me\\..\\scans/receipt «1».pdf"), books.accountant, voucher);
    // Changing the caller's buffer after the call must not reach the stored bytes.
    bytes[0] = 'X';
    EXPECT_EQ(attachments.bytesFor(id), QByteArray("%PDF-1.7 \x00\x01\xff", 13));
    const VoucherAttachment row = books.db().voucherAttachments().selectSingle(QStringLiteral("WHERE id = ?"), {id});
    EXPECT_EQ(row.fileName, "receipt «1».pdf");
    EXPECT_EQ(row.fileSizeBytes, 13);
    // Neither the .pdf ending nor the PDF header in the bytes influences the stored type.
    EXPECT_EQ(row.mimeType, "application/octet-stream");
    EXPECT_EQ(row.uploadedByOperatorId, books.accountant);
    EXPECT_EQ(VoucherAttachmentRepository::baseName(QStringLiteral("../../etc/passwd")), "passwd");
    EXPECT_EQ(VoucherAttachmentRepository::baseName(QStringLiteral("plain.txt")), "plain.txt");

    const auto audit = books.db().customSelect(QStringLiteral("SELECT action, entity_type, entity_id, operator_id, canonical_snapshot_json "
                                                              "FROM audit_compliance_log"));
    ASSERT_EQ(audit.size(), 1u);
    EXPECT_EQ(audit[0].at(0).text(), "attach");
    EXPECT_EQ(audit[0].at(1).text(), "voucher_attachment");
    EXPECT_EQ(audit[0].at(2).integer(), id);
    EXPECT_EQ(audit[0].at(3).integer(), books.accountant);
    // The snapshot is compared as exact text, so key order counts. It records name, size and
    // voucher, but not the content.
    EXPECT_EQ(audit[0].at(4).text(), QStringLiteral("{\"fileName\":\"receipt «1».pdf\",\"fileSizeBytes\":13,\"voucherId\":%1}").arg(voucher));
    EXPECT_EQ(outcomeOf([&] { attachments.bytesFor(id + 1); }), "missingRow");
}

TEST_F(VoucherAttachmentRepositoryTest, WhoMayAttachAndDelete) {
    const QByteArray bytes("x");
    signedIn = books.viewer;
    EXPECT_EQ(outcomeOf([&] { attachments.attach(bytes, QStringLiteral("a"), books.viewer, voucher); }), "denied:attachFiles:viewer");
    signedIn = books.accountant;
    // An accountant is signed in but the owner is named. The mismatch is judged as the lowest
    // role, which is why the text says viewer for two operators who are not viewers.
    EXPECT_EQ(outcomeOf([&] { attachments.attach(bytes, QStringLiteral("a"), books.owner, voucher); }), "denied:attachFiles:viewer")
        << "nobody attaches in another operator's name";
    EXPECT_EQ(outcomeOf([&] { attachments.attach(QByteArray(), QStringLiteral("a"), books.viewer, voucher); }), "denied:attachFiles:viewer")
        << "the permission comes before the size";
    const std::int64_t id = attachments.attach(bytes, QStringLiteral("a"), books.accountant, voucher);
    signedIn = books.viewer;
    EXPECT_EQ(outcomeOf([&] { attachments.remove(id); }), "denied:deleteAttachments:viewer");
    // With nobody signed in the answer is the same as for a viewer.
    signedIn.reset();
    EXPECT_EQ(outcomeOf([&] { attachments.remove(id); }), "denied:deleteAttachments:viewer");
    signedIn = books.accountant;
    attachments.remove(id);
    // The row is already gone, so this call neither throws nor adds an audit row.
    attachments.remove(id);
    EXPECT_EQ(books.count("voucher_attachments"), 0);
    const auto actions = books.db().customSelect(QStringLiteral("SELECT action FROM audit_compliance_log ORDER BY id"));
    ASSERT_EQ(actions.size(), 2u) << "deleting twice records one deletion";
    EXPECT_EQ(actions[1].at(0).text(), "delete");

    // Without a guard a viewer's attachment goes through, and neither the attaching nor the
    // deletion is recorded: the log still holds the two rows from above.
    VoucherAttachmentRepository unguarded(books.db());
    unguarded.remove(unguarded.attach(bytes, QStringLiteral("b"), books.viewer, voucher));
    EXPECT_EQ(books.count("audit_compliance_log"), 2);
}

TEST_F(VoucherAttachmentRepositoryTest, AFileIsMeasuredBeforeItIsRead) {
    signedIn = books.owner;
    TempFolders folders;
    const QString big = folders.path() + QStringLiteral("/big.bin");
    {
        QFile file(big);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Resizing gives the file its length of one byte over the limit without writing any
        // content.
        ASSERT_TRUE(file.resize(VoucherAttachmentRepository::kMaxBytes + 1));
    }
    QFile::setPermissions(big, QFileDevice::Permissions());  // unreadable: refused by size, never opened
    EXPECT_EQ(outcomeOf([&] { attachments.attachFile(big, books.owner, voucher); }), "attachmentTooLarge");

    const QString small = folders.path() + QStringLiteral("/note.txt");
    {
        // Leaving the block closes the file, which flushes the buffered text before attachFile
        // reads it.
        QFile file(small);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("hello");
    }
    const std::int64_t id = attachments.attachFile(small, books.owner, voucher);
    EXPECT_EQ(attachments.bytesFor(id), "hello");
    EXPECT_EQ(attachments.attachmentsOf(voucher).front().fileName, "note.txt");
}

TEST_F(VoucherAttachmentRepositoryTest, AVouchersFilesAreWatchedOldestFirst) {
    signedIn = books.owner;
    const std::int64_t first = attachments.attach("1", QStringLiteral("first"), books.owner, voucher);
    attachments.attach("2", QStringLiteral("second"), books.owner, voucher);
    attachments.attach("3", QStringLiteral("other voucher"), books.owner, voucher + 1);
    // The uploads can carry the same time, so the first is moved back to make the expected order
    // certain.
    books.db().customStatement(QStringLiteral("UPDATE voucher_attachments SET uploaded_at = uploaded_at - 300 WHERE id = ?"), {first});

    QObject context;
    std::vector<std::vector<QString>> seen;
    QEventLoop loop;
    // The rows that are there already arrive as the first call, and a later change brings the
    // whole list again. Quitting the loop lets the test go on after each call.
    attachments.watchFor(voucher, &context, [&](std::vector<VoucherAttachment> rows) {
        std::vector<QString> names;
        for (const auto& row : rows) names.push_back(row.fileName);
        seen.push_back(names);
        loop.quit();
    });
    // Ends the wait after five seconds, so a call that does not come fails the size check below
    // rather than hanging the test.
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    loop.exec();
    attachments.remove(first);
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    loop.exec();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], (std::vector<QString>{"first", "second"}));
    EXPECT_EQ(seen[1], (std::vector<QString>{"second"}));
}

}  // namespace
