/*
 * Drives the behavioural review screen against a real set of posted vouchers and compares the
 * lines it shows, in English and Arabic, with exact expected texts. Each test writes its vouchers
 * through the fixture's database, opens the screen, and reads it back through texts() and
 * voucherLinks(). In texts() the heading, the explanation and the examined count come first, then
 * one entry per finding, then the checks that could not run, so the tests address entries by
 * position. Vouchers are normally posted before the screen opens; the first test also posts one
 * while it is open to see it refresh. Other tests cover paging, page margins, reading order and
 * access by role.
 */
#include "features/insights/presentation/continuous_audit_screen.h"

#include "core/localization/accounting_labels.h"
#include "core/localization/engine_message_text.h"
#include "features/reports/asset_screens_fixture.h"
#include "features/reports/presentation/voucher_detail_view.h"
#include "features/shell/presentation/app_shell.h"
#include "support/visual_order.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>

#include <algorithm>
#include <map>

namespace {

// Adds a voucher builder to the shared screens fixture, which already provides the database, the
// currency and the cash, sales and rent ledgers used below.
class ContinuousAuditScreenTest : public AssetScreensFixture {
protected:
    // Inserts a posted voucher with two entries and returns its id. The amount is in minor units
    // and goes to the debit ledger as given and to the credit ledger negated, so the entries sum
    // to zero. Leaving out postedAt matters: if no voucher has one, the screen lists the
    // posting-time check among those that could not run.
    std::int64_t voucher(VoucherType type, const QString& number, const QDate& date, std::int64_t debit, std::int64_t credit, std::int64_t amount,
                         std::optional<std::int64_t> party = std::nullopt, std::optional<QDateTime> postedAt = std::nullopt) {
        auto holder = VouchersCompanion::insert(type, number, QDateTime(date, QTime(0, 0)), VoucherStatus::posted);
        holder.partyLedgerId = party;
        holder.postedAt = postedAt;
        // The voucher goes in first because both entries need its id.
        const std::int64_t id = db().vouchers().insert(holder);
        db().voucherEntries().insert(VoucherEntriesCompanion::insert(id, debit, amount, currency_));
        db().voucherEntries().insert(VoucherEntriesCompanion::insert(id, credit, -amount, currency_));
        return id;
    }
};

}  // namespace

TEST_F(ContinuousAuditScreenTest, FromTheReviewToAFindingsVoucherByKeyboard) {
    const std::int64_t customer = ledger("Noor Stores", "Assets");
    // Three credit notes to one customer within a month, and a round-figure journal of 20,000.00.
    std::vector<std::int64_t> notes;
    for (const int day : {1, 10, 31}) {
        // The day is counted from 1 March, so 1, 10 and 31 give 1, 10 and 31 March, and the number
        // carries the same day. The customer is both the credited ledger and the party, and it is
        // the party that the finding groups by.
        notes.push_back(voucher(VoucherType::creditNote, QStringLiteral("CN-%1").arg(day), QDate(2025, 3, 1).addDays(day - 1), sales_, customer, 5000,
                                customer));
    }
    voucher(VoucherType::journal, "JV-7", QDate(2025, 4, 2), rent_, cash_, 2000000);

    // The owner opens the review from the shell's keyboard map.
    window_.show();
    AppShell* shell = window_.waitFor<AppShell>(KelvaroApp::Page::shell);
    ASSERT_NE(shell, nullptr);
    // The key press below is meant for the shell, so the test waits until the shell holds the
    // focus.
    ASSERT_TRUE(QTest::qWaitFor([&] { return shell->hasFocus(); }));
    window_.press(Qt::Key_G, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    ContinuousAuditScreen* screen = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        // Looked up again at each poll, because the active screen may not be the review yet; the
        // cast then gives null and the wait goes on.
        screen = qobject_cast<ContinuousAuditScreen*>(shell->activeScreen());
        return screen && screen->isLoaded();
    }, 10000));
    EXPECT_EQ(screen->texts(), QStringList({"Behavioural review",
                                            "Every pattern below has an innocent explanation. These are prompts to look, not findings of wrongdoing.",
                                            "4 vouchers examined",
                                            "Worth a look | Journal JV-7 is an exact round figure. | JV-7",
                                            "Worth a look | Three or more credit notes were raised to this party within a month. | CN-1, CN-10, CN-31",
                                            "Checks that could not run",
                                            "• No approval thresholds are configured, so there is no limit to split under.",
                                            "• No voucher carries a posting timestamp, so when it was entered cannot be established."}));
    window_.shoot(QStringLiteral("continuous_audit_shell_en"));

    // Tab to the second credit note's link and open it with the space bar.
    ASSERT_EQ(screen->voucherLinks().size(), 4);
    // Links follow the order of the findings: index 0 is JV-7, then CN-1, CN-10 and CN-31 at 1 to
    // 3. Index 2 is therefore the second note, whose id is notes[1].
    QPushButton* second = screen->voucherLinks()[2];
    EXPECT_EQ(second->text(), "CN-10");
    ASSERT_TRUE(window_.tabTo(second));
    window_.press(Qt::Key_Space);
    QDialog* detail = nullptr;
    // The assignment inside the condition keeps the dialog for the lines below; while no modal
    // dialog is up it yields null and the wait continues.
    ASSERT_TRUE(QTest::qWaitFor([&] { return (detail = qobject_cast<QDialog*>(QApplication::activeModalWidget())); }, 10000));
    auto* view = detail->findChild<VoucherDetailView*>();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->voucherId(), notes[1]);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->isLoaded(); }, 10000));
    window_.shoot(QStringLiteral("continuous_audit_shell_voucher_en"), detail);
    window_.press(Qt::Key_Escape);
    // The dialog must be gone before the next posting, so that the refresh is seen on the review
    // itself.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !QApplication::activeModalWidget(); }, 5000));

    // A posting while the screen is open brings it up to date by itself.
    voucher(VoucherType::journal, "JV-8", QDate(2025, 4, 3), rent_, cash_, 3000000);
    // value() gives an empty string when the index is past the end, so a list that is briefly
    // shorter only keeps the wait going.
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->texts().value(2) == "5 vouchers examined"; }, 10000));
    // The new journal's finding comes right after JV-7's at index 3 and pushes the credit notes
    // down. The links become 1 + 1 + 3 = 5.
    EXPECT_EQ(screen->texts().value(4), "Worth a look | Journal JV-8 is an exact round figure. | JV-8");
    EXPECT_EQ(screen->voucherLinks().size(), 5);
}

