#include "app/single_instance.h"

#include "support/temp_folders.h"

#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A second copy on the same books finds the first, whether in this process or in another program
// holding the lock, and asks it to come forward; other books, a lock file left by a copy that
// ended (or was killed), and anything but the fixed request change nothing.
TEST(SingleInstance, ASecondCopyOnTheSameBooksFindsTheFirstAndAsksItToComeForward) {
    TempFolders temp;
    const QString books = temp.folders().documents;
    auto first = std::make_unique<SingleInstance>(books);
    ASSERT_TRUE(first->isFirst());
    QSignalSpy cameForward(first.get(), &SingleInstance::comeForwardRequested);

    {
        QLocalSocket stranger;
        stranger.connectToServer(SingleInstance::serverName(books));
        ASSERT_TRUE(stranger.waitForConnected(2000));
        stranger.write("kelvaro:open C:/Windows/system32\n");
        stranger.waitForBytesWritten(2000);
        QTest::qWait(200);
    }
    EXPECT_EQ(cameForward.count(), 0) << "answered bytes other than the request";

    const SingleInstance second(books);
    EXPECT_FALSE(second.isFirst());
    EXPECT_TRUE(second.askFirstToComeForward());
    EXPECT_TRUE(cameForward.wait(2000));
    EXPECT_EQ(cameForward.count(), 1);
    EXPECT_TRUE(SingleInstance(temp.path() + QStringLiteral("/other books")).isFirst()) << "other books";

    // The first ends; its lock file stays behind and blocks nobody.
    first.reset();
    ASSERT_TRUE(QFile::exists(SingleInstance::lockFilePath(books)));
    EXPECT_TRUE(SingleInstance(books).isFirst()) << "a lock file left behind";

    // Another program holding the same lock, then killed.
    QProcess holder;
    holder.start(QStringLiteral("flock"), {QStringLiteral("--exclusive"), QStringLiteral("--close"), SingleInstance::lockFilePath(books), QStringLiteral("sh"),
                                           QStringLiteral("-c"), QStringLiteral("echo held; exec sleep 60")});
    ASSERT_TRUE(holder.waitForStarted(5000));
    while (!holder.canReadLine()) ASSERT_TRUE(holder.waitForReadyRead(5000));
    const SingleInstance underAnotherProcess(books);
    EXPECT_FALSE(underAnotherProcess.isFirst());
    EXPECT_FALSE(underAnotherProcess.askFirstToComeForward(200)) << "nobody listens for the program holding the lock";
    holder.kill();
    holder.waitForFinished(5000);
    EXPECT_TRUE(SingleInstance(books).isFirst()) << "the lock of a killed program";

    for (const bool broughtForward : {true, false}) {
        EXPECT_TRUE(alreadyOpenSentence(AppLanguage::english, broughtForward).startsWith("Kelvaro is already open on these books"));
        EXPECT_TRUE(alreadyOpenSentence(AppLanguage::arabic, broughtForward).startsWith(QStringLiteral("كلفارو مفتوح بالفعل على هذه الدفاتر")));
    }
}

}  // namespace
