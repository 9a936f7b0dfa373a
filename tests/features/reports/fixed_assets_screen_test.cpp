/*
 * Drives the fixed-asset register by key presses against a real database and checks both what the
 * screen shows and what was stored. One long test follows assets through creation, depreciation
 * posting, history, disposal and a run held for approval, so later steps rest on the rows that
 * earlier ones left. Changes reach the screen asynchronously, which is why the steps poll for a
 * state before they read it. The helper class adds geometry and icon checks, used once on the
 * first screen and again on the one reopened at the end with other settings.
 */
#include "features/reports/presentation/fixed_assets_screen.h"

#include "asset_screens_fixture.h"
#include "core/widgets/choice_box.h"
#include "core/widgets/figure_text.h"
#include "data/repositories/fixed_asset_repository.h"
#include "support/leading_plus.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>

namespace {

// Helpers for reading the screen through its widget tree. Tiles come and go as the assets change,
// so widgets are searched for at the time of the call and not kept between calls.
class FixedAssetsScreenTest : public AssetScreensFixture {
protected:
    QStringList historyLines(FixedAssetsScreen* screen) {
        QStringList lines;
        for (QLabel* label : screen->findChildren<QLabel*>()) {
            // Hidden labels are skipped, so a history line counts only while it is really shown.
            if (label->isVisible() && label->text().startsWith(QStringLiteral("As at "))) lines << label->text();
        }
        return lines;
    }
    // The book-value figure of the named asset's tile, where it stands on the screen.
    static QRect bookValueRect(FixedAssetsScreen* screen, const QString& name) {
        for (QFrame* tile : screen->findChildren<QFrame*>(QStringLiteral("assetTile"))) {
            // The separator is part of the match, so "Press" finds "Press | ..." but not a tile
            // named "Press 2 | ...".
            if (!tile->property("rowText").toString().startsWith(name + QStringLiteral(" | "))) continue;
            const QList<FigureText*> figures = tile->findChildren<FigureText*>();
            // The first figure in the tile is taken as the book value. An empty rectangle is
            // invalid, which the caller's wait reads as "not there yet".
            if (figures.isEmpty() || !figures.front()->isVisible()) return {};
            // Mapping to the screen's coordinates makes rectangles from different tiles
            // comparable; positions within their own tiles would not be.
            return QRect(figures.front()->mapTo(screen, QPoint(0, 0)), figures.front()->size());
        }
        return {};
    }
    // A disposed tile has no dispose button, yet its book value stands where a live tile's does.
    static void expectBookValueLinesUp(FixedAssetsScreen* screen, const QString& disposed, const QString& live) {
        // A failed ASSERT in a helper leaves only the helper, and the calling test carries on with
        // its next line.
        ASSERT_TRUE(QTest::qWaitFor([&] { return bookValueRect(screen, disposed).isValid() && bookValueRect(screen, live).isValid(); }, 5000));
        // Pending layout requests are delivered here, in three passes, so that the two rectangles
        // are read after the layouts have acted on them and not halfway.
        for (int i = 0; i < 3; ++i) QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        const QRect gone = bookValueRect(screen, disposed), kept = bookValueRect(screen, live);
        // Both edges are compared, so equal starts with different widths would still fail, and the
        // check holds whichever side the layout begins from.
        EXPECT_EQ(gone.left(), kept.left()) << disposed.toStdString() << " against " << live.toStdString();
        EXPECT_EQ(gone.right(), kept.right()) << disposed.toStdString() << " against " << live.toStdString();
    }
    // The dispose button shows a drawn mark, not a character some fonts lack.
    static void expectDrawnDisposeMark(QPushButton* dispose) {
        // Stops before the lines below would dereference a null button.
        ASSERT_NE(dispose, nullptr);
        EXPECT_TRUE(dispose->text().isEmpty()) << dispose->text().toStdString();
        EXPECT_FALSE(dispose->icon().isNull());
        EXPECT_FALSE(dispose->toolTip().isEmpty());
        // A button without text gives a screen reader nothing to read, so its accessible name has
        // to carry the same words as the tooltip.
        EXPECT_EQ(dispose->accessibleName(), dispose->toolTip());
    }
};

}  // namespace

