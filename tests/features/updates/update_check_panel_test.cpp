#include "features/updates/presentation/update_check_panel.h"

#include "data/updates/update_version.h"
#include "support/eventually.h"
#include "support/screen_walker.h"
#include "support/test_ui_scope.h"
#include "support/update_stand_in_site.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGlyphRun>
#include <QLabel>
#include <QPushButton>
#include <QRawFont>
#include <QTest>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <utility>

namespace {

using namespace std::chrono_literals;

struct Look {
    const char* name;
    bool dark;
    QLocale locale;
    bool english() const { return locale.language() == QLocale::English; }
    QString text(const QString& english, const QString& arabic) const { return this->english() ? english : arabic; }
};

const std::vector<Look> kLooks = {{"en-light", false, QLocale(QLocale::English)},
                                  {"en-dark", true, QLocale(QLocale::English)},
                                  {"ar-light", false, QLocale(QLocale::Arabic)},
                                  {"ar-dark", true, QLocale(QLocale::Arabic)}};

// The panel alone at the top of a window dressed in one look, its checks sent to the stand-in site
// on loopback and its browser replaced by a recorder.
class UpdateCheckPanelTest : public ::testing::Test {
protected:
    void open(const Look& look, UpdateCheckOptions options) {
        panel_ = nullptr;
        window_ = TestUiScope::dressed(look.dark ? AppTheme::dark() : AppTheme::light(), look.locale, QSize(640, 230));
        panel_ = new UpdateCheckPanel(programVersion(), std::move(options), window_.get());
        panel_->setUrlOpener([this](const QUrl& address) {
            opened_.push_back(address);
            return browserOpens_;
        });
        auto* column = static_cast<QVBoxLayout*>(window_->layout());
        column->setContentsMargins(16, 16, 16, 16);
        column->addWidget(panel_);
        column->addStretch(1);
        window_->show();
        window_->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    }
    UpdateCheckOptions optionsFor(const UpdateStandInSite& site) const {
        UpdateCheckOptions options;
        options.site = UpdateSite::onHost(site.host());
        options.extraCaCertificatesPem = {site.caCertificatePem()};
        return options;
    }

    template <class W>
    W* child(const char* name) const {
        W* found = panel_->findChild<W*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    QPushButton* checkButton() const { return child<QPushButton>("checkForUpdatesButton"); }
    QPushButton* downloadButton() const { return child<QPushButton>("openDownloadPageButton"); }
    QLabel* message() const { return child<QLabel>("updateCheckMessage"); }
    QLabel* address() const { return child<QLabel>("downloadPageAddress"); }

    // Moves the focus with Tab (or Shift+Tab) until `target` holds it.
    void tabTo(QWidget* target, bool backwards = false) {
        for (int i = 0; i < 8 && !target->hasFocus(); ++i) {
            QWidget* from = QApplication::focusWidget() ? QApplication::focusWidget() : window_.get();
            QTest::keyClick(from, backwards ? Qt::Key_Backtab : Qt::Key_Tab, backwards ? Qt::ShiftModifier : Qt::NoModifier);
        }
        ASSERT_TRUE(target->hasFocus()) << target->objectName().toStdString();
    }
    static void pressSpace() { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space); }
    void checkFromTheKeyboard() {
        tabTo(checkButton());
        pressSpace();
    }
    void waitForResult(int ms = kEventuallyTimeoutMs) {
        ASSERT_TRUE(QTest::qWaitFor([this] { return !panel_->isChecking(); }, ms)) << "the check never ended";
    }
    bool shown(QWidget* widget) const { return widget->isVisibleTo(window_.get()); }

    // The message wraps only when the panel has no room for it on one line: a wrapped message
    // spans the whole row beside its mark, not a narrower column that leaves a word alone.
    void expectMessageUsesTheRoom() {
        const QWidget* mark = child<QWidget>("updateResultMark");
        const int lines = message()->height() / message()->fontMetrics().lineSpacing();
        if (lines < 2) return;
        EXPECT_GE(message()->width() + mark->width() + 8, panel_->width() - 2)
            << lines << " lines in " << message()->width() << " of " << panel_->width() << ": " << message()->text().toStdString();
    }

