#include "features/help/presentation/help_text.h"

#include "core/theme/app_theme.h"
#include "support/test_ui_scope.h"

#include <QCoreApplication>

#include <memory>

#include <gtest/gtest.h>

namespace {

const QString kText = QStringLiteral(
    "A voucher is posted only when its debits equal its credits; until then it stays a draft that "
    "nobody else sees, and nothing of it reaches the books or the reports.");

TextStyle spaciousBody(const AppTheme& theme) {
    TextStyle style = theme.typography().body;
    style.lineHeight = 2.5;
    return style;
}

TextStyle largeTitle(const AppTheme& theme) { return theme.textTheme().titleLarge; }

// The same text in several styles, one widget after another in one window: what a widget works
// out for a text is kept for the next widget showing it, and must never be handed to a widget that
// shows the text in another font or line height.
TEST(HelpTextTest, TheSameTextInAnotherStyleIsMeasuredInItsOwnStyle) {
    auto window = TestUiScope::dressed(AppTheme::light(), QLocale(QLocale::English), {800, 600});
    const auto heightIn = [&](const StyledLabel::StylePicker& picker, int width) {
        HelpText text(kText, picker, window.get());
        return text.heightForWidth(width);
    };

    const int body = heightIn(TextStyles::body(), 300);
    struct Case {
        const char* name;
        StyledLabel::StylePicker picker;
        int width;
        int comparedWithBody;  // -1 lower, 0 the same, 1 higher
    };
    const std::vector<Case> cases = {
        {"the same style again", TextStyles::body(), 300, 0},
        {"wider lines", TextStyles::body(), 700, -1},
        {"narrower lines", TextStyles::body(), 150, 1},
        {"a larger line height", spaciousBody, 300, 1},
        {"a larger font", largeTitle, 300, 1},
        {"the first style once more", TextStyles::body(), 300, 0},
    };
    for (const Case& c : cases) {
        const int height = heightIn(c.picker, c.width);
        const int sign = (height > body) - (height < body);
        EXPECT_EQ(sign, c.comparedWithBody) << c.name << ": " << height << " against " << body;
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Two windows showing the same text: each works it out and keeps it for itself, a later text in the
// same window finds what the window kept, and closing a window lets go of all it kept.
TEST(HelpTextTest, EachWindowKeepsItsOwnLayoutsAndReleasesThemWhenClosed) {
    auto first = TestUiScope::dressed(AppTheme::light(), QLocale(QLocale::English), {800, 600});
    auto second = TestUiScope::dressed(AppTheme::light(), QLocale(QLocale::English), {800, 600});
    auto* inFirst = new HelpText(kText, TextStyles::body(), first.get());
    auto* inSecond = new HelpText(kText, TextStyles::body(), second.get());
    const KeptTextLayouts::Key key = inFirst->layoutKey();
    ASSERT_EQ(inSecond->layoutKey(), key) << "the same text in the same style in both windows";

    const int height = inFirst->heightForWidth(300);
    const std::weak_ptr<KeptTextLayouts::Shaped> keptByFirst = first->keptTextLayouts().find(key);
    ASSERT_FALSE(keptByFirst.expired()) << "the first window keeps what its text worked out";
    EXPECT_EQ(second->keptTextLayouts().size(), 0u) << "nothing was measured in the second window yet";

    EXPECT_EQ(inSecond->heightForWidth(300), height);
    const std::shared_ptr<KeptTextLayouts::Shaped> keptBySecond = second->keptTextLayouts().find(key);
    ASSERT_NE(keptBySecond, nullptr);
    EXPECT_NE(keptBySecond, keptByFirst.lock()) << "the second window measured the text afresh";

    HelpText again(kText, TextStyles::body(), second.get());
    EXPECT_EQ(again.heightForWidth(300), height);
    EXPECT_EQ(second->keptTextLayouts().find(key), keptBySecond) << "a later text of the window finds it ready";
    EXPECT_EQ(second->keptTextLayouts().size(), 1u);

    first.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(keptByFirst.expired()) << "the closed window's layouts are gone with it";
    EXPECT_EQ(second->keptTextLayouts().find(key), keptBySecond) << "the other window still keeps its own";
}

}  // namespace