TEST_F(FixedAssetsScreenTest, RegistersPostsDepreciationAndDisposesFromTheKeyboard) {
    auto* screen = open<FixedAssetsScreen>();
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->findChild<QLabel*>("emptyText") != nullptr; }, 10000));
    EXPECT_EQ(screen->findChild<QLabel*>("emptyText")->text(), "No fixed assets yet");

    // The form: a missing ledger, then a cost of zero, then a straight line without a life.
    QTest::keyClick(screen->newButton(), Qt::Key_Space);
    QWidget* form = screen->form();
    ASSERT_NE(form, nullptr);
    auto* error = form->findChild<QLabel*>("error");
    typeInto(form->findChild<QLineEdit*>("name"), QStringLiteral("Delivery van"));
    // Return in a field submits the form. The name is filled by now, so the refusal can come only
    // from the ledgers.
    QTest::keyClick(form->findChild<QLineEdit*>("name"), Qt::Key_Return);
    EXPECT_EQ(error->text(), "Fill in the name and all three ledgers");
    pick(form->findChild<ChoiceBox*>("assetLedger"), QStringLiteral("Equipment"));
    pick(form->findChild<ChoiceBox*>("expenseLedger"), QStringLiteral("Depreciation"));
    pick(form->findChild<ChoiceBox*>("accumulatedLedger"), QStringLiteral("Accumulated depreciation"));
    // The cost has not been typed yet, and the form turns that down as not positive.
    QTest::keyClick(form->findChild<QLineEdit*>("cost"), Qt::Key_Return);
    EXPECT_EQ(error->text(), "Enter a positive acquisition cost");
    typeInto(form->findChild<QLineEdit*>("cost"), QStringLiteral("3650"));
    QTest::keyClick(form->findChild<QLineEdit*>("cost"), Qt::Key_Return);
    // This refusal is waited for, while the two above are read straight after the key press. The
    // count below then shows that the failed save left no row.
    ASSERT_TRUE(QTest::qWaitFor([&] { return error->text().startsWith("Could not save: "); }, 10000));
    EXPECT_EQ(count(QStringLiteral("fixed_assets")), 0);
    typeInto(form->findChild<QLineEdit*>("life"), QStringLiteral("5"));
    EXPECT_TRUE(error->isHidden()) << "the refusal goes once the life it asked for is typed";
    shoot(QStringLiteral("fixed_assets_form_en_light"));
    QTest::keyClick(form->findChild<QLineEdit*>("life"), Qt::Key_Return);
    // Acquired now, it is worth its cost and has nothing to post.
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->rowTexts() == QStringList({"Delivery van | " + money(365000) + " | -"}); }, 10000));
    EXPECT_EQ(screen->form(), nullptr);
    // The form was given no date, so the asset takes the test window's current time.
    EXPECT_EQ(db().fixedAssets().selectSingle(QStringLiteral("WHERE name = 'Delivery van'")).acquisitionDate, window_.now_);

    // A press bought on 1 January: 165 whole days to 15 June at 2.00 a day.
    const std::int64_t press = scope().fixedAssets().create(NewFixedAsset{.name = QStringLiteral("Press"),
                                                                         .assetLedgerId = equipment_,
                                                                         .depreciationExpenseLedgerId = depreciation_,
                                                                         .accumulatedDepreciationLedgerId = accumulated_,
                                                                         .acquisitionDate = QDateTime(QDate(2025, 1, 1), QTime(0, 0)),
                                                                         .acquisitionCostMinor = 365000,
                                                                         .usefulLifeYears = 5});
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->rowTexts().size() == 2; }, 10000));
    // 365000 over 5 × 365 = 1825 days is 200 a day; 165 days make 33000 to post, and 365000 -
    // 33000 leaves 332000.
    EXPECT_EQ(screen->rowTexts().value(1), "Press | " + money(332000) + " | " + money(33000));
    shoot(QStringLiteral("fixed_assets_en_light"));
    EXPECT_TRUE(plusLeadsLabel(screen->newButton()));

    QTest::keyClick(screen->findChild<QPushButton*>(QStringLiteral("post-%1").arg(press)), Qt::Key_Space);
    confirm(ConfirmDialog::StartAt::action, QStringLiteral("fixed_assets_post_dialog_en_light"), QStringLiteral("Post depreciation for \"Press\"?"));
    // The book value stays at 332000 because it already counted the depreciation not yet posted;
    // posting only clears the last column.
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->rowTexts().value(1) == "Press | " + money(332000) + " | -"; }, 10000));
    // The voucher number is made of the asset's id and the day of the run, which lets the test
    // find it without knowing the voucher's id.
    EXPECT_EQ(db().vouchers().selectSingle(QStringLiteral("WHERE voucher_number = ?"), {QStringLiteral("DEPR-%1-2025-06-15").arg(press)}).status,
              VoucherStatus::posted);
    QTest::keyClick(screen->findChild<QPushButton*>(QStringLiteral("history-%1").arg(press)), Qt::Key_Space);
    // The whole list is compared, so a second history line would fail as well.
    ASSERT_TRUE(QTest::qWaitFor([&] { return historyLines(screen) == QStringList({"As at 2025-06-15: cumulative depreciation " + money(33000)}); }, 10000));

    // Disposal: the button goes, and with it any further posting.
    expectDrawnDisposeMark(screen->findChild<QPushButton*>(QStringLiteral("dispose-%1").arg(press)));
    QTest::keyClick(screen->findChild<QPushButton*>(QStringLiteral("dispose-%1").arg(press)), Qt::Key_Space);
    confirm(ConfirmDialog::StartAt::cancel, QStringLiteral("fixed_assets_dispose_dialog_en_light"), QStringLiteral("Dispose \"Press\"?"));
    // The button must be gone from the tile, not merely disabled.
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->findChild<QPushButton*>(QStringLiteral("dispose-%1").arg(press)) == nullptr; }, 10000));
    EXPECT_TRUE(db().fixedAssets().selectSingle(QStringLiteral("WHERE id = ?"), {press}).disposalDate);

    // A run held for approval is reported, nothing is posted and the button works again.
    db().approvalThresholds().insert(ApprovalThresholdsCompanion::insert(VoucherType::journal, 1));
    const std::int64_t lathe = scope().fixedAssets().create(NewFixedAsset{.name = QStringLiteral("Lathe"),
                                                                         .assetLedgerId = equipment_,
                                                                         .depreciationExpenseLedgerId = depreciation_,
                                                                         .accumulatedDepreciationLedgerId = accumulated_,
                                                                         .acquisitionDate = QDateTime(QDate(2025, 1, 1), QTime(0, 0)),
                                                                         .acquisitionCostMinor = 365000,
                                                                         .usefulLifeYears = 5});
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->rowTexts().size() == 3; }, 10000));
    // The press is disposed and the lathe is live, which gives the pair of tiles this check needs.
    expectBookValueLinesUp(screen, QStringLiteral("Press"), QStringLiteral("Lathe"));
    const auto vouchers = count(QStringLiteral("vouchers"));
    QTest::keyClick(screen->findChild<QPushButton*>(QStringLiteral("post-%1").arg(lathe)), Qt::Key_Space);
    confirm(ConfirmDialog::StartAt::action);
    ConfirmDialog* notice = nullptr;
    // The single equals sign is intended: it stores the dialog and tests it at once. A modal
    // widget of another class casts to null and the wait goes on.
    ASSERT_TRUE(QTest::qWaitFor([&] { return (notice = qobject_cast<ConfirmDialog*>(QApplication::activeModalWidget())); }, 10000));
    EXPECT_TRUE(notice->message().startsWith("Submitted for approval")) << notice->message().toStdString();
    EXPECT_EQ(notice->focusWidget(), notice->confirmButton()) << "the notice starts on its one answer";
    window_.shoot(QStringLiteral("fixed_assets_held_notice_en_light"), notice);
    QTest::keyClick(notice->confirmButton(), Qt::Key_Space);
    // Compared with the count taken before the run, so a held run adds no voucher, whatever its
    // status.
    EXPECT_EQ(count(QStringLiteral("vouchers")), vouchers);
    ASSERT_TRUE(QTest::qWaitFor([&] {
        // Looked up again at each poll, since the tile may have been rebuilt since the key press.
        auto* post = screen->findChild<QPushButton*>(QStringLiteral("post-%1").arg(lathe));
        return post && post->isEnabled() && post->isVisible();
    }, 10000));

    // The pointer now refers to a newly opened screen, while the books stay as they were: three
    // assets, one of them disposed.
    screen = open<FixedAssetsScreen>(true, true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->rowTexts().size() == 3; }, 10000));
    EXPECT_TRUE(plusLeadsLabel(screen->newButton()));
    // Opens the form so that the picture shows it together with the tiles.
    QTest::keyClick(screen->newButton(), Qt::Key_Space);
    shoot(QStringLiteral("fixed_assets_ar_dark"));
    expectBookValueLinesUp(screen, QStringLiteral("Press"), QStringLiteral("Lathe"));
    // The lathe is used because its run was held and it was not disposed, so it still has the
    // button.
    expectDrawnDisposeMark(screen->findChild<QPushButton*>(QStringLiteral("dispose-%1").arg(lathe)));
}