    // The result's mark stands by its message's first line, at the side the line starts (the left
    // in English, the right in Arabic), a short step from the line's first ink, however the
    // message wraps.
    void expectMarkBesideMessage() {
        QTest::qWait(20);
        const QImage window = window_->grab().toImage();
        const QWidget* mark = child<QWidget>("updateResultMark");
        const QRect text(message()->mapTo(window_.get(), QPoint(0, 0)), message()->size());
        const QRect markBox(mark->mapTo(window_.get(), QPoint(0, 0)), mark->size());
        const QRgb background = window.pixel(text.left(), text.top());
        const bool rightToLeft = message()->layoutDirection() == Qt::RightToLeft;
        const int firstLineBottom = text.top() + message()->fontMetrics().height();
        const auto inked = [&](int x) {
            for (int y = text.top(); y < firstLineBottom; ++y) {
                if (window.pixel(x, y) != background) return true;
            }
            return false;
        };
        std::optional<int> firstInk;
        for (int i = 0; i < text.width() && !firstInk; ++i) {
            const int x = rightToLeft ? text.right() - i : text.left() + i;
            if (inked(x)) firstInk = x;
        }
        ASSERT_TRUE(firstInk.has_value()) << "the message shows";
        const int step = rightToLeft ? markBox.left() - *firstInk : *firstInk - markBox.right();
        EXPECT_GT(step, 0) << "the mark stands outside the text";
        EXPECT_LE(step, 14) << message()->text().toStdString();
        // And level with the first line: the middle of the line's ink (from its first line of
        // pixels to its last, over the width of the text) is the middle of the mark's.
        std::optional<int> top;
        int bottom = 0;
        const int lineHeight = message()->fontMetrics().lineSpacing();
        for (int y = text.top(); y < text.top() + 2 * lineHeight && y <= text.bottom(); ++y) {
            bool inkedRow = false;
            for (int x = text.left(); x <= text.right() && !inkedRow; ++x) inkedRow = window.pixel(x, y) != background;
            if (inkedRow && !top) top = y;
            if (inkedRow) bottom = y;
            // The first line ends at the first blank row after its ink.
            if (!inkedRow && top) break;
        }
        ASSERT_TRUE(top.has_value());
        const double inkMiddle = (*top + bottom) / 2.0;
        const double markMiddle = markBox.top() + (markBox.height() - 1) / 2.0;
        EXPECT_LE(std::abs(inkMiddle - markMiddle), 3.0)
            << "ink " << *top << "-" << bottom << ", mark " << markBox.top() << "-" << markBox.bottom();
    }

