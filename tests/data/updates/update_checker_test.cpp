#include "data/updates/update_checker.h"

#include "data/updates/update_version.h"
#include "support/external_tool.h"
#include "support/update_stand_in_site.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>

namespace {

using namespace std::chrono_literals;

const QString kUpToDateEnglish = QStringLiteral("This is the latest version.");
const QString kUpToDateArabic = QStringLiteral("هذا هو أحدث إصدار.");
const QString kUnreadableEnglish =
    QStringLiteral("The update information could not be read. Try again later, or open the download page.");
const QString kUnreadableArabic = QStringLiteral("تعذرت قراءة معلومات التحديث. حاول لاحقًا، أو افتح صفحة التنزيل.");
const QString kNotReachedEnglish = QStringLiteral("Could not reach 127.0.0.1. Check the internet connection and try again.");
const QString kNotReachedArabic = QStringLiteral("تعذر الوصول إلى 127.0.0.1. تحقق من اتصال الإنترنت ثم حاول مرة أخرى.");

QString availableEnglish(const QString& version) {
    return QStringLiteral("Version %1 is available. Make a backup before you install it.").arg(version);
}
QString availableArabic(const QString& version) {
    return QStringLiteral("الإصدار %1 متوفر. أنشئ نسخة احتياطية قبل تثبيته.").arg(version);
}

const UpdateCheckResult kUnreadable = UpdateCheckFailed{UpdateCheckFailure::unreadable};
const UpdateCheckResult kNotReached = UpdateCheckFailed{UpdateCheckFailure::notReached};

// A published document of exactly `size` bytes announcing 1.9.4.
QByteArray answerOfSize(qsizetype size) {
    // The head takes 28 bytes and the tail 2, so a size of 16384 leaves 16354 for the filler. A
    // size under 30 would leave no room and could not be met.
    const QByteArray head = R"({"version":"1.9.4","notes":")";
    const QByteArray tail = R"("})";
    return head + QByteArray(size - head.size() - tail.size(), 'x') + tail;
}

// The bytes compressed by the gzip program, as a web server would send them.
QByteArray gzip(const QByteArray& bytes) {
    // Without -n gzip could store a name or time in its header; with it, the same input gives the
    // same bytes. A failed run is recorded here, but the test goes on with whatever output there
    // is.
    const ToolResult result = runTool(QStringLiteral("gzip"), {QStringLiteral("-c"), QStringLiteral("-9"), QStringLiteral("-n")}, bytes);
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    return result.out;
}

UpdateSiteAnswer ok(const QByteArray& body) { return {.body = body}; }
UpdateSiteAnswer gzipped(const QByteArray& body) { return {.body = gzip(body), .headers = {{"Content-Encoding", "gzip"}}}; }
UpdateSiteAnswer redirectTo(const QString& location) { return {.status = 302, .headers = {{"Location", location.toUtf8()}}}; }

// If the wait runs out first, the result stays empty and the time stays at -1.
struct Outcome {
    std::optional<UpdateCheckResult> result;
    qint64 elapsedMs = -1;
};

// Runs one check of the program's own version to its end (or for at most `waitMs`).
Outcome runCheck(UpdateCheckOptions options, int waitMs = 20000) {
    // The callback writes to local variables by reference, so it must not be called after this
    // function returns. The checker is local as well and goes away with them.
    UpdateChecker checker(programVersion(), std::move(options));
    Outcome outcome;
    QElapsedTimer clock;
    QEventLoop loop;
    clock.start();
    checker.check([&](const UpdateCheckResult& result) {
        EXPECT_FALSE(outcome.result.has_value()) << "told twice";
        outcome.result = result;
        outcome.elapsedMs = clock.elapsed();
        loop.quit();
    });
    // The check has to be still running when check() returns. A callback made inside that call
    // would quit the loop before exec() starts, and the wait would then last until the timer
    // fires.
    EXPECT_TRUE(checker.isChecking());
    // Ends the wait if the callback does not come, so a broken check shows as a missing result and
    // not as a hanging test. The loop is the timer's context, so a pending timer is dropped when
    // the loop is destroyed.
    QTimer::singleShot(waitMs, &loop, &QEventLoop::quit);
    loop.exec();
    return outcome;
}

UpdateCheckOptions optionsFor(const UpdateStandInSite& site, std::chrono::milliseconds limit = 10s) {
    return {UpdateSite::onHost(site.host()), limit, {site.caCertificatePem()}};
}