TEST_F(ContinuousAuditScreenTest, ALargeYearsFindingsComeAPageAtATimeAsTheReaderMovesDown) {
    // 230 vouchers posted at 23:00 on a Wednesday: as many findings, all of low risk.
    for (int i = 1; i <= 230; ++i) {
        // Numbers are padded to three digits, so 7 becomes RC-007 and sorting by text gives the
        // same order as counting. The order check at the end relies on this.
        voucher(VoucherType::receipt, QStringLiteral("RC-%1").arg(i, 3, 10, QLatin1Char('0')), QDate(2025, 3, 5), cash_, sales_, 1000, std::nullopt,
                QDateTime(QDate(2025, 3, 5), QTime(23, 0)));
    }
    auto* screen = open<ContinuousAuditScreen>();
    const auto findingsShown = [&] { return screen->voucherLinks().size(); };
    const QString closing = "• " + engineMessageText(AppLanguage::english, EngineMessage{EngineMessageCode::auditNoApprovalThresholds, {}});
    ASSERT_EQ(findingsShown(), 100) << "the first page";
    EXPECT_EQ(screen->texts().value(3), "For information | Voucher RC-001 was posted at 23:00. | RC-001");
    // Three opening entries and 100 findings fill indexes 0 to 102, so the closing lines start at
    // 103. Just one check is listed, since these vouchers do carry posting times.
    EXPECT_EQ(screen->texts().mid(103), QStringList({"Checks that could not run", closing})) << "the closing lines follow the findings shown";

    // Tabbing down the links scrolls them into view; near the end of a page the next one is made,
    // so the next Tab goes on to it. (A link focused near the end is scrolled into view at once,
    // which may bring more than one page.)
    for (int page = 1; page <= 2 && findingsShown() < 230; ++page) {
        const qsizetype shown = findingsShown();
        // Three links from the end, so that three Tabs step over the page boundary: with 100
        // shown, focus starts at index 97 and moves to 98, 99 and 100. Index 100 exists only once
        // the next page has been made.
        QPushButton* nearTheEnd = screen->voucherLinks()[shown - 3];
        // Laid out below what is in view.
        auto* area = screen->findChild<QScrollArea*>();
        // Until the layout has placed the link below the viewport, focusing it would not scroll
        // the area, and it is the scrolling that brings the next page.
        ASSERT_TRUE(QTest::qWaitFor([&] {
            return nearTheEnd->isVisible() && nearTheEnd->mapTo(area->viewport(), QPoint()).y() > area->viewport()->height();
        }, 5000));
        nearTheEnd->setFocus();
        // A moment between key presses, as a hand leaves, for what each press made to be shown.
        for (int i = 0; i < 3; ++i) {
            // The focused widget is asked for anew at each press, because the previous Tab has
            // moved it.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QTest::qWait(20);
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return findingsShown() > shown; }, 5000)) << "page " << page;
        // The first link of the new page must hold the focus, which shows that Tab did not leave
        // the list while the page was being added.
        ASSERT_TRUE(screen->voucherLinks()[shown]->hasFocus()) << "page " << page;
    }
    ASSERT_EQ(findingsShown(), 230);
    const QStringList texts = screen->texts();
    // Three opening entries, 230 findings, then the heading and one line for the check that could
    // not run: 235 entries, with the last two from index 233.
    ASSERT_EQ(texts.size(), 3 + 230 + 2);
    for (int i = 0; i < 230; ++i) {
        const QString number = QStringLiteral("RC-%1").arg(i + 1, 3, 10, QLatin1Char('0'));
        EXPECT_EQ(texts[3 + i], "For information | Voucher " + number + " was posted at 23:00. | " + number) << "each finding once, in order";
    }
    EXPECT_EQ(texts.mid(233), QStringList({"Checks that could not run", closing}));
}

