/*
 * Runs the collections drafting service on a throwaway set of books, from voucher dates to the
 * finished mail address. The vouchers on a customer's ledger give an average gap in days, the gap
 * gives a payment habit, and the habit picks one of three letters. The tests pass the customer's
 * balance and days of silence to the draft call themselves, so only the habit comes from the
 * books. Where a test posts more sales between checks, later expectations rest on the earlier
 * postings, and their order matters.
 */
#include "data/insights/collections_draft_service.h"

#include "data/repositories/books_fixture.h"
#include "support/external_tool.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

// GoogleTest builds a new fixture object for each test, so the books start without a test's own
// vouchers and the numbering starts again at S-1.
class CollectionsDraftServiceTest : public ::testing::Test {
protected:
    // Posted sales to the customer on the given days of 2025 (day 0 is 1 January).
    void salesOn(std::initializer_list<int> days, VoucherStatus status = VoucherStatus::posted) {
        for (const int day : days) {
            // The counter goes up before use and runs on across calls, so posted and draft
            // vouchers in one test get different numbers. The customer is debited 1000 and sales
            // credited 1000; the amounts play no part in the expected habits.
            books.rawVoucher(VoucherType::sales, QStringLiteral("S-%1").arg(++numbers), BooksFixture::day(day),
                             {{books.customer, 1000}, {books.sales, -1000}}, status);
        }
    }
    PaymentHabit habit() { return CollectionsDraftService::classifyPaymentHabit(books.db(), books.customer); }

    BooksFixture books;
    int numbers = 0;
};

TEST_F(CollectionsDraftServiceTest, ClassifiesByTheAverageGapBetweenPostedVouchers) {
    EXPECT_EQ(habit(), PaymentHabit::unknown);
    // A single voucher has no gap to average, so the habit stays unknown just as with no vouchers.
    salesOn({0});
    // If these drafts counted, days 0, 5 and 200 would average 100 and the habit would no longer
    // be unknown.
    salesOn({5, 200}, VoucherStatus::draft);  // drafts never count
    EXPECT_EQ(habit(), PaymentHabit::unknown);
    salesOn({30});
    EXPECT_EQ(habit(), PaymentHabit::prompt);  // 30
    // The gaps add up to the span from first to last, so the average is the span over the number
    // of gaps: 92 / 2 = 46.
    salesOn({92});
    EXPECT_EQ(habit(), PaymentHabit::occasionalLate);  // 46
    salesOn({215});
    EXPECT_EQ(habit(), PaymentHabit::chronicLate);  // 215/3 = 71.7
}

TEST(CollectionsDraftHabits, TheAverageGapDecidesTheHabit) {
    struct Case {
        std::vector<int> days;
        PaymentHabit habit;
    };
    // These sit on both sides of the limits. 60 / 2 = 30 is still prompt, while 61 / 2 = 30.5 is
    // late, so the half day must not be cut off. 120 / 2 = 60 is still occasional and 122 / 2 = 61
    // is chronic.
    for (const Case& c : {Case{{0, 30, 60}, PaymentHabit::prompt}, Case{{0, 30, 61}, PaymentHabit::occasionalLate},
                          Case{{0, 60, 120}, PaymentHabit::occasionalLate}, Case{{0, 60, 122}, PaymentHabit::chronicLate},
                          Case{{10}, PaymentHabit::unknown}}) {
        // New books for each case keep one case's vouchers out of the next one's average.
        BooksFixture books;
        int n = 0;
        for (const int day : c.days) {
            books.rawVoucher(VoucherType::sales, QStringLiteral("S-%1").arg(++n), BooksFixture::day(day), {{books.customer, 100}, {books.sales, -100}});
        }
        EXPECT_EQ(CollectionsDraftService::classifyPaymentHabit(books.db(), books.customer), c.habit) << c.days.size() << " " << c.days.back();
    }
}

TEST_F(CollectionsDraftServiceTest, TwoLinesOfOneVoucherAreAGapOfNothing) {
    // 0 and 70: chronically late on its own; a second line on the later voucher averages 35.
    salesOn({0});
    // The customer's lines fall on days 0, 70 and 70, so the gaps are 70 and 0. The later voucher
    // is a receipt, so the average is not limited to sales.
    books.rawVoucher(VoucherType::receipt, QStringLiteral("R-1"), BooksFixture::day(70),
                     {{books.customer, -300}, {books.customer, -700}, {books.cash, 1000}});
    EXPECT_EQ(habit(), PaymentHabit::occasionalLate);
}