    // The selected address is drawn without a text cursor: the toolkit draws one as the inverse of
    // what lies under it, and on the selection that is a stroke of another colour. The test holds
    // the cursor steady, so no blink can hide it.
    void expectNoCursorOnTheSelection() {
        const QImage shown = address()->grab().toImage();
        const QColor highlight = address()->palette().color(QPalette::Highlight);
        const QRgb inverse = qRgb(255 - highlight.red(), 255 - highlight.green(), 255 - highlight.blue());
        int strokes = 0;
        for (int y = 0; y < shown.height(); ++y) {
            for (int x = 0; x < shown.width(); ++x) strokes += (shown.pixel(x, y) & RGB_MASK) == (inverse & RGB_MASK);
        }
        EXPECT_EQ(strokes, 0) << "pixels of the selection's inverse, a cursor drawn on it";
    }
    // The selected address stands apart from the sentence before it by at least a space of the font
    // that draws the sentence's letters (the Arabic font's in Arabic): that many columns of bare
    // background between the selection's edge and the sentence's nearest ink, nothing drawn in
    // between, the text cursor included.
    void expectGapBeforeAddress(const Look& look) {
        const QString text = address()->text();
        ASSERT_FALSE(text.contains(u'\n')) << "sentence and address share the line";
        // The font a letter of the sentence is drawn in, and its space.
        QTextLayout layout(look.text(QStringLiteral("T"), QStringLiteral("ع")), address()->font());
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        const QList<QGlyphRun> runs = layout.glyphRuns();
        ASSERT_EQ(runs.size(), 1);
        const QRawFont font = runs[0].rawFont();
        const qreal space = font.advancesForGlyphIndexes(font.glyphIndexesForString(QStringLiteral(" "))).value(0).x();
        ASSERT_GT(space, 0) << font.familyName().toStdString();

        QTest::qWait(20);
        const QImage window = window_->grab().toImage();
        const QRect box(address()->mapTo(window_.get(), QPoint(0, 0)), address()->size());
        const QRgb background = window.pixel(box.left() - 1, box.center().y());
        const QRgb highlight = address()->palette().color(QPalette::Highlight).rgb();
        const auto columnHas = [&](int x, const std::function<bool(QRgb)>& test) {
            for (int y = box.top(); y <= box.bottom(); ++y) {
                if (test(window.pixel(x, y))) return true;
            }
            return false;
        };
        // The sentence stands before the address: at its left in English, at its right in Arabic.
        const bool rightToLeft = address()->layoutDirection() == Qt::RightToLeft;
        std::optional<int> edge;
        for (int x = box.left(); x <= box.right(); ++x) {
            if (!columnHas(x, [&](QRgb pixel) { return pixel == highlight; })) continue;
            if (!edge || (rightToLeft ? x > *edge : x < *edge)) edge = x;
        }
        ASSERT_TRUE(edge.has_value()) << "the address is drawn selected";
        const int step = rightToLeft ? 1 : -1;
        int bare = 0;
        for (int x = *edge + step; x >= box.left() && x <= box.right(); x += step) {
            if (columnHas(x, [&](QRgb pixel) { return pixel != background; })) break;
            ++bare;
        }
        EXPECT_GE(bare, static_cast<int>(space)) << "a space of " << font.familyName().toStdString() << " is " << space << " px";
    }

    void shoot(const QString& name) {
        expectSoundScreen(window_.get(), name);
        const QString dir = qEnvironmentVariable("KELVARO_SCREENSHOT_DIR");
        if (dir.isEmpty()) return;
        QDir().mkpath(dir);
        QTest::qWait(30);
        window_->grab().save(QDir(dir).filePath(QStringLiteral("update-check-") + name + QStringLiteral(".png")));
    }