TEST_F(ContinuousAuditScreenTest, ArabicAndDarkReadTheSameFindings) {
    const std::int64_t customer = ledger("Noor Stores", "Assets");
    for (const int day : {1, 10, 31}) {
        voucher(VoucherType::creditNote, QStringLiteral("CN-%1").arg(day), QDate(2025, 3, 1).addDays(day - 1), sales_, customer, 5000, customer);
    }
    voucher(VoucherType::journal, "JV-7", QDate(2025, 4, 2), rent_, cash_, 2000000);
    // The review starts on the page margin the other screens keep, 24 px in from the tab's start
    // edge (the left in English, the right in Arabic) and 20 px below its top.
    const auto expectOnThePageMargin = [](const ContinuousAuditScreen* screen, const QString& heading) {
        // The title is looked for again after each turn of the loop, in which the screen may build
        // its page anew.
        const auto title = [&]() -> const QLabel* {
            for (const QLabel* label : screen->findChildren<QLabel*>())
                if (label->text() == heading) return label;
            return nullptr;
        };
        ASSERT_NE(title(), nullptr) << heading.toStdString();
        const auto shown = [&] { return QRect(title()->mapTo(screen, QPoint(0, 0)), title()->size()); };
        const auto inset = [&] {
            // QRect::right() is the last column inside the rectangle, hence the extra 1. In a 1000
            // px wide screen a title 200 px wide starting at 776 has its right at 975, and 1000 -
            // 1 - 975 gives 24.
            return screen->layoutDirection() == Qt::RightToLeft ? screen->width() - 1 - shown().right() : shown().left();
        };
        // The page is laid out in its direction at the loop's next turn.
        QTest::qWaitFor([&] { return title() && inset() == 24; }, 2000);
        ASSERT_NE(title(), nullptr) << heading.toStdString();
        EXPECT_EQ(inset(), 24) << heading.toStdString();
        EXPECT_EQ(shown().top(), 20) << heading.toStdString();
    };
    auto* screen = open<ContinuousAuditScreen>();
    expectOnThePageMargin(screen, QStringLiteral("Behavioural review"));
    shoot(QStringLiteral("continuous_audit_en_light"));
    // The arguments choose Arabic, then dark, as the picture names show. Each open hands back the
    // screen to use from here on.
    screen = open<ContinuousAuditScreen>(true, false);
    expectOnThePageMargin(screen, QStringLiteral("مراجعة سلوكية"));
    EXPECT_EQ(screen->texts(), QStringList({"مراجعة سلوكية", "لكل نمط أدناه تفسير بريء. هذه دعوات للنظر، وليست إثباتًا لمخالفة.", "تم فحص 4 قيد",
                                            "يستحق النظر | القيد \u2066JV-7\u2069 بمبلغ مُدوَّر تمامًا. | JV-7",
                                            "يستحق النظر | صدرت ثلاثة إشعارات دائنة أو أكثر لهذه الجهة خلال شهر. | CN-1, CN-10, CN-31",
                                            "فحوصات تعذّر تشغيلها",
                                            "• " + engineMessageText(AppLanguage::arabic, EngineMessage{EngineMessageCode::auditNoApprovalThresholds, {}}),
                                            "• " + engineMessageText(AppLanguage::arabic, EngineMessage{EngineMessageCode::auditNoPostingTimestamps, {}})}));
    shoot(QStringLiteral("continuous_audit_ar_light"));
    open<ContinuousAuditScreen>(false, true);
    shoot(QStringLiteral("continuous_audit_en_dark"));
    open<ContinuousAuditScreen>(true, true);
    shoot(QStringLiteral("continuous_audit_ar_dark"));
}