TEST_F(CollectionsDraftServiceTest, TheThreeLettersWordForWord) {
    // The books are captured by reference, so each call classifies the vouchers posted up to that
    // moment. The closing 2 is the number of decimal places: 123456 becomes 1234.56.
    const auto draft = [&](std::optional<std::int64_t> days, const BigInt& balance, const QString& company = QStringLiteral("Acme Trading")) {
        return CollectionsDraftService::draftFollowUp(books.db(), company, days, books.customer, QStringLiteral("Noor Stores"), balance, 2);
    };
    // With nothing posted the habit is unknown, which gets the friendly letter. That letter leaves
    // out the 52 days.
    EXPECT_EQ(draft(52, 123456),
              (CollectionsDraft{"Friendly reminder: balance with Acme Trading",
                                "Dear Noor Stores,\n\nJust a friendly reminder of an outstanding balance of 1234.56. We appreciate your "
                                "business and wanted to check in \u2014 please reach out if there's anything we can help with.\n\nRegards,\nAcme Trading"}));
    EXPECT_TRUE(draft(std::nullopt, 5).body.contains("\n\nJust a friendly reminder of an outstanding balance of 0.05. We"));
    // An empty company name leaves the subject ending in "with " and the last line empty.
    EXPECT_EQ(draft(1, 100000, QString()).subject, "Friendly reminder: balance with ");
    EXPECT_TRUE(draft(1, 100000, QString()).body.endsWith("of 1000.00. We appreciate your business and wanted to check in \u2014 please reach "
                                                          "out if there's anything we can help with.\n\nRegards,\n"));

    salesOn({0, 45});  // one gap of 45 days
    // A gap of 45 days is occasionally late, which selects the second letter, the one that states
    // the days since the last activity.
    EXPECT_EQ(draft(52, 123456),
              (CollectionsDraft{"Reminder: outstanding balance with Acme Trading",
                                "Dear Noor Stores,\n\nWe wanted to follow up on an outstanding balance of 1234.56, last active 52 days ago. "
                                "Please let us know if you have any questions, or if there's anything we can do to help arrange payment."
                                "\n\nRegards,\nAcme Trading"}));
    // Without a day count the wording changes to "some time ago", and a negative balance keeps its
    // sign.
    EXPECT_TRUE(draft(std::nullopt, -250).body.contains("of -2.50, last active some time ago."));

    salesOn({200});  // gaps of 45 and 155 days
    // The average is now (45 + 155) / 2 = 100 days, which is chronic and selects the final notice.
    EXPECT_EQ(draft(std::nullopt, 123456),
              (CollectionsDraft{"Final notice: overdue balance with Acme Trading",
                                "Dear Noor Stores,\n\nThis is a final notice regarding an outstanding balance of 1234.56, with no activity "
                                "recorded in some time. Please arrange payment immediately, or contact us right away to discuss a payment plan."
                                "\n\nRegards,\nAcme Trading"}));
    EXPECT_TRUE(draft(61, 123456).body.contains("with no activity recorded in 61 days. Please"));

    // Three decimal places are divided by a thousand, not by a hundred.
    EXPECT_TRUE(CollectionsDraftService::draftFollowUp(books.db(), "Acme", 12, books.customer, "Noor", 123456, 3).body.contains("balance of 123.456,"));
}

TEST_F(CollectionsDraftServiceTest, AHostileNameCannotAddARecipientOrCutTheBody) {
    const QString company = QStringLiteral("A & B?cc=boss@example.com&bcc=x@example.com#attach=/etc/passwd");
    const QString customer = QStringLiteral("Noor + Sons; <to=c@example.com> 100% 'sure' (really)! ~ok \u0646\u0648\u0631");
    const CollectionsDraft draft =
        CollectionsDraftService::draftFollowUp(books.db(), company, 30, books.customer, customer, 123456, 2);
    const QString url = CollectionsDraftService::reminderMailUrl(draft);
    // Only the unreserved characters stay as they are.
    EXPECT_TRUE(url.startsWith("mailto:?subject=Friendly%20reminder%3A%20balance%20with%20A%20%26%20B%3Fcc%3Dboss%40example.com%26bcc%3D")) << url.toStdString();
    // Python's parse_qs reads a bare plus sign as a space, so it has to be escaped too. The
    // percent sign is not listed because the escapes themselves contain it.
    for (const char* kept : {"!", "'", "(", ")", "*", "+", "#", ";", "<", " "}) EXPECT_FALSE(url.contains(QLatin1String(kept))) << kept;
    // Reading the address back the way the mail program gets it changes nothing.
    EXPECT_EQ(QUrl(url, QUrl::StrictMode).toString(QUrl::FullyEncoded), url);

    // Python's own URL parser finds no recipient, one subject and one body, both whole.
    const ToolResult python = runTool(
        QStringLiteral("python3"),
        {QStringLiteral("-c"),
         QStringLiteral("import sys, json, urllib.parse as u\n"
                        "p = u.urlsplit(sys.stdin.read())\n"
                        "q = u.parse_qs(p.query, keep_blank_values=True, strict_parsing=True)\n"
                        "print(json.dumps({'scheme': p.scheme, 'to': p.path, 'fragment': p.fragment, 'query': q}))")},
        url.toUtf8());
    // Strict parsing raises an error on a malformed field, which ends Python with a non-zero code.
    // Stopping here avoids comparing output that was not produced.
    ASSERT_EQ(python.exitCode, 0) << python.err.toStdString();
    const QJsonObject parsed = QJsonDocument::fromJson(python.out).object();
    EXPECT_EQ(parsed["scheme"].toString(), "mailto");
    EXPECT_EQ(parsed["to"].toString(), "") << "no recipient";
    EXPECT_EQ(parsed["fragment"].toString(), "");
    const QJsonObject query = parsed["query"].toObject();
    // QJsonObject returns its keys sorted, so body comes before subject although the address has
    // them the other way round. A cc or bcc that got through would show up as a further key.
    EXPECT_EQ(query.keys(), QStringList({"body", "subject"}));
    // parse_qs gives a list of values per name, so a one-element array shows that the field occurs
    // once and comes back unchanged.
    EXPECT_EQ(query["subject"].toArray(), QJsonArray({draft.subject}));
    EXPECT_EQ(query["body"].toArray(), QJsonArray({draft.body}));
}

}  // namespace