    std::unique_ptr<TestUiScope> window_;
    UpdateCheckPanel* panel_ = nullptr;
    std::vector<QUrl> opened_;
    bool browserOpens_ = true;
};

TEST_F(UpdateCheckPanelTest, FromTheKeyboardTellsEachResultAndOpensOnlyTheConfiguredPage) {
    // Text cursors that do not blink, so a picture shows one wherever it is drawn.
    struct SteadyCursor {
        int flash = QApplication::cursorFlashTime();
        SteadyCursor() { QApplication::setCursorFlashTime(0); }
        ~SteadyCursor() { QApplication::setCursorFlashTime(flash); }
    } steady;
    for (const Look& look : kLooks) {
        SCOPED_TRACE(look.name);
        UpdateStandInSite site;
        QByteArray published = R"({"version":"1.9.4","download":"https://elsewhere.invalid/setup.exe","url":"https://elsewhere.invalid/"})";
        // The first answer comes slowly, so that the picture of the check under way shows it.
        bool isSlow = true;
        site.answerWith([&published, &isSlow](const UpdateSiteRequest&) {
            return UpdateSiteAnswer{.body = published, .trickleMs = std::exchange(isSlow, false) ? 5 : 0};
        });
        opened_.clear();
        browserOpens_ = true;
        open(look, optionsFor(site));
        const QString suffix = QStringLiteral("-") + QString::fromLatin1(look.name);
        const QUrl downloadPage(QStringLiteral("https://%1/kelvaro/download").arg(site.host()));

        // Nothing is asked before the button.
        EXPECT_EQ(child<QLabel>("updateVersionLine")->text(), look.text("Version 1.9.3", "الإصدار 1.9.3"));
        EXPECT_EQ(checkButton()->text(), look.text("Check for updates", "التحقق من التحديثات"));
        EXPECT_FALSE(shown(message()));
        EXPECT_FALSE(shown(downloadButton()));
        EXPECT_TRUE(site.requests().empty());
        shoot("idle" + suffix);

        checkFromTheKeyboard();
        EXPECT_EQ(checkButton()->text(), look.text("Checking…", "جارٍ التحقق…"));
        EXPECT_FALSE(checkButton()->isEnabled());
        shoot("checking" + suffix);
        waitForResult();
        EXPECT_EQ(message()->text(), look.text("Version 1.9.4 is available. Make a backup before you install it.",
                                               "الإصدار 1.9.4 متوفر. أنشئ نسخة احتياطية قبل تثبيته."));
        EXPECT_EQ(checkButton()->text(), look.text("Check for updates", "التحقق من التحديثات"));
        ASSERT_TRUE(shown(downloadButton()));
        EXPECT_EQ(downloadButton()->text(), look.text("Open download page", "فتح صفحة التنزيل"));
        EXPECT_TRUE(checkButton()->hasFocus());
        expectMarkBesideMessage();
        shoot("available" + suffix);

        // The page opened is the site's own, whatever the answer named.
        tabTo(downloadButton());
        pressSpace();
        ASSERT_EQ(opened_, std::vector<QUrl>{downloadPage});
        EXPECT_FALSE(shown(address()));

        // A browser that does not open leaves the address to copy, reachable from the keyboard.
        browserOpens_ = false;
        pressSpace();
        ASSERT_EQ(opened_.size(), 2u);
        EXPECT_EQ(opened_[1], downloadPage);
        ASSERT_TRUE(shown(address()));
        // The address goes on a line of its own when the line has no room for it whole.
        // In Arabic a third of an em and a left-to-right mark stand before the address (see
        // expectGapBeforeAddress).
        EXPECT_EQ(address()->text().replace(u'\n', u' '),
                  look.text("The browser could not be opened. The address is ", "تعذر فتح المتصفح. العنوان هو\u2004\u200E") +
                      downloadPage.toString());
        EXPECT_TRUE(address()->hasFocus());
        EXPECT_EQ(address()->selectedText(), downloadPage.toString()) << "the address is selected, ready to copy";
        EXPECT_EQ(address()->palette().color(QPalette::Highlight), window_->theme().scheme().primary) << "selected in the theme's colour";
        // In English the address has a line of its own at this width; in Arabic it shares the line.
        if (!look.english()) expectGapBeforeAddress(look);
        expectNoCursorOnTheSelection();
        shoot("browser-failed" + suffix);
        QTest::keyClick(address(), Qt::Key_A, Qt::ControlModifier);
        EXPECT_EQ(address()->selectedText().replace(QChar::ParagraphSeparator, u'\n'), address()->text());

        // A new check forgets the last result and the address line; an unreadable answer still
        // offers the page.
        published = R"({"version":"v1.9.4"})";
        tabTo(checkButton(), true);
        pressSpace();
        EXPECT_FALSE(shown(message()));
        EXPECT_FALSE(shown(address()));
        EXPECT_FALSE(shown(downloadButton()));
        waitForResult();
        EXPECT_EQ(message()->text(),
                  look.text("The update information could not be read. Try again later, or open the download page.",
                            "تعذرت قراءة معلومات التحديث. حاول لاحقًا، أو افتح صفحة التنزيل."));
        EXPECT_TRUE(shown(downloadButton()));
        EXPECT_FALSE(shown(address()));
        expectMarkBesideMessage();
        expectMessageUsesTheRoom();
        shoot("unreadable" + suffix);

        published = R"({"version":"1.9.3"})";
        pressSpace();
        waitForResult();
        EXPECT_EQ(message()->text(), look.text("This is the latest version.", "هذا هو أحدث إصدار."));
        EXPECT_FALSE(shown(downloadButton()));
        shoot("up-to-date" + suffix);
        EXPECT_EQ(site.requests().size(), 3u);
        EXPECT_EQ(opened_.size(), 2u);
    }
}

// Check for updates is busy while it asks, and then answers the next Enter as the first.
TEST_F(UpdateCheckPanelTest, CheckForUpdatesAnswersEveryEnter) {
    UpdateStandInSite site;
    site.answerWith([](const UpdateSiteRequest&) { return UpdateSiteAnswer{.body = R"({"version":"1.9.3"})"}; });
    open(kLooks[0], optionsFor(site));
    tabTo(checkButton());
    for (std::size_t presses = 1; presses <= 2; ++presses) {
        ASSERT_TRUE(checkButton()->hasFocus()) << "press " << presses;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        waitForResult();
        EXPECT_EQ(site.requests().size(), presses);
        EXPECT_EQ(message()->text(), QStringLiteral("This is the latest version."));
    }
}

TEST_F(UpdateCheckPanelTest, FollowsTheWindowsLanguage) {
    UpdateStandInSite site;
    site.answerWith(UpdateSiteAnswer{.body = R"({"version":"1.10.0"})"});
    open(kLooks[0], optionsFor(site));
    checkFromTheKeyboard();
    waitForResult();
    EXPECT_EQ(message()->text(), QStringLiteral("Version 1.10.0 is available. Make a backup before you install it."));
    window_->setLanguage(QLocale(QLocale::Arabic));
    EXPECT_EQ(message()->text(), QStringLiteral("الإصدار 1.10.0 متوفر. أنشئ نسخة احتياطية قبل تثبيته."));
    EXPECT_EQ(checkButton()->text(), QStringLiteral("التحقق من التحديثات"));
    EXPECT_EQ(downloadButton()->text(), QStringLiteral("فتح صفحة التنزيل"));
}

TEST_F(UpdateCheckPanelTest, ASiteNotReachedOffersNoDownloadPage) {
    for (const Look& look : kLooks) {
        SCOPED_TRACE(look.name);
        UpdateCheckOptions options;
        options.site = UpdateSite::onHost(QStringLiteral("127.0.0.1:%1").arg(UpdateStandInSite::closedPort()));
        open(look, options);
        checkFromTheKeyboard();
        waitForResult();
        EXPECT_EQ(message()->text(), look.text("Could not reach 127.0.0.1. Check the internet connection and try again.",
                                               "تعذر الوصول إلى 127.0.0.1. تحقق من اتصال الإنترنت ثم حاول مرة أخرى."));
        EXPECT_FALSE(shown(downloadButton()));
        expectMarkBesideMessage();
        expectMessageUsesTheRoom();
        shoot("not-reached-" + QString::fromLatin1(look.name));
    }
}

TEST_F(UpdateCheckPanelTest, NoAnswerWithinTheTimeLimitOffersNoDownloadPage) {
    UpdateStandInSite site;
    site.answerWith(UpdateSiteAnswer{.silent = true});
    // The program's own time limit, unchanged.
    open(kLooks[0], optionsFor(site));
    QElapsedTimer clock;
    clock.start();
    checkFromTheKeyboard();
    waitForResult(20000);
    const qint64 waited = clock.elapsed();
    EXPECT_GE(waited, 9900);
    EXPECT_LT(waited, 13000);
    EXPECT_EQ(message()->text(), QStringLiteral("Could not reach 127.0.0.1. Check the internet connection and try again."));
    EXPECT_FALSE(shown(downloadButton()));
    EXPECT_TRUE(checkButton()->isEnabled());
}

}  // namespace