TEST_F(ContinuousAuditScreenTest, SplittingSentenceNamesTheVoucherTypeUnderAHighRiskBadge) {
    const std::int64_t supplier = ledger("Gulf Supplies", "Liabilities");
    auto threshold = ApprovalThresholdsCompanion::insert(VoucherType::payment, 1000000);
    db().approvalThresholds().insert(threshold);
    // Both payments lie under the limit of 1000000, at 95% and 98% of it, and five days apart,
    // within the seven days that the sentence names. Together they pass the limit, and they share
    // the party.
    voucher(VoucherType::payment, "PAY-1", QDate(2025, 3, 1), supplier, cash_, 950000, supplier);
    voucher(VoucherType::payment, "PAY-2", QDate(2025, 3, 6), supplier, cash_, 980000, supplier);
    auto* screen = open<ContinuousAuditScreen>();
    EXPECT_EQ(screen->texts().value(3),
              "Worth investigating | 2 Payment vouchers to one party sat just under the approval limit within 7 days. | PAY-1, PAY-2");
    EXPECT_EQ(screen->texts().value(4), "Checks that could not run");
    // Three opening entries, one finding, the heading and a single check make six. A limit is
    // configured here, but the vouchers have no posting time.
    EXPECT_EQ(screen->texts().size(), 6);
    // Found by object name. The colour is compared with the light theme's danger colour because
    // this screen was opened in light mode.
    auto* badge = screen->findChild<QLabel*>("risk-high");
    ASSERT_NE(badge, nullptr);
    EXPECT_TRUE(badge->styleSheet().contains(AppTheme::light().semantic().danger.name()));
    screen = open<ContinuousAuditScreen>(true, true);
    EXPECT_EQ(screen->texts().value(3),
              "يستحق التحقيق | \u20662\u2069 من قيود " + voucherTypeLabel(AppLanguage::arabic, VoucherType::payment) +
                  " لجهة واحدة جاءت أقل بقليل من حد الاعتماد خلال \u20667\u2069 يومًا. | PAY-1, PAY-2");
    shoot(QStringLiteral("continuous_audit_splitting_ar_dark"));
}

TEST_F(ContinuousAuditScreenTest, ArabicSentencesKeepVoucherNumbersAndHoursInTheirOrder) {
    // Numbered by year and sequence, posted on a Friday at 23:00 local time, 40 days late.
    voucher(VoucherType::journal, "2025-014", QDate(2025, 1, 26), rent_, cash_, 12345, std::nullopt, QDateTime(QDate(2025, 3, 7), QTime(23, 0)));
    auto* screen = open<ContinuousAuditScreen>(true, false);
    const QStringList texts = screen->texts();
    // On a string list, contains matches a whole entry and not a part of one, so the badge, the
    // sentence, the isolating marks and the link must all agree.
    EXPECT_TRUE(texts.contains("يستحق النظر | رُحِّل القيد \u20662025-014\u2069 بعد \u206640\u2069 يومًا من تاريخ المستند. | 2025-014"))
        << texts.join(u'\n').toStdString();
    EXPECT_TRUE(texts.contains("للعلم | رُحِّل القيد \u20662025-014\u2069 في الساعة \u206623:00\u2069. | 2025-014")) << texts.join(u'\n').toStdString();
    // What the reader sees: the number reads 2025-014 and the hour 23:00 inside the right-to-left line.
    int sentences = 0;
    for (const QLabel* label : screen->findChildren<QLabel*>()) {
        // Labels hold the sentence alone, without the badge and link that texts() joins to it, so
        // the start of the text picks out the posting sentences.
        if (!label->text().startsWith(QStringLiteral("رُحِّل القيد"))) continue;
        ++sentences;
        EXPECT_EQ(readsLeftToRightInRtl(label->text(), QStringLiteral("2025-014"), label->font()), true) << label->text().toStdString();
        if (label->text().contains(QStringLiteral("23:00"))) {
            EXPECT_EQ(readsLeftToRightInRtl(label->text(), QStringLiteral("23:00"), label->font()), true) << label->text().toStdString();
        }
    }
    // The count keeps the loop from passing by finding no label at all. One voucher yields three
    // such sentences, two of which are spelled out above.
    EXPECT_EQ(sentences, 3);
    shoot(QStringLiteral("continuous_audit_numbers_ar_light"));
}