struct NetworkCase {
    const char* name;
    // Runs once the site is up, because some cases need its host and port. It may change the
    // options as well, such as the time limit or the site to ask.
    std::function<void(UpdateStandInSite&, UpdateCheckOptions&)> arrange;
    UpdateCheckResult expected;
    QString english;
    QString arabic;
};

TEST(UpdateChecker, EveryAnswerGivesItsSentenceInBothLanguages) {
    const auto answering = [](UpdateSiteAnswer answer) {
        return [answer](UpdateStandInSite& site, UpdateCheckOptions&) { site.answerWith(answer); };
    };
    // The size cases sit on both sides of a limit of 16384 bytes. For gzip it is the inflated size
    // that counts: the repeated filler shrinks to little on the wire, yet 16385 bytes after
    // inflating are refused. The 404 and 500 answers carry a valid document, which shows that the
    // status is checked before the body is believed.
    const std::vector<NetworkCase> cases = {
        {"newer", answering(ok(R"({"version":"1.9.4"})")), UpdateAvailable{"1.9.4"}, availableEnglish("1.9.4"),
         availableArabic("1.9.4")},
        {"newer by a two-digit group", answering(ok(R"({"version":"1.10.0","url":"https://elsewhere.invalid/"})")),
         UpdateAvailable{"1.10.0"}, availableEnglish("1.10.0"), availableArabic("1.10.0")},
        {"same", answering(ok(R"({"version":"1.9.3"})")), UpToDate{}, kUpToDateEnglish, kUpToDateArabic},
        {"older", answering(ok(R"({"version":"1.9.2"})")), UpToDate{}, kUpToDateEnglish, kUpToDateArabic},
        {"a leading v", answering(ok(R"({"version":"v1.9.4"})")), kUnreadable, kUnreadableEnglish, kUnreadableArabic},
        {"a line break after", answering(ok(R"({"version":"1.9.4\n"})")), kUnreadable, kUnreadableEnglish,
         kUnreadableArabic},
        {"a JSON array", answering(ok(R"(["1.9.4"])")), kUnreadable, kUnreadableEnglish, kUnreadableArabic},
        {"not found", answering({.status = 404, .body = R"({"version":"1.9.4"})"}), kUnreadable, kUnreadableEnglish, kUnreadableArabic},
        {"a server error", answering({.status = 500, .body = R"({"version":"1.9.4"})"}), kUnreadable, kUnreadableEnglish, kUnreadableArabic},
        {"16384 bytes", answering(ok(answerOfSize(16384))), UpdateAvailable{"1.9.4"}, availableEnglish("1.9.4"),
         availableArabic("1.9.4")},
        {"16385 bytes", answering(ok(answerOfSize(16385))), kUnreadable, kUnreadableEnglish, kUnreadableArabic},
        {"gzip of 16384 bytes", answering(gzipped(answerOfSize(16384))), UpdateAvailable{"1.9.4"},
         availableEnglish("1.9.4"), availableArabic("1.9.4")},
        {"gzip inflating to 16385 bytes", answering(gzipped(answerOfSize(16385))), kUnreadable, kUnreadableEnglish,
         kUnreadableArabic},
        {"gzip inflating to 8 MiB", answering(gzipped(answerOfSize(8 << 20))), kUnreadable, kUnreadableEnglish,
         kUnreadableArabic},
        {"a redirect to http",
         [](UpdateStandInSite& site, UpdateCheckOptions&) {
             // Host, port and path stay the same, so the change to http alone must cause the
             // refusal.
             site.answerWith(redirectTo("http://" + site.host() + "/kelvaro/latest.json"));
         },
         kUnreadable, kUnreadableEnglish, kUnreadableArabic},
        {"a redirect to another host",
         [](UpdateStandInSite& site, UpdateCheckOptions&) {
             // localhost reaches the same machine and the port is kept, so the refusal rests on
             // the host name being different. section(':', 1) takes the port out of the host text.
             site.answerWith(redirectTo("https://localhost:" + site.host().section(':', 1) + "/kelvaro/latest.json"));
         },
         kUnreadable, kUnreadableEnglish, kUnreadableArabic},
        {"a redirect to another port",
         [](UpdateStandInSite& site, UpdateCheckOptions&) {
             // Nothing listens on this port. Following the redirect would end as not reached, so
             // the expected unreadable result shows that it was not tried.
             site.answerWith(redirectTo(QStringLiteral("https://127.0.0.1:%1/kelvaro/latest.json").arg(UpdateStandInSite::closedPort())));
         },
         kUnreadable, kUnreadableEnglish, kUnreadableArabic},
        {"a redirect without a place", answering({.status = 302}), kUnreadable, kUnreadableEnglish, kUnreadableArabic},
        {"endless redirects", answering(redirectTo("/kelvaro/latest.json")), kUnreadable, kUnreadableEnglish,
         kUnreadableArabic},
        {"a redirect on the same host",
         [](UpdateStandInSite& site, UpdateCheckOptions&) {
             // The answer depends on the path: the first request is sent on to a second path of
             // the same site, which holds the document. The location is relative and has to be
             // resolved against the address just asked.
             site.answerWith([](const UpdateSiteRequest& request) {
                 return request.path == "/kelvaro/latest.json" ? redirectTo("/kelvaro/current.json")
                                                               : ok(R"({"version":"1.9.4"})");
             });
         },
         UpdateAvailable{"1.9.4"}, availableEnglish("1.9.4"), availableArabic("1.9.4")},
        {"slower than the time limit",
         [](UpdateStandInSite& site, UpdateCheckOptions& options) {
             // The answer does begin to arrive here, unlike in the silent case below. The limit
             // must cover the whole check and not just the wait for the first bytes.
             options.timeLimit = 800ms;
             site.answerWith(UpdateSiteAnswer{.body = R"({"version":"1.9.4","notes":"slow"})", .trickleMs = 100});
         },
         kNotReached, kNotReachedEnglish, kNotReachedArabic},
        {"no answer at all",
         [](UpdateStandInSite& site, UpdateCheckOptions& options) {
             options.timeLimit = 800ms;
             site.answerWith(UpdateSiteAnswer{.silent = true});
         },
         kNotReached, kNotReachedEnglish, kNotReachedArabic},
        {"a closed port",
         [](UpdateStandInSite&, UpdateCheckOptions& options) {
             options.site = UpdateSite::onHost(QStringLiteral("127.0.0.1:%1").arg(UpdateStandInSite::closedPort()));
         },
         kNotReached, kNotReachedEnglish, kNotReachedArabic},
        {"a certificate for another host",
         [](UpdateStandInSite& site, UpdateCheckOptions&) {
             site.presentCertificateForAnotherHost();
             // The document is valid and newer. If the certificate were accepted, the result would
             // be an available update and the case would fail.
             site.answerWith(ok(R"({"version":"1.9.4"})"));
         },
         kNotReached, kNotReachedEnglish, kNotReachedArabic},
        {"a certificate from an authority nobody trusts",
         [](UpdateStandInSite& site, UpdateCheckOptions& options) {
             // Takes away the authority added by optionsFor; the certificate itself still fits the
             // host.
             options.extraCaCertificatesPem.clear();
             site.answerWith(ok(R"({"version":"1.9.4"})"));
         },
         kNotReached, kNotReachedEnglish, kNotReachedArabic},
    };
    for (const NetworkCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new site for each case keeps an answer or certificate from one case out of the next.
        UpdateStandInSite site;
        UpdateCheckOptions options = optionsFor(site);
        c.arrange(site, options);
        // The limit and the host name are copied after arrange, which may change them, and before
        // the options are moved into runCheck.
        const std::chrono::milliseconds limit = options.timeLimit;
        const QString hostName = options.site.hostName();
        const Outcome outcome = runCheck(std::move(options));
        // Stops the test before the empty result would be read below.
        ASSERT_TRUE(outcome.result.has_value()) << "no result";
        EXPECT_EQ(*outcome.result, c.expected);
        const BilingualText message = updateCheckMessage(*outcome.result, hostName);
        EXPECT_EQ(message.english, c.english);
        EXPECT_EQ(message.arabic, c.arabic);
        // Only the time limit ends a check with no answer, and nothing waits much past it.
        EXPECT_LT(outcome.elapsedMs, limit.count() + 3000);
    }
}

TEST(UpdateChecker, AsksForTheLatestDocumentOnceAndAcceptsCompressedAnswers) {
    UpdateStandInSite site;
    site.answerWith(ok(R"({"version":"1.9.4"})"));
    ASSERT_EQ(runCheck(optionsFor(site)).result, UpdateCheckResult(UpdateAvailable{"1.9.4"}));
    // The plain answer is read from one request, so the checker does not ask for headers first or
    // try again after success.
    ASSERT_EQ(site.requests().size(), 1u);
    EXPECT_EQ(site.requests()[0].path, "/kelvaro/latest.json");
    EXPECT_TRUE(site.requests()[0].header("Accept-Encoding").contains("gzip"));
}

TEST(UpdateChecker, FollowsNoRedirectThatLeavesTheSiteAndStopsAfterFive) {
    // Repeats two redirects from the table to look at the requests, which the result alone does
    // not show.
    for (const bool toHttp : {true, false}) {
        UpdateStandInSite site;
        site.answerWith(toHttp ? redirectTo("http://" + site.host() + "/kelvaro/latest.json")
                               : redirectTo("https://localhost:" + site.host().section(':', 1) + "/kelvaro/latest.json"));
        EXPECT_EQ(runCheck(optionsFor(site)).result, kUnreadable);
        // Not even asked: the stand-in would have seen a second request on its port.
        EXPECT_EQ(site.requests().size(), 1u);
    }
    UpdateStandInSite site;
    site.answerWith(redirectTo("/kelvaro/latest.json"));
    EXPECT_EQ(runCheck(optionsFor(site)).result, kUnreadable);
    // The first request plus the redirects followed: with a maximum of five, the site sees six
    // requests.
    EXPECT_EQ(site.requests().size(), 1u + UpdateChecker::maxRedirects);
}

TEST(UpdateChecker, StopsReadingAnEndlessAnswerSoonAfterTheLimit) {
    UpdateStandInSite site;
    // One block of 64 KiB is already past the size limit, and more keeps coming. Blanks are
    // allowed before a JSON document, so the size, not a syntax error at the first byte, has to
    // end the reading.
    site.answerWith(UpdateSiteAnswer{.body = QByteArray(64 * 1024, ' '), .endless = true});
    const Outcome outcome = runCheck(optionsFor(site));
    EXPECT_EQ(outcome.result, kUnreadable);
    // Well before the time limit, which a reader waiting for the end would have run into.
    EXPECT_LT(outcome.elapsedMs, 5000);
}

TEST(UpdateChecker, TellsNobodyOnceItIsGoneAndRunsOneCheckAtATime) {
    UpdateStandInSite site;
    site.answerWith(UpdateSiteAnswer{.silent = true});
    bool told = false;
    {
        // The checker lives for about 100 ms of its 300 ms limit, so it is destroyed while the
        // check is still open.
        UpdateChecker checker(programVersion(), optionsFor(site, 300ms));
        checker.check([&](const UpdateCheckResult&) { told = true; });
        // A second check while one is running is a mistake of the caller: it throws and its
        // callback is not queued.
        EXPECT_THROW(checker.check([](const UpdateCheckResult&) {}), std::logic_error);
        QEventLoop loop;
        QTimer::singleShot(100, &loop, &QEventLoop::quit);
        loop.exec();
    }
    QEventLoop loop;
    // Waits well past the moment when the time limit would have reported a failure. Without this
    // wait a late callback would go unnoticed.
    QTimer::singleShot(600, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_FALSE(told);
}

TEST(UpdateChecker, ChecksAgainAfterAResult) {
    UpdateStandInSite site;
    // Each request raises the number, so the answers are 1.9.2, 1.9.3 and 1.9.4: older, the same
    // and newer.
    int version = 2;
    site.answerWith([&version](const UpdateSiteRequest&) {
        return ok(QStringLiteral(R"({"version":"1.9.%1"})").arg(version++).toUtf8());
    });
    UpdateChecker checker(programVersion(), optionsFor(site));
    std::vector<UpdateCheckResult> results;
    QEventLoop loop;
    // The callback starts the next check itself, so the checker must count the old check as
    // finished before it calls back; otherwise check() would throw here. The function refers to
    // itself by reference and has to stay alive while the loop runs.
    const UpdateChecker::Done record = [&](const UpdateCheckResult& result) {
        results.push_back(result);
        if (results.size() < 3) {
            checker.check(record);
        } else {
            loop.quit();
        }
    };
    checker.check(record);
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_EQ(results, (std::vector<UpdateCheckResult>{UpToDate{}, UpToDate{}, UpdateAvailable{"1.9.4"}}));
}

}  // namespace