TEST_F(ContinuousAuditScreenTest, BooksWithNothingUnusualSaySoWithTheCount) {
    // With a limit configured and a posting time on the voucher, no check is left unable to run,
    // so the list ends at the fourth entry. The amount 12345 is 123.45, which is not a round
    // figure.
    db().approvalThresholds().insert(ApprovalThresholdsCompanion::insert(VoucherType::payment, 1000000));
    // Posted on a Tuesday morning, the day after its date.
    voucher(VoucherType::journal, "JV-1", QDate(2025, 3, 3), rent_, cash_, 12345, std::nullopt, QDateTime(QDate(2025, 3, 4), QTime(10, 0)));
    auto* screen = open<ContinuousAuditScreen>();
    EXPECT_EQ(screen->texts(), QStringList({"Behavioural review",
                                            "Every pattern below has an innocent explanation. These are prompts to look, not findings of wrongdoing.",
                                            "1 vouchers examined", "Nothing unusual was found in the 1 vouchers examined."}));
    EXPECT_TRUE(screen->voucherLinks().isEmpty());
    screen = open<ContinuousAuditScreen>(true, false);
    EXPECT_EQ(screen->texts().value(3), "لم يُعثَر على شيء غير معتاد في 1 قيد تم فحصها.");
    shoot(QStringLiteral("continuous_audit_clean_ar_light"));
}

TEST_F(ContinuousAuditScreenTest, AnEmptyYearIsNoCleanResultAndOtherRolesReadWhy) {
    auto* screen = open<ContinuousAuditScreen>();
    EXPECT_EQ(screen->texts().value(2), "No posted vouchers fall in this period, so nothing was examined. This is not a clean result.");
    // An empty year must not look like a clean one: the label for nothing unusual is absent and a
    // separate frame says that nothing was examined.
    EXPECT_EQ(screen->findChild<QLabel*>("nothingUnusual"), nullptr);
    ASSERT_NE(screen->findChild<QFrame*>("nothingExamined"), nullptr);
    shoot(QStringLiteral("continuous_audit_empty_en_light"));

    // Staff are added by the owner before anyone else signs in.
    std::map<OperatorRole, std::int64_t> staff;
    for (const OperatorRole role : {OperatorRole::manager, OperatorRole::accountant, OperatorRole::viewer}) {
        // The role's number goes into both strings, so each member of staff gets distinct ones.
        staff[role] = scope().operators().addOperator(owner_, QStringLiteral("Staff %1").arg(int(role)), QStringLiteral("135%1").arg(int(role)), role);
    }
    for (const OperatorRole role : {OperatorRole::accountant, OperatorRole::viewer}) {
        session().signIn(staff.at(role));
        // The viewer gets Arabic and the accountant English, so one loop covers both refused roles
        // and both languages.
        screen = open<ContinuousAuditScreen>(role == OperatorRole::viewer);
        // The refusal must be the whole list: a heading, count or finding beside it would make the
        // comparison fail.
        EXPECT_EQ(screen->texts(), QStringList({role == OperatorRole::viewer
                                                    ? "التدقيق المستمر متاح للمدير والمالك فقط، لأن نتائجه قد تتعلق بمن يقرؤها."
                                                    : "Continuous Audit is available to managers and owners only, because its findings can "
                                                      "concern the people reading them."}));
        EXPECT_NE(screen->findChild<QLabel*>("auditRefused"), nullptr);
    }
    shoot(QStringLiteral("continuous_audit_refused_ar_light"));
    // The viewer from the last turn of the loop is still signed in, so this screen also shows the
    // refusal. It is the one that must change when the manager signs in below.
    screen = open<ContinuousAuditScreen>(false, true);
    shoot(QStringLiteral("continuous_audit_refused_en_dark"));
    // A manager signing in at the same window reads the review without reopening it.
    session().signIn(staff.at(OperatorRole::manager));
    // The same screen pointer is polled without another open, so the change has to come from the
    // sign-in alone.
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->texts().value(0) == "Behavioural review"; }, 10000));
    EXPECT_EQ(screen->findChild<QLabel*>("auditRefused"), nullptr);
}
