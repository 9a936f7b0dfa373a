#include "core/errors/friendly_error_message.h"
#include "core/widgets/app_messenger.h"
#include "core/widgets/choice_box.h"
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/date_field.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/file_dialogs.h"
#include "core/widgets/error_state.h"
#include "core/widgets/form_field.h"
#include "core/widgets/figure_text.h"
#include "core/widgets/keyboard_row.h"
#include "core/widgets/literal_text.h"
#include "core/widgets/report_export_toolbar.h"
#include "core/widgets/styled_label.h"
#include "core/widgets/uncaught_error_notice.h"
#include "core/widgets/user_edits.h"
#include "support/colour_contrast.h"
#include "support/field_marks.h"
#include "support/test_ui_scope.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QTimer>
#include <QFontMetricsF>
#include <QHash>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QWindow>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QStyle>
#include <QTextDocument>
#include <QTest>
#include <QTextLayout>
#include <QTemporaryDir>
#include <QTreeView>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <vector>

namespace {

Money money(long long minor, const QString& symbol) { return Money(BigInt(minor), 2, symbol); }

// Keeps `picture` for a person to look at, when a folder for pictures is named.
void keepPicture(const QImage& picture, const QString& name) {
    const QString dir = qEnvironmentVariable("KELVARO_SCREENSHOT_DIR");
    if (dir.isEmpty()) return;
    QDir().mkpath(dir);
    picture.save(QDir(dir).filePath(name + QStringLiteral(".png")));
}

// Whether two colours read the same on screen, within a rounding step of each channel.
bool sameColour(QRgb seen, const QColor& expected) {
    const QColor e = expected.toRgb();
    return std::abs(qRed(seen) - e.red()) <= 3 && std::abs(qGreen(seen) - e.green()) <= 3 && std::abs(qBlue(seen) - e.blue()) <= 3;
}

// A translucent colour as it shows over an opaque ground.
QColor over(const QColor& ground, const QColor& top) {
    const double a = top.alphaF();
    return QColor::fromRgbF(static_cast<float>(ground.redF() * (1 - a) + top.redF() * a),
                            static_cast<float>(ground.greenF() * (1 - a) + top.greenF() * a),
                            static_cast<float>(ground.blueF() * (1 - a) + top.blueF() * a));
}

std::string where(bool arabic, bool dark) { return std::string(arabic ? "Arabic" : "English") + (dark ? ", dark" : ", light"); }

}  // namespace

TEST(FigureText, RiyalAmountsLeadWithTheSignAndSignsChooseTheColour) {
    TestUiScope scope;
    const AppTheme& theme = scope.theme();
    struct Case {
        Money amount;
        bool colorBySign;
        bool riyal;
        QString text;
        QColor color;
    };
    const std::vector<Case> cases = {
        {money(-1250, "SAR"), true, true, "-12.50", theme.semantic().danger},
        {money(-1250, "USD"), true, false, "-USD12.50", theme.semantic().danger},
        {money(1250, QString(QChar(0x20C1))), true, true, "12.50", theme.semantic().success},
        {money(123456, QStringLiteral("ر.س")), false, true, "1,234.56", theme.typography().figure.color},
        {money(1, QStringLiteral("ر.س.")), true, true, "0.01", theme.semantic().success},
        {money(0, "SAR"), true, true, "0.00", theme.typography().figure.color},
        {money(-5, ""), false, false, "-0.05", theme.typography().figure.color},
    };
    for (const Case& c : cases) {
        FigureText figure(c.amount, &scope, std::nullopt, c.colorBySign);
        EXPECT_EQ(figure.drawsRiyalSign(), c.riyal) << c.text.toStdString();
        EXPECT_EQ(figure.displayedText(), c.text);
        EXPECT_EQ(figure.chosenColor(), c.color) << c.text.toStdString();
    }
}

TEST(FigureText, EmphasisPicksTheLargeStyleUnlessAStyleIsGiven) {
    TestUiScope scope;
    FigureText plain(money(100, "SAR"), &scope);
    FigureText emphasised(money(100, "SAR"), &scope, std::nullopt, false, true);
    TextStyle own = scope.theme().typography().body;
    own.size = 31;
    FigureText styled(money(100, "SAR"), &scope, own, false, true);
    EXPECT_EQ(plain.baseStyle(), scope.theme().typography().figure);
    EXPECT_EQ(emphasised.baseStyle(), scope.theme().typography().figureLarge);
    EXPECT_EQ(styled.baseStyle().size, 31);
    EXPECT_GT(emphasised.sizeHint().height(), plain.sizeHint().height());
}

TEST(FigureText, AmountsOfEqualLengthTakeEqualWidthWhateverTheirDigits) {
    TestUiScope scope;
    FigureText ones(money(111111, "SAR"), &scope);
    FigureText eights(money(888888, "SAR"), &scope);
    EXPECT_EQ(ones.sizeHint().width(), eights.sizeHint().width());
}

namespace {

// The rows and columns of a grabbed widget that hold ink: any pixel unlike its top-left corner.
struct Ink {
    std::vector<int> rows, columns;
};
Ink inkOf(QWidget& widget) {
    const QImage image = widget.grab().toImage();
    const QRgb background = image.pixel(0, 0);
    Ink ink;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) == background) continue;
            if (ink.rows.empty() || ink.rows.back() != y) ink.rows.push_back(y);
            ink.columns.push_back(x);
        }
    }
    std::sort(ink.columns.begin(), ink.columns.end());
    return ink;
}

// The first row of each run of inked rows.
std::vector<int> runStarts(const std::vector<int>& rows) {
    std::vector<int> starts;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (i == 0 || rows[i] != rows[i - 1] + 1) starts.push_back(rows[i]);
    }
    return starts;
}

}  // namespace

TEST(StyledLabel, LinesStandTheStylesLineHeightApartAndNeverCloserThanTheirGlyphsNeed) {
    TestUiScope scope;
    struct Case {
        const char* role;
        StyledLabel::StylePicker picker;
        std::optional<qreal> lineHeight;  // as a factor of the size
    };
    const Case cases[] = {
        {"body", TextStyles::body(), 1.4},
        {"title medium", [](const AppTheme& t) { return t.textTheme().titleMedium; }, 1.3},
        {"body small", [](const AppTheme& t) { return t.textTheme().bodySmall; }, 1.35},
        {"figure", [](const AppTheme& t) { return t.typography().figure; }, 1.4},
        {"label small, which has none", TextStyles::labelSmall(), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.role);
        StyledLabel label(QStringLiteral("Hx\nHx\nHx"), c.picker, &scope);
        const QFontMetricsF metrics(label.font());
        const qreal natural = metrics.ascent() + metrics.descent();
        const qreal size = label.textStyle().size;
        // A style without a line height is left to the label: lines as a plain label sets them.
        QLabel plain(label.text());
        plain.setFont(label.font());
        const qreal pitch = c.lineHeight ? std::max(*c.lineHeight * size, natural) : plain.sizeHint().height() / 3.0;
        EXPECT_EQ(label.textStyle().lineHeight, c.lineHeight);
        EXPECT_EQ(label.sizeHint().height(), c.lineHeight ? static_cast<int>(std::ceil(3 * pitch)) : plain.sizeHint().height());
        label.resize(label.sizeHint());
        const std::vector<int> tops = runStarts(inkOf(label).rows);
        ASSERT_EQ(tops.size(), 3u);
        EXPECT_NEAR(tops[2] - tops[0], 2 * pitch, 1.0);
    }

    // Arabic drawn by the fallback font needs more than the Latin style's height: it gets it, and
    // a wrapped paragraph keeps its last line whole.
    StyledLabel arabic(QStringLiteral("قيد يومية لإثبات مصروف الإيجار الشهري للمكتب الرئيسي في الرياض"), TextStyles::body(), &scope);
    arabic.setWordWrap(true);
    arabic.setLayoutDirection(Qt::RightToLeft);
    const int height = arabic.heightForWidth(160);
    arabic.resize(160, height);
    const Ink ink = inkOf(arabic);
    ASSERT_FALSE(ink.rows.empty());
    EXPECT_GT(ink.rows.front(), 0) << "the first line is not cut at the top";
    EXPECT_LT(ink.rows.back(), height - 1) << "the last line is not cut at the foot";
    EXPECT_GE(runStarts(ink.rows).size(), 3u);
}

// A name a user typed is shown as typed, markup and all: the label gives every character its room
// and draws it. Only a label made rich on purpose reads the markup.
TEST(StyledLabel, ShowsATypedNameWithMarkupAsTypedAndReadsMarkupOnlyWhenMadeRich) {
    TestUiScope scope;
    for (const QString name : {QStringLiteral("<i>Cheap</i> & Sons"), QStringLiteral("Fees &lt;b&gt;"), QStringLiteral("<img src=\"noor.png\"> Noor")}) {
        SCOPED_TRACE(name.toStdString());
        StyledLabel label(name, TextStyles::body(), &scope);
        const qreal literal = QFontMetricsF(label.font()).horizontalAdvance(name);
        EXPECT_GE(label.sizeHint().width(), std::floor(literal));
        label.resize(label.sizeHint());
        const Ink ink = inkOf(label);
        ASSERT_FALSE(ink.columns.empty());
        const auto [left, right] = std::minmax_element(ink.columns.begin(), ink.columns.end());
        EXPECT_GT(*right - *left + 1, 0.9 * literal) << "every character is drawn";

        StyledLabel rich(name, TextStyles::body(), &scope);
        rich.setTextFormat(Qt::RichText);
        EXPECT_LT(rich.sizeHint().width(), 0.9 * literal) << "the markup is read, not drawn";
    }
}

// Qt draws a tool tip as rich text whenever its text looks like markup: such a text comes out of
// the tool tip with every character it had, spaces and lines included. Any other text is left
// as it is, for the tool tip to show as plain text.
TEST(LiteralText, AToolTipShowsEveryCharacterOfATextThatLooksLikeMarkup) {
    for (const QString text : {QStringLiteral("<i>Cheap</i> & Sons"), QStringLiteral("Fees &lt;b&gt;"), QStringLiteral("<img src=\"noor.png\"> Noor"),
                               QStringLiteral("Rates < b and c > d"), QStringLiteral("<b>Two</b>  spaces, then\na second line")}) {
        SCOPED_TRACE(text.toStdString());
        const QString tip = literal_text::toolTip(text);
        ASSERT_TRUE(Qt::mightBeRichText(tip));
        QTextDocument shown;
        shown.setHtml(tip);
        EXPECT_EQ(shown.toPlainText(), text);
    }
    for (const QString text : {QStringLiteral("Cheap & Sons"), QStringLiteral("5 < 7"), QStringLiteral("Line one\n<b>line two</b>")}) {
        EXPECT_FALSE(Qt::mightBeRichText(text));
        EXPECT_EQ(literal_text::toolTip(text), text);
    }
}

// A window's title marks "[*]" as the place of its unsaved-changes star and drops it: a title
// made of what a user typed (a customer, a file, a voucher number) shows every character of it.
TEST(LiteralText, AWindowTitleShowsEveryCharacterTyped) {
    TestUiScope scope;
    for (const QString text : {QStringLiteral("Noor [*] Stores"), QStringLiteral("[*]"), QStringLiteral("backup [*][*].kelvaro"),
                               QStringLiteral("J-[*]9 & [*"), QStringLiteral("Cheap & Sons")}) {
        SCOPED_TRACE(text.toStdString());
        QWidget window;
        window.setWindowTitle(literal_text::windowTitle(text));
        window.winId();
        ASSERT_NE(window.windowHandle(), nullptr);
        EXPECT_EQ(window.windowHandle()->title().toStdString(), text.toStdString());
        window.setWindowModified(true);
        EXPECT_EQ(window.windowHandle()->title().toStdString(), text.toStdString()) << "a changed window adds no star inside a typed name";
    }
}

// A wrapped paragraph is laid out by the style in every style, those without a line height too:
// the plain label's wrapping measured an Arabic help text one way and drew it another, so its
// longest lines ran past the label's edge and were cut there. Laid out by the style, the lines
// drawn are the lines measured, and each ends inside the width.
TEST(StyledLabel, AWrappedParagraphIsDrawnAsItWasMeasuredInEveryStyle) {
    TestUiScope scope;
    scope.setLayoutDirection(Qt::RightToLeft);
    const QString help = QStringLiteral(
        "يغذي هذان الخياران تحليل النسب وتقرير ملخص النقد والبنك — ولا يُستنتجان أبداً من اسم المجموعة، لذا حدّدهما صراحة "
        "إذا كانت هذه المجموعة تضم أصولاً أو خصوماً متداولة أو حسابات نقد وبنوك.");
    const std::pair<const char*, StyledLabel::StylePicker> styles[] = {
        {"body", TextStyles::body()}, {"secondary", TextStyles::secondary()}, {"label medium", TextStyles::labelMedium()},
        {"label small", TextStyles::labelSmall()}, {"danger", TextStyles::danger()}};
    for (const auto& [name, picker] : styles) {
        StyledLabel label(help, picker, &scope);
        label.setWordWrap(true);
        EXPECT_TRUE(label.laysOutByStyle()) << name;
        for (const int width : {428, 300, 211}) {
            label.resize(width, label.heightForWidth(width));
            const Ink ink = inkOf(label);
            ASSERT_FALSE(ink.columns.empty()) << name;
            EXPECT_GE(runStarts(ink.rows).size(), 2u) << name << " " << width;
            EXPECT_LT(ink.rows.back(), label.height() - 1) << name << " " << width << ": the last line is whole";
        }
    }
}

// A typed Latin name on an Arabic screen reads as typed: the brackets, full stops and ampersands at
// its ends stay where the user put them instead of moving to the other end. A paragraph that holds
// Arabic keeps the screen's direction, even when it opens with a Latin shortcut. Each label is
// drawn at the right of an Arabic window and of an English one; its ink is compared.
TEST(StyledLabel, ALatinNameOnAnArabicScreenReadsAsTyped) {
    TestUiScope scope;
    const auto inkImage = [](QWidget& widget) {
        const QImage image = widget.grab().toImage().convertToFormat(QImage::Format_ARGB32);
        const QRgb background = image.pixel(0, 0);
        QRect box;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (image.pixel(x, y) != background) box |= QRect(x, y, 1, 1);
            }
        }
        return image.copy(box);
    };
    const auto drawn = [&](const QString& text, Qt::LayoutDirection direction, bool wrapped) {
        QWidget window;
        window.setLayoutDirection(direction);
        StyledLabel label(text, TextStyles::body(), &window);
        label.setTextFormat(Qt::PlainText);
        label.setWordWrap(wrapped);
        label.setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
        label.ensurePolished();
        label.resize(420, label.heightForWidth(420));
        return inkImage(label);
    };
    for (const bool wrapped : {false, true}) {
        SCOPED_TRACE(wrapped ? "wrapped" : "one line");
        for (const QString name : {QStringLiteral("<b>Acme</b> & Sons"), QStringLiteral("Acme Ltd."), QStringLiteral("(Riyadh) branch"),
                                   QStringLiteral("Noor Stores <local>")}) {
            SCOPED_TRACE(name.toStdString());
            EXPECT_TRUE(drawn(name, Qt::RightToLeft, wrapped) == drawn(name, Qt::LeftToRight, wrapped));
        }
        const QString arabic = QStringLiteral("Ctrl+K يفتح لوحة الأوامر.");
        EXPECT_FALSE(drawn(arabic, Qt::RightToLeft, wrapped) == drawn(arabic, Qt::LeftToRight, wrapped)) << "an Arabic sentence keeps its direction";
        // A line the program makes of isolated values reads from the right on an Arabic screen:
        // the size first, then the day.
        const QString values = QStringLiteral("\u2066" "3 B\u2069 · \u2066" "2026-12-16\u2069");
        EXPECT_FALSE(drawn(values, Qt::RightToLeft, wrapped) == drawn(values, Qt::LeftToRight, wrapped)) << "a line of isolated values";
    }
}

// A button's words read in its window's direction, as a dressed screen draws them: on an Arabic
// screen a label that mixes in a Latin word or ends with an ellipsis reads right to left, and one
// in Latin letters alone reads as typed. Each button is compared with its own words held in a
// paragraph of one direction (an embedding of that direction around them), drawn the same size.
TEST(TextDirectionStyle, AButtonsWordsReadInTheDirectionOfItsWindow) {
    TestUiScope scope;
    const QChar rightToLeft(0x202B), leftToRight(0x202A), pop(0x202C);
    const struct {
        const char* name;
        QLocale locale;
        QString text;
        QChar reads;
    } cases[] = {
        {"Arabic with a Latin word", QLocale(QLocale::Arabic), QStringLiteral("استيراد CSV أو Excel…"), rightToLeft},
        {"Arabic with an ellipsis", QLocale(QLocale::Arabic), QStringLiteral("إنشاء مستند…"), rightToLeft},
        {"Arabic opening with a Latin word", QLocale(QLocale::Arabic), QStringLiteral("CSV أو Excel"), rightToLeft},
        {"a Latin name on an Arabic screen", QLocale(QLocale::Arabic), QStringLiteral("(Acme) Ltd."), leftToRight},
        {"English with an Arabic word", QLocale(QLocale::English), QStringLiteral("Add حساب (new)"), leftToRight},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto window = TestUiScope::dressed(AppTheme::light(), c.locale, QSize(600, 120));
        const auto drawn = [&](const QString& text) {
            auto* button = new QPushButton(text, window.get());
            button->setProperty("variant", QStringLiteral("outlined"));
            button->setGeometry(10, 10, 320, 44);
            const QImage image = button->grab().toImage();
            delete button;
            return image;
        };
        const QImage shown = drawn(c.text);
        const QImage rtl = drawn(rightToLeft + c.text + pop);
        const QImage ltr = drawn(leftToRight + c.text + pop);
        // The two directions draw the words differently, or the comparison tells nothing.
        ASSERT_FALSE(rtl == ltr);
        EXPECT_TRUE(shown == (c.reads == rightToLeft ? rtl : ltr));
    }
}

TEST(StyledLabel, OnlyTheDefaultStartFollowsTheDirectionAndAGivenAlignmentHolds) {
    TestUiScope scope;
    QWidget window;
    window.setLayoutDirection(Qt::RightToLeft);
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignAbsolute;
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignAbsolute;
    const struct {
        const char* name;
        std::optional<Qt::Alignment> given;
        Qt::Alignment rightToLeft;
        Qt::Alignment turnedLeftToRight;
    } cases[] = {
        {"the default start", std::nullopt, right, left},
        {"leading, given", Qt::AlignLeading | Qt::AlignVCenter, right, left},
        // A figure at the right of its cell in an Arabic window, whose own run reads left to right.
        {"right, given", right | Qt::AlignVCenter, right, right},
        {"centred, given", Qt::AlignHCenter | Qt::AlignVCenter, Qt::AlignHCenter, Qt::AlignHCenter},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StyledLabel label(QStringLiteral("27.3%"), TextStyles::body(), &window);
        if (c.given) label.setAlignment(*c.given);
        label.ensurePolished();
        const auto horizontal = [&label] { return label.alignment() & (Qt::AlignHorizontal_Mask | Qt::AlignAbsolute); };
        EXPECT_EQ(horizontal(), c.rightToLeft);
        label.setLayoutDirection(Qt::LeftToRight);
        label.ensurePolished();
        EXPECT_EQ(horizontal(), c.turnedLeftToRight);
    }

    // The order a percentage cell is made in: its run turned left to right, then placed at the
    // right of its cell; polishing it later keeps it there.
    StyledLabel percent(QStringLiteral("-25.0%"), TextStyles::body(), &window);
    percent.setLayoutDirection(Qt::LeftToRight);
    percent.setAlignment(right | Qt::AlignVCenter);
    percent.ensurePolished();
    EXPECT_EQ(percent.alignment() & (Qt::AlignHorizontal_Mask | Qt::AlignAbsolute), right);
}

// An eliding label lays its line out in its window's direction: in an Arabic window a sentence
// with a Latin shortcut in it keeps its words in right-to-left order and its closing full stop at
// its left end, cut short at its end. Each label is compared with the same line drawn by the text
// engine, on the label's own ground, as a paragraph of one direction and of the other.
TEST(ElidedLabel, LaysItsLineOutInTheDirectionOfItsFirstLetter) {
    TestUiScope scope;
    const QString sentence = QStringLiteral("كل سطر يحتاج إلى حساب — اضغط Alt+C لإنشائه.");
    const struct {
        const char* name;
        Qt::LayoutDirection window;
        QString text;
        int width;
        // The line's own direction, from its first letter, whatever the window's.
        Qt::LayoutDirection line;
    } cases[] = {
        {"Arabic, whole", Qt::RightToLeft, sentence, 600, Qt::RightToLeft},
        {"Arabic, cut short", Qt::RightToLeft, sentence, 180, Qt::RightToLeft},
        {"English with an Arabic word", Qt::LeftToRight, QStringLiteral("Press Alt+C to add حساب."), 600, Qt::LeftToRight},
        {"a Latin name on an Arabic screen", Qt::RightToLeft, QStringLiteral("Acme Ltd."), 600, Qt::LeftToRight},
        {"Arabic on an English screen", Qt::LeftToRight, sentence, 600, Qt::RightToLeft},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        window.setLayoutDirection(c.window);
        ElidedLabel label(c.text, TextStyles::body(), &window);
        label.ensurePolished();
        label.resize(c.width, label.sizeHint().height());
        const QImage shown = label.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        // The pixels alone: a grabbed image also carries a colour space.
        const auto pixels = [](const QImage& image) {
            return QByteArray(reinterpret_cast<const char*>(image.constBits()), static_cast<qsizetype>(image.sizeInBytes()));
        };
        const auto drawnAs = [&](Qt::LayoutDirection direction) {
            QImage image(shown.size(), QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(shown.devicePixelRatio());
            image.fill(shown.pixel(0, 0));
            QPainter p(&image);
            p.setFont(label.font());
            p.setPen(label.palette().color(QPalette::WindowText));
            p.setLayoutDirection(direction);
            const Qt::Alignment start = QStyle::visualAlignment(c.window, Qt::AlignLeading);
            p.drawText(label.contentsRect(), int(start | Qt::AlignVCenter), label.shownText());
            return image;
        };
        const Qt::LayoutDirection other = c.line == Qt::RightToLeft ? Qt::LeftToRight : Qt::RightToLeft;
        // The two directions draw the line differently, or the comparison tells nothing.
        ASSERT_NE(pixels(drawnAs(c.line)), pixels(drawnAs(other)));
        EXPECT_TRUE(pixels(shown) == pixels(drawnAs(c.line))) << label.shownText().toStdString();
        // Cut short, the line keeps its beginning.
        if (c.width < 300) EXPECT_TRUE(label.shownText() != c.text && label.shownText().startsWith(c.text.left(10)));
    }
}

TEST(StyledLabel, AmountsInTheFigureStyleAlignDigitByDigit) {
    TestUiScope scope;
    const StyledLabel::StylePicker figure = [](const AppTheme& t) { return t.typography().figure; };
    // Equal widths for equal shapes: right-aligned in one column, every digit falls under another.
    StyledLabel ones(QStringLiteral("1,111.11"), figure, &scope);
    StyledLabel eights(QStringLiteral("8,888.88"), figure, &scope);
    EXPECT_EQ(ones.sizeHint().width(), eights.sizeHint().width());
    // Where the figure font's own digits differ in width (as many text faces' do), only the cells
    // keep these equal.

    // Drawn from the start, "1.0" and "8.0" end their last digit at the same column.
    const auto lastColumn = [&](const QString& text) {
        StyledLabel label(text, figure, &scope);
        label.resize(120, label.sizeHint().height());
        const Ink ink = inkOf(label);
        return ink.columns.empty() ? -1 : ink.columns.back();
    };
    EXPECT_EQ(lastColumn(QStringLiteral("1.0")), lastColumn(QStringLiteral("8.0")));
    EXPECT_EQ(lastColumn(QStringLiteral("-10.00")), lastColumn(QStringLiteral("-88.00")));
}

TEST(KeyboardRow, TakesFocusWhenAskedAndRunsOncePerActivation) {
    TestUiScope scope;
    int runs = 0;
    auto* row = new KeyboardRow(new QLabel("Acme"), [&] { ++runs; }, /*autofocus=*/true, &scope);
    auto* other = new KeyboardRow(new QLabel("Beta"), [] {}, false, &scope);
    other->move(0, 100);
    scope.show();
    scope.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&scope));
    EXPECT_TRUE(row->hasFocus());
    EXPECT_FALSE(other->hasFocus());

    QTest::keyClick(row, Qt::Key_Return);
    EXPECT_EQ(runs, 1);
    QTest::keyClick(row, Qt::Key_Space);
    EXPECT_EQ(runs, 2);
    QTest::mouseClick(row, Qt::LeftButton);
    EXPECT_EQ(runs, 3);
    QTest::keyClick(row, Qt::Key_A);
    EXPECT_EQ(runs, 3);
    EXPECT_EQ(row->cursor().shape(), Qt::PointingHandCursor);
}

TEST(ErrorState, ShowsTheSentenceInTheWindowsLanguageAndFollowsASwitch) {
    TestUiScope scope;
    const auto error = std::make_exception_ptr(std::runtime_error("attempt to write a readonly database"));
    ErrorState state(error, &scope);
    EXPECT_EQ(state.message(), friendlyErrorMessage(AppLanguage::english, error));
    scope.setLanguage(QLocale(QLocale::Arabic));
    EXPECT_EQ(state.message(), friendlyErrorMessage(AppLanguage::arabic, error));
}

TEST(ReportExportToolbar, OneExportAtATimeAndAFailureBecomesOneNotice) {
    TestUiScope scope;
    int calls = 0;
    ReportExportToolbar* toolbar = nullptr;
    ReportExportToolbar::Exports exports;
    exports.exportPdf = [&](const ReportTable& table) {
        ++calls;
        EXPECT_EQ(table.title, "Trial Balance");
        EXPECT_TRUE(toolbar->isBusy());
        EXPECT_FALSE(toolbar->pdfButton()->isVisibleTo(&scope));
        // A second press while the first runs (a dialog's own event loop) starts nothing.
        toolbar->pdfButton()->click();
    };
    exports.exportExcel = [](const ReportTable&) { throw std::runtime_error("disk full"); };
    toolbar = new ReportExportToolbar([] { return ReportTable{"Acme", "Trial Balance", "", {}, {}, {}, {}}; }, exports,
                                      &scope);
    scope.show();
    EXPECT_EQ(toolbar->printButton()->text(), "Print");

    toolbar->pdfButton()->click();
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(toolbar->isBusy());

    toolbar->excelButton()->click();
    EXPECT_EQ(scope.messenger()->currentText(), friendlyErrorMessage(AppLanguage::english, std::make_exception_ptr(std::runtime_error("disk full"))));
    EXPECT_FALSE(toolbar->isBusy());
    EXPECT_TRUE(toolbar->excelButton()->isVisibleTo(&scope));

    scope.setLanguage(QLocale(QLocale::Arabic));
    EXPECT_EQ(toolbar->printButton()->text(), "طباعة");
    EXPECT_EQ(toolbar->pdfButton()->text(), "PDF");
}

TEST(UncaughtErrorNotice, TheNewestNoticeReplacesTheOlderAndNothingShowsWithoutAWindow) {
    UncaughtErrorNotice notice;
    notice.report(std::make_exception_ptr(std::runtime_error("before the window")));

    TestUiScope scope;
    scope.show();
    notice.attach(&scope);
    notice.report(std::make_exception_ptr(std::runtime_error("first")));
    notice.report(std::make_exception_ptr(std::runtime_error("attempt to write a readonly database")));
    EXPECT_TRUE(scope.messenger()->isVisible());
    EXPECT_EQ(scope.messenger()->currentText(),
              friendlyErrorMessage(AppLanguage::english,
                                   std::make_exception_ptr(std::runtime_error("readonly database"))));
}

TEST(AppMessenger, ANoticeIsShownWholeOnOneLineOrWrappedWhenLongerThanTheWidest) {
    const std::vector<QString> shortNotices = {
        QStringLiteral("Wages file saved."),  QStringLiteral("Saved."),
        QStringLiteral("Voucher posted."),    QStringLiteral("Payroll run saved."),
        QStringLiteral("Copied to the clipboard."), QStringLiteral("Employee deactivated."),
        QStringLiteral("Backup restored."),   QStringLiteral("Report exported as PDF."),
        QStringLiteral("تم حفظ ملف الأجور."), QStringLiteral("تم ترحيل السند."),
    };
    for (const auto& theme : {AppTheme::light(), AppTheme::dark()}) {
        TestUiScope scope(theme);
        scope.show();
        AppMessenger& messenger = *scope.messenger();
        for (const int width : {640, 421, 333, 260}) {
            scope.resize(width, 480);
            for (const QString& text : shortNotices) {
                messenger.showMessage(text);
                EXPECT_EQ(messenger.shownText(), text) << width;
                EXPECT_LE(messenger.geometry().right(), scope.width()) << width;
            }
        }
        scope.resize(400, 480);
        const QString longNotice = QStringLiteral("The wages file could not be written because the folder is read-only; ") +
                                   QStringLiteral("choose another folder and save it again.");
        messenger.showMessage(longNotice);
        // Its end says what to do: it wraps rather than losing it.
        EXPECT_EQ(messenger.shownText(), longNotice);
        const QFontMetrics metrics(messenger.font());
        EXPECT_GE(messenger.height(), 2 * metrics.height());
        EXPECT_LE(messenger.width(), scope.width());
        EXPECT_EQ(messenger.currentText(), longNotice);
    }
}

// The text of a notice as the messenger draws it, beside the same text drawn in each direction
// of writing with the messenger's font and colours: only the ink inside the notice's border.
TEST(AppMessenger, AnArabicNoticeRunsRightToLeftWhateverTheWindowsDirection) {
    const QString notice = QStringLiteral("ملف دفاتر هذه السنة (company_0123abcd.sqlite) مفقود.");
    TestUiScope scope(AppTheme::light());
    scope.setLayoutDirection(Qt::LeftToRight);
    scope.resize(900, 400);
    scope.show();
    AppMessenger& messenger = *scope.messenger();
    messenger.showMessage(notice);
    ASSERT_EQ(messenger.shownText(), notice);
    const QImage drawn = messenger.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const AppTheme& theme = AppTheme::light();
    const auto drawnIn = [&](Qt::LayoutDirection direction) {
        QImage image(drawn.size(), QImage::Format_RGB32);
        image.setDevicePixelRatio(drawn.devicePixelRatio());
        image.fill(theme.panel());
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setFont(messenger.font());
        p.setPen(theme.scheme().onSurface);
        p.setLayoutDirection(direction);
        p.drawText(messenger.rect(), Qt::AlignVCenter | Qt::AlignHCenter | Qt::TextSingleLine, notice);
        return image;
    };
    // Inside the rounded border, where only text is drawn.
    const QRect inner = messenger.rect().adjusted(20, 3, -20, -3);
    const auto differing = [&inner](const QImage& a, const QImage& b) {
        int count = 0;
        for (int y = inner.top(); y <= inner.bottom(); ++y) {
            for (int x = inner.left(); x <= inner.right(); ++x) count += a.pixel(x, y) != b.pixel(x, y);
        }
        return count;
    };
    const QImage rightToLeft = drawnIn(Qt::RightToLeft);
    const QImage leftToRight = drawnIn(Qt::LeftToRight);
    ASSERT_GT(differing(rightToLeft, leftToRight), 0) << "the two directions must differ for the check to tell them apart";
    EXPECT_EQ(differing(drawn, rightToLeft), 0) << "pixels unlike the right-to-left drawing: " << differing(drawn, rightToLeft)
                                                << ", unlike the left-to-right one: " << differing(drawn, leftToRight);
}

// A notice stands near the bottom edge in the middle, and moves where it hides no button or field
// when something the user may press stands there; a button scrolled out of sight does not count.
TEST(AppMessenger, ANoticeNeverHidesAControl) {
    struct Case {
        const char* name;
        std::vector<QRect> controls;
        bool isRightToLeft;
        bool staysInTheMiddle;
    };
    const std::vector<Case> cases = {
        {"nothing below", {QRect(20, 20, 120, 36)}, false, true},
        {"a button in the middle", {QRect(270, 420, 100, 36)}, false, false},
        {"a row of buttons", {QRect(10, 420, 200, 36), QRect(220, 420, 200, 36), QRect(430, 420, 200, 36)}, false, false},
        {"a field and a button, right to left", {QRect(200, 430, 240, 30), QRect(520, 430, 100, 36)}, true, false},
        {"a bottom edge full of buttons", {QRect(0, 380, 640, 100)}, false, false},
    };
    for (const Case& c : cases) {
        TestUiScope scope;
        scope.setLayoutDirection(c.isRightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
        std::vector<QWidget*> controls;
        for (const QRect& place : c.controls) {
            QWidget* control = c.controls.size() == 2 && place.height() == 30 ? static_cast<QWidget*>(new QLineEdit(&scope))
                                                                               : new QPushButton(QStringLiteral("Back up"), &scope);
            control->setGeometry(place);
            controls.push_back(control);
        }
        scope.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&scope));
        AppMessenger& messenger = *scope.messenger();
        messenger.showMessage(QStringLiteral("Backed up as Acme_20250615_100000.sqlite"));
        const QRect notice = messenger.geometry();
        EXPECT_TRUE(scope.rect().contains(notice)) << c.name;
        for (const QWidget* control : controls) EXPECT_FALSE(notice.intersects(control->geometry())) << c.name;
        const bool isInTheMiddle = std::abs(notice.center().x() - scope.width() / 2) <= 1 && notice.bottom() > scope.height() / 2;
        EXPECT_EQ(isInTheMiddle, c.staysInTheMiddle) << c.name;
    }

    // A button hidden outside its scrolled area leaves the notice in the middle.
    TestUiScope scope;
    auto* clip = new QWidget(&scope);
    clip->setGeometry(0, 0, 640, 300);
    auto* outOfSight = new QPushButton(QStringLiteral("Restore"), clip);
    outOfSight->setGeometry(270, 420, 100, 36);
    scope.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&scope));
    scope.messenger()->showMessage(QStringLiteral("Saved."));
    EXPECT_GT(scope.messenger()->geometry().top(), scope.height() / 2);
    EXPECT_LE(std::abs(scope.messenger()->geometry().center().x() - scope.width() / 2), 1);
}

// What lies under the bottom middle may change while a notice shows: a row's buttons come back
// when its work ends, a card's buttons return after a refusal, rows move as a list is read again.
// A row's text counts as much as a button: the notice goes where it hides neither.
TEST(AppMessenger, ANoticeMovesOffWhatComesUnderIt) {
    struct Case {
        const char* name;
        std::function<QWidget*(QWidget*)> make;
        std::function<void(QWidget*)> change;
    };
    const QRect underTheMiddle(250, 425, 140, 36);
    const std::vector<Case> cases = {
        {"a button enabled again",
         [&](QWidget* parent) {
             auto* button = new QPushButton(QStringLiteral("Open"), parent);
             button->setGeometry(underTheMiddle);
             button->setEnabled(false);
             return button;
         },
         [](QWidget* button) { button->setEnabled(true); }},
        {"a button shown again",
         [&](QWidget* parent) {
             auto* button = new QPushButton(QStringLiteral("Accept"), parent);
             button->setGeometry(underTheMiddle);
             button->hide();
             return button;
         },
         [](QWidget* button) { button->show(); }},
        {"a row moved down",
         [&](QWidget* parent) {
             auto* row = new QLabel(QStringLiteral("2024-01-01 – 2024-12-31  ·  Closed"), parent);
             row->setGeometry(underTheMiddle.translated(0, -300));
             return row;
         },
         [&](QWidget* row) { row->setGeometry(underTheMiddle); }},
        {"a row that was there first",
         [&](QWidget* parent) {
             auto* row = new QLabel(QStringLiteral("2024-01-01 – 2024-12-31  ·  Closed"), parent);
             row->setGeometry(underTheMiddle);
             return row;
         },
         [](QWidget*) {}},
    };
    for (const Case& c : cases) {
        TestUiScope scope;
        QWidget* content = c.make(&scope);
        scope.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&scope));
        AppMessenger& messenger = *scope.messenger();
        messenger.showMessage(QStringLiteral("Backed up as Acme_20250615_100000.sqlite"));
        c.change(content);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !messenger.geometry().intersects(content->geometry()); }, 1000)) << c.name;
        EXPECT_TRUE(scope.rect().contains(messenger.geometry())) << c.name;
        EXPECT_EQ(messenger.currentText(), QStringLiteral("Backed up as Acme_20250615_100000.sqlite")) << c.name;
    }
}

// Where a one-line notice would hide a control at every edge, it narrows and wraps to fit a free
// corner beside them, its words shown whole.
TEST(AppMessenger, ANoticeNarrowsToFitBesideTheControls) {
    TestUiScope scope;
    const QRect controls[] = {QRect(0, 0, 640, 80), QRect(0, 380, 260, 100)};
    for (const QRect& place : controls) (new QPushButton(QStringLiteral("Accept"), &scope))->setGeometry(place);
    scope.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&scope));
    const QString refusal = QStringLiteral("Your role (Viewer) does not allow you to reconcile bank statements.");
    AppMessenger& messenger = *scope.messenger();
    messenger.showMessage(refusal);
    for (const QRect& place : controls) EXPECT_FALSE(messenger.geometry().intersects(place)) << messenger.geometry().x();
    EXPECT_TRUE(scope.rect().contains(messenger.geometry()));
    EXPECT_EQ(messenger.shownText(), refusal);
}

// A notice naming a long file (one word with no space to wrap at) keeps every line inside the room
// it is drawn in, whether it narrows beside the controls or the window itself is narrower than the
// name: it stays wide enough for the name, or shortens the name once, in its middle, keeping both
// its ends. Never is the name centred past both edges of the notice and cut at each.
TEST(AppMessenger, ALongFileNameIsNeverCutAtBothEnds) {
    const QString name = QStringLiteral("Al-Noor_Trading_Establishment_20250615_100000.sqlite");
    struct Case {
        const char* what;
        QString text;
        Qt::LayoutDirection direction;
        int width;
    };
    const std::vector<Case> cases = {
        {"Arabic, narrowed beside the controls", QStringLiteral("حُفظت نسخة احتياطية باسم ") + name, Qt::RightToLeft, 1000},
        {"English, narrowed beside the controls", QStringLiteral("Backed up as ") + name, Qt::LeftToRight, 1000},
        {"Arabic, a window narrower than the name", QStringLiteral("حُفظت نسخة احتياطية باسم ") + name, Qt::RightToLeft, 360},
        {"English, a window narrower than the name", QStringLiteral("Backed up as ") + name, Qt::LeftToRight, 360},
    };
    for (const Case& c : cases) {
        TestUiScope scope;
        scope.setLayoutDirection(c.direction);
        scope.resize(c.width, 480);
        // A bar of buttons along the top, and buttons over the bottom edge but for a corner at its
        // end, as a list of years leaves beside its last row's buttons.
        const bool rightToLeft = c.direction == Qt::RightToLeft;
        const int cornerWidth = c.width * 2 / 5;
        for (const QRect& place : {QRect(0, 0, c.width, 80), QRect(rightToLeft ? cornerWidth : 0, 380, c.width - cornerWidth, 100)}) {
            (new QPushButton(QStringLiteral("Accept"), &scope))->setGeometry(place);
        }
        scope.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&scope));
        AppMessenger& messenger = *scope.messenger();
        messenger.showMessage(c.text);
        const QString shown = messenger.shownText();
        const QRect area = messenger.textRect();
        const QRect needed = QFontMetrics(messenger.font()).boundingRect(QRect(0, 0, area.width(), 10000), Qt::TextWordWrap, shown);
        EXPECT_LE(needed.width(), area.width()) << c.what << ": \"" << shown.toStdString() << "\" overflows its notice";
        EXPECT_LE(needed.height(), area.height()) << c.what;
        EXPECT_TRUE(scope.rect().contains(messenger.geometry())) << c.what;
        EXPECT_TRUE(shown.contains(name.left(8)) && shown.contains(name.right(8))) << c.what << ": " << shown.toStdString();
        EXPECT_LE(shown.count(QChar(0x2026)), 1) << c.what << ": " << shown.toStdString();
        EXPECT_EQ(messenger.currentText(), c.text) << c.what;
    }
}

// However long the question, its every line and the buttons under it fit inside the dialog.
TEST(ConfirmDialog, AWrappedQuestionIsShownWholeAboveTheButtons) {
    const QString longQuestion = QStringLiteral(
        "Reverse J-9?\n\nThis posts a new voucher, REV-J-9, dated today, with every line of this one negated. This voucher "
        "stays in the books unchanged: the two together net to zero.");
    for (const QString& question : {QStringLiteral("Delete the draft?"), longQuestion, longQuestion + longQuestion}) {
        auto window = TestUiScope::dressed(AppTheme::light(), QLocale(QLocale::English), QSize(900, 700));
        window->show();
        ConfirmDialog* dialog = ConfirmDialog::ask(window.get(), question, QStringLiteral("Cancel"), QStringLiteral("Reverse"), {});
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
        auto* message = dialog->findChild<QLabel*>();
        ASSERT_NE(message, nullptr);
        EXPECT_GE(message->height(), message->heightForWidth(message->width())) << question.toStdString();
        EXPECT_LE(dialog->confirmButton()->geometry().bottom(), dialog->rect().bottom()) << question.toStdString();
        EXPECT_LE(message->geometry().bottom(), dialog->confirmButton()->geometry().top()) << question.toStdString();
        dialog->close();
    }
}

// Enter answers a question with the button that has the focus. A question starts on its safe
// answer, Cancel, unless it is asked to start on its action, so that an Enter pressed a moment too
// soon deletes, reverses or restores nothing; Tab reaches the other answer. A notice whose Cancel
// is hidden starts on its one answer.
TEST(ConfirmDialog, EnterAnswersWithTheFocusedButtonWhichStartsOnTheSafeOne) {
    using StartAt = ConfirmDialog::StartAt;
    struct Case {
        const char* what;
        std::optional<StartAt> startAt;  // none: as a question is asked by default
        bool cancelHidden;
        int tabs;  // pressed before Enter
        bool startsOnCancel;
        bool confirmed;
    };
    const std::vector<Case> cases = {
        {"a question, Enter at once", std::nullopt, false, 0, true, false},
        {"a question, Tab then Enter", std::nullopt, false, 1, true, true},
        {"an ordinary confirmation, Enter at once", StartAt::action, false, 0, false, true},
        {"an ordinary confirmation, Tab then Enter", StartAt::action, false, 1, false, false},
        {"a notice with one answer", StartAt::action, true, 0, false, true},
    };
    for (const Case& c : cases) {
        auto window = TestUiScope::dressed(AppTheme::light(), QLocale(QLocale::English), QSize(900, 700));
        window->show();
        bool confirmed = false;
        const auto onConfirm = [&confirmed] { confirmed = true; };
        const QString question = QStringLiteral("Delete the draft?");
        ConfirmDialog* dialog = c.startAt ? ConfirmDialog::ask(window.get(), question, "Cancel", "Delete", onConfirm, *c.startAt)
                                          : ConfirmDialog::ask(window.get(), question, "Cancel", "Delete", onConfirm);
        if (c.cancelHidden) dialog->cancelButton()->hide();
        QApplication::setActiveWindow(dialog);
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog)) << c.what;
        QPushButton* first = c.startsOnCancel ? dialog->cancelButton() : dialog->confirmButton();
        EXPECT_TRUE(first->hasFocus()) << c.what;
        for (int i = 0; i < c.tabs; ++i) QTest::sendKeyEvent(QTest::Click, dialog->windowHandle(), Qt::Key_Tab, QString(), Qt::NoModifier);
        QPointer<ConfirmDialog> open(dialog);
        QTest::sendKeyEvent(QTest::Click, dialog->windowHandle(), Qt::Key_Return, QStringLiteral("\r"), Qt::NoModifier);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !open || !open->isVisible(); }, 2000)) << c.what << ": Enter answers";
        EXPECT_EQ(confirmed, c.confirmed) << c.what;
    }
}

// Over an Arabic window the question reads right to left, with Cancel and the action mirrored.
TEST(ConfirmDialog, FollowsTheReadingDirectionOfItsWindow) {
    for (const auto& [language, direction] : {std::pair{QLocale::English, Qt::LeftToRight}, std::pair{QLocale::Arabic, Qt::RightToLeft}}) {
        auto window = TestUiScope::dressed(AppTheme::light(), QLocale(language), QSize(900, 700));
        window->show();
        ConfirmDialog* dialog = ConfirmDialog::ask(window.get(), QStringLiteral("؟"), QStringLiteral("إلغاء"), QStringLiteral("حذف"), {});
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
        EXPECT_EQ(dialog->layoutDirection(), direction);
        const bool actionIsRightmost = dialog->confirmButton()->x() > dialog->cancelButton()->x();
        EXPECT_EQ(actionIsRightmost, direction == Qt::LeftToRight);
        dialog->close();
    }
}

// A day field squeezed between wide neighbours still shows the whole day, year first, in both
// languages and themes, and keeps the range it was given.
TEST(DateField, ShowsTheWholeDayHoweverLittleRoomItsRowLeaves) {
    for (const bool arabic : {false, true}) {
        for (const bool dark : {false, true}) {
            const AppTheme theme = dark ? AppTheme::dark() : AppTheme::light();
            TestUiScope window(theme, QLocale(arabic ? QLocale::Arabic : QLocale::English));
            window.setStyleSheet(theme.styleSheet());
            window.setFont(theme.typography().body.font());
            window.setLayoutDirection(arabic ? Qt::RightToLeft : Qt::LeftToRight);
            auto* row = new QHBoxLayout(&window);
            auto* field = new DateField(QDate(2025, 6, 15), QStringLiteral("countDate"), &window, QDate(2025, 12, 31));
            row->addWidget(new QLineEdit(&window), 3);
            row->addWidget(field, 1);
            row->addWidget(new QLineEdit(&window), 3);
            window.resize(360, 60);
            window.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
            EXPECT_EQ(field->text(), "2025-06-15");
            EXPECT_EQ(field->maximumDate(), QDate(2025, 12, 31));
            EXPECT_EQ(field->minimumDate(), QDate(2000, 1, 1));
            // The text, the field's frame and padding, and the drop-down arrow all fit.
            const int needed = field->fontMetrics().horizontalAdvance(field->text()) + 2 * (2 + 9) + 22;
            EXPECT_GE(field->width(), needed) << (arabic ? "Arabic" : "English") << (dark ? ", dark" : ", light");
        }
    }
}

// A day field in a column of drop-downs is drawn as they are: its chevron the same mark at the same
// place, and its day starting where their text starts, in either direction and theme.
TEST(DateField, IsDrawnAsTheDropDownsBesideIt) {
    for (const bool arabic : {false, true}) {
        for (const bool dark : {false, true}) {
            SCOPED_TRACE(std::string(arabic ? "Arabic" : "English") + (dark ? ", dark" : ", light"));
            const AppTheme theme = dark ? AppTheme::dark() : AppTheme::light();
            TestUiScope window(theme, QLocale(arabic ? QLocale::Arabic : QLocale::English));
            window.setPalette(theme.palette());
            window.setStyleSheet(theme.styleSheet());
            window.setFont(theme.typography().body.font());
            window.setLayoutDirection(arabic ? Qt::RightToLeft : Qt::LeftToRight);
            auto* column = new QVBoxLayout(&window);
            auto* choice = new ChoiceBox(&window);
            choice->addItem(QStringLiteral("2025-04-01"));
            auto* day = new DateField(QDate(2025, 4, 1), QStringLiteral("fiscalYearStart"), &window);
            for (QWidget* field : std::initializer_list<QWidget*>{choice, day}) {
                // Without the keyboard neither draws a cursor or a focus frame.
                field->setFocusPolicy(Qt::NoFocus);
                column->addWidget(field);
            }
            window.resize(320, 120);
            window.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
            ASSERT_EQ(day->size(), choice->size());
            const FieldMarks expected = fieldMarks(*choice);
            const FieldMarks drawn = fieldMarks(*day);
            ASSERT_FALSE(expected.chevron.isEmpty());
            EXPECT_EQ(drawn.chevron, expected.chevron);
            EXPECT_NEAR(drawn.chevronInk, expected.chevronInk, expected.chevronInk * 0.1);
            ASSERT_GE(expected.textStart, 0);
            EXPECT_EQ(drawn.textStart, expected.textStart);
        }
    }
}

// A drop-down's list opened from the keyboard, as the screen shows it: a raised panel of the
// theme with no bars of another colour above or below its rows, ten whole rows at most before it
// scrolls and never a row cut in half, wherever the chosen entry stands, in both languages and themes.
TEST(ChoiceBox, TheOpenListIsAPanelOfTheThemeShowingUpToTenWholeRows) {
    struct Case {
        int entries;
        int chosen;
        int rowsShown;
    };
    const std::vector<Case> cases = {{15, 7, 10}, {15, 14, 10}, {4, 2, 4}};
    for (const bool arabic : {false, true}) {
        for (const bool dark : {false, true}) {
            const AppTheme theme = dark ? AppTheme::dark() : AppTheme::light();
            for (const Case& c : cases) {
                const std::string at = where(arabic, dark) + ", " + std::to_string(c.entries) + " entries";
                auto window = TestUiScope::dressed(theme, QLocale(arabic ? QLocale::Arabic : QLocale::English), QSize(520, 420));
                auto* column = static_cast<QVBoxLayout*>(window->layout());
                column->setContentsMargins(24, 24, 24, 24);
                column->addStretch(1);
                auto* box = new ChoiceBox(window.get());
                for (int i = 1; i <= c.entries; ++i) {
                    box->addItem(arabic ? QStringLiteral("مجموعة الحسابات %1").arg(i) : QStringLiteral("Ledger group %1").arg(i));
                }
                box->setCurrentIndex(c.chosen);
                column->addWidget(box);
                column->addStretch(1);
                window->show();
                window->activateWindow();
                ASSERT_TRUE(QTest::qWaitForWindowActive(window.get())) << at;
                box->setFocus();
                QTest::keyClick(box, Qt::Key_Down, Qt::AltModifier);
                QAbstractItemView* view = box->view();
                QWidget* popup = view->window();
                ASSERT_TRUE(QTest::qWaitFor([&] { return popup->isVisible(); }, 2000)) << at << ": Alt+Down opens the list";
                ASSERT_TRUE(QTest::qWaitForWindowExposed(popup)) << at;
                QTest::qWait(30);

                int whole = 0;
                QStringList cut;
                const QRect shown = view->viewport()->rect();
                for (int row = 0; row < c.entries; ++row) {
                    const QRect rect = view->visualRect(view->model()->index(row, 0));
                    if (!rect.intersects(shown)) continue;
                    if (shown.contains(rect)) ++whole;
                    else cut << box->itemText(row);
                }
                EXPECT_EQ(whole, c.rowsShown) << at;
                EXPECT_TRUE(cut.isEmpty()) << at << ": " << cut.join(", ").toStdString() << " cut";

                // Above the first row and below the last, the list's own ground: the raised panel,
                // inside an edge of the theme's border colour.
                const QImage seen = popup->grab().toImage();
                const QRect rows = QRect(view->viewport()->mapTo(popup, QPoint(0, 0)), view->viewport()->size());
                const QColor edge = over(theme.panel(), theme.scheme().outline);
                EXPECT_TRUE(sameColour(seen.pixel(popup->width() / 2, 0), edge))
                    << at << ": top edge " << QColor(seen.pixel(popup->width() / 2, 0)).name().toStdString();
                EXPECT_TRUE(sameColour(seen.pixel(popup->width() / 2, popup->height() - 1), edge)) << at << ": bottom edge";
                QStringList foreign;
                for (int y = 1; y < popup->height() - 1; ++y) {
                    if (y >= rows.top() && y <= rows.bottom()) continue;
                    const QRgb pixel = seen.pixel(popup->width() / 2, y);
                    if (!sameColour(pixel, theme.panel())) foreign << QStringLiteral("y %1: %2").arg(y).arg(QColor(pixel).name());
                }
                EXPECT_TRUE(foreign.isEmpty()) << at << ": " << foreign.join(", ").toStdString();
                EXPECT_TRUE(QGuiApplication::primaryScreen()->availableGeometry().contains(popup->geometry())) << at;
                if (c.chosen == 7) {
                    keepPicture(seen, QStringLiteral("drop-down-list-%1-%2").arg(dark ? "dark" : "light", arabic ? "ar" : "en"));
                }
                QTest::keyClick(view, Qt::Key_Escape);
            }
        }
    }
}

// The columns of ink across the middle of `picture` that differ from `ground`, gathered in runs
// (a glyph or an icon) split wherever `gap` or more columns of ground stand between them.
std::vector<std::pair<int, int>> inkRuns(const QImage& picture, const QColor& ground, int gap) {
    std::vector<std::pair<int, int>> runs;
    for (int x = 2; x < picture.width() - 2; ++x) {
        bool ink = false;
        for (int y = picture.height() / 2 - 8; y <= picture.height() / 2 + 8 && !ink; ++y) {
            const QRgb seen = picture.pixel(x, y);
            ink = std::max({std::abs(qRed(seen) - ground.red()), std::abs(qGreen(seen) - ground.green()),
                            std::abs(qBlue(seen) - ground.blue())}) > 48;
        }
        if (!ink) continue;
        if (!runs.empty() && x - runs.back().second <= gap) runs.back().second = x;
        else runs.emplace_back(x, x);
    }
    return runs;
}

// Qt's own Save As dialog over a window of the program: its labels read on their ground and its
// list is drawn in the theme, and over an Arabic window it speaks Arabic from right to left: the
// program's own words on its labels and buttons, Arabic sizes, types and dates in whole columns,
// and the folder it looks in shown whole, or its end when the path is longer than the box.
TEST(FileDialog, FollowsTheThemeAndTheLanguageOfItsWindow) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QDir root(folder.path());
    const QString longName = QStringLiteral("a-folder-with-a-name-too-long-for-the-look-in-box");
    ASSERT_TRUE(root.mkpath(QStringLiteral("statements")) && root.mkpath(longName + QStringLiteral("/report-2025")) &&
                root.mkpath(longName + QStringLiteral("/report-2026")));
    QFile old(root.filePath(QStringLiteral("trial-balance-old.pdf")));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly) && old.write(QByteArray(2000, 'x')) == 2000);
    old.close();
    const QRegularExpression latin(QStringLiteral("[A-Za-z]"));

    for (const bool arabic : {false, true}) {
        for (const bool dark : {false, true}) {
            const std::string at = where(arabic, dark);
            const AppTheme theme = dark ? AppTheme::dark() : AppTheme::light();
            auto window = TestUiScope::dressed(theme, QLocale(arabic ? QLocale::Arabic : QLocale::English), QSize(900, 640));
            window->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get())) << at;
            bool looked = false;
            QTimer look;
            look.setInterval(20);
            QObject::connect(&look, &QTimer::timeout, [&] {
                auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                if (!dialog || !dialog->isVisible()) return;
                look.stop();
                looked = true;
                auto* list = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
                ASSERT_NE(list, nullptr) << at;
                QAbstractItemModel* files = list->model();
                ASSERT_TRUE(QTest::qWaitFor([&] { return files->rowCount(list->rootIndex()) == 3; }, 2000)) << at;
                QTest::qWait(50);
                const QImage seen = dialog->grab().toImage();
                keepPicture(seen, QStringLiteral("save-as-dialog-%1-%2").arg(dark ? "dark" : "light", arabic ? "ar" : "en"));
                for (const char* name : {"lookInLabel", "fileNameLabel", "fileTypeLabel"}) {
                    auto* label = dialog->findChild<QLabel*>(QString::fromLatin1(name));
                    ASSERT_NE(label, nullptr) << at << ", " << name;
                    // The ground is the colour most of the label's box shows; the ink the one
                    // farthest from it.
                    const QRect box(label->mapTo(dialog, QPoint(0, 0)), label->size());
                    QHash<QRgb, int> counts;
                    for (int y = box.top(); y <= box.bottom(); ++y) {
                        for (int x = box.left(); x <= box.right(); ++x) ++counts[seen.pixel(x, y)];
                    }
                    QRgb ground = 0;
                    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
                        if (it.value() > counts.value(ground)) ground = it.key();
                    }
                    double contrast = 1;
                    for (auto it = counts.cbegin(); it != counts.cend(); ++it) contrast = std::max(contrast, contrastRatio(it.key(), ground));
                    EXPECT_GE(contrast, 4.5) << at << ": " << label->text().toStdString() << " on "
                                             << QColor(ground).name().toStdString();
                }
                EXPECT_EQ(dialog->layoutDirection(), arabic ? Qt::RightToLeft : Qt::LeftToRight) << at;
                // The list of files: the theme's surface where no file stands, at its bottom corner.
                for (const char* name : {"listView", "treeView"}) {
                    auto* view = dialog->findChild<QAbstractItemView*>(QString::fromLatin1(name));
                    if (!view || !view->isVisible()) continue;
                    const QPoint corner = view->viewport()->mapTo(dialog, QPoint(view->viewport()->width() - 4, view->viewport()->height() - 4));
                    EXPECT_TRUE(sameColour(seen.pixel(corner), theme.scheme().surface))
                        << at << ": the list's ground is " << QColor(seen.pixel(corner)).name().toStdString();
                }

                // The program's own words stand on the dialog, even after Qt's catalogue has
                // been loaded and the language change it brings has been handled.
                auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
                ASSERT_NE(buttons, nullptr) << at;
                const auto labelText = [dialog](const char* name) {
                    auto* label = dialog->findChild<QLabel*>(QString::fromLatin1(name));
                    return label ? label->text() : QString();
                };
                const auto buttonText = [buttons](QDialogButtonBox::StandardButton which) {
                    return buttons->button(which) ? buttons->button(which)->text() : QString();
                };
                const struct {
                    const char* what;
                    QString shown;
                    QString english;
                    QString arabic;
                } words[] = {
                    {"title", dialog->windowTitle(), QStringLiteral("Save As"), QStringLiteral("حفظ باسم")},
                    {"look in", labelText("lookInLabel"), QStringLiteral("Look in:"), QStringLiteral("البحث في:")},
                    {"file name", labelText("fileNameLabel"), QStringLiteral("File &name:"), QStringLiteral("ا&سم الملف:")},
                    {"file type", labelText("fileTypeLabel"), QStringLiteral("Files of type:"), QStringLiteral("نوع الملفات:")},
                    {"save", buttonText(QDialogButtonBox::Save), QStringLiteral("&Save"), QStringLiteral("&حفظ")},
                    {"cancel", buttonText(QDialogButtonBox::Cancel), QStringLiteral("Cancel"), QStringLiteral("إلغاء")},
                };
                for (const auto& word : words) {
                    EXPECT_EQ(word.shown.toStdString(), (arabic ? word.arabic : word.english).toStdString()) << at << ": " << word.what;
                }

                // The column heads' words are drawn whole, not cut at their foot: the first head's
                // ink is as tall as its word drawn alone in the head's font.
                {
                    QHeaderView* heads = list->header();
                    const QString word = files->headerData(0, Qt::Horizontal).toString();
                    const auto inkHeight = [](const QImage& picture, const QRect& area) {
                        const QRgb ground = picture.pixel(area.topLeft());
                        int top = -1, bottom = -1;
                        for (int y = area.top(); y <= area.bottom(); ++y) {
                            for (int x = area.left(); x <= area.right(); ++x) {
                                const QRgb px = picture.pixel(x, y);
                                if (std::abs(qRed(px) - qRed(ground)) + std::abs(qGreen(px) - qGreen(ground)) + std::abs(qBlue(px) - qBlue(ground)) < 120) continue;
                                if (top < 0) top = y;
                                bottom = y;
                                break;
                            }
                        }
                        return top < 0 ? 0 : bottom - top + 1;
                    };
                    QImage alone(heads->fontMetrics().horizontalAdvance(word) + 8, heads->fontMetrics().height() + 8, QImage::Format_RGB32);
                    alone.fill(Qt::white);
                    {
                        QPainter painter(&alone);
                        painter.setFont(heads->font());
                        painter.setPen(Qt::black);
                        painter.drawText(alone.rect(), Qt::AlignCenter, word);
                    }
                    const QImage drawn = heads->grab().toImage();
                    // The head's words, short of its border line at the foot and the sort mark at its end.
                    const int from = heads->sectionViewportPosition(0);
                    const QRect firstHead(arabic ? from + 24 : from + 2, 1, heads->sectionSize(0) - 26, heads->height() - 4);
                    EXPECT_GE(inkHeight(drawn, firstHead), inkHeight(alone, alone.rect())) << at << ": the column heads' words are cut";
                }

                // The details of the list: in Arabic no English word, a date in the Arabic short
                // form, and every column wide enough to show its longest text whole.
                if (arabic) {
                    const auto row = [&](const QString& name) {
                        for (int r = 0; r < files->rowCount(list->rootIndex()); ++r) {
                            const QModelIndex index = files->index(r, 0, list->rootIndex());
                            if (index.data().toString() == name) return r;
                        }
                        return -1;
                    };
                    const int folderRow = row(QStringLiteral("statements"));
                    const int fileRow = row(QStringLiteral("trial-balance-old.pdf"));
                    ASSERT_GE(folderRow, 0) << at;
                    ASSERT_GE(fileRow, 0) << at;
                    const auto cell = [&](int r, int column) { return files->index(r, column, list->rootIndex()).data().toString(); };
                    QStringList english;
                    for (int column = 0; column < files->columnCount(list->rootIndex()); ++column) {
                        english << files->headerData(column, Qt::Horizontal).toString();
                    }
                    english << cell(folderRow, 1) << cell(folderRow, 2) << cell(folderRow, 3) << cell(fileRow, 1)
                            << cell(fileRow, 2).remove(QStringLiteral("PDF")) << cell(fileRow, 3);
                    english = english.filter(latin);
                    EXPECT_TRUE(english.isEmpty()) << at << ": " << english.join(QStringLiteral(" | ")).toStdString();
                    const QDateTime modified = QFileInfo(root.filePath(QStringLiteral("statements"))).lastModified();
                    EXPECT_EQ(cell(folderRow, 3).toStdString(),
                              QLocale(QLocale::Arabic, QLocale::SaudiArabia).toString(modified, QLocale::ShortFormat).toStdString())
                        << at;
                    for (int column = 1; column < files->columnCount(list->rootIndex()); ++column) {
                        int widest = list->header()->sectionSizeHint(column);
                        for (int r = 0; r < files->rowCount(list->rootIndex()); ++r) {
                            widest = std::max(widest, list->sizeHintForIndex(files->index(r, column, list->rootIndex())).width());
                        }
                        EXPECT_GE(list->header()->sectionSize(column), widest)
                            << at << ": column " << column << " " << files->headerData(column, Qt::Horizontal).toString().toStdString();
                    }
                    EXPECT_LE(list->header()->length(), list->viewport()->width()) << at << ": every column stands in the list";
                }

                // The box naming the folder looked in: its icon at the line's start and the path
                // beside it, whole when it fits, and else its end, the folder the user is in.
                auto* lookIn = dialog->findChild<QComboBox*>(QStringLiteral("lookInCombo"));
                ASSERT_NE(lookIn, nullptr) << at;
                const QColor ground = theme.scheme().surface;
                struct Shown {
                    std::pair<int, int> icon;
                    int textFrom = 0;
                    int textTo = 0;
                    QImage picture;
                };
                const auto shownPath = [&](const QString& path) {
                    dialog->setDirectory(path);
                    Shown shown;
                    shown.picture = lookIn->grab().toImage();
                    auto runs = inkRuns(shown.picture, ground, 4);
                    if (runs.size() < 2) return shown;
                    shown.icon = arabic ? runs.back() : runs.front();
                    runs.erase(arabic ? runs.end() - 1 : runs.begin());
                    shown.textFrom = runs.front().first;
                    shown.textTo = runs.back().second;
                    return shown;
                };
                const auto besideIcon = [&](const Shown& shown) {
                    return arabic ? shown.icon.first - shown.textTo : shown.textFrom - shown.icon.second;
                };
                const Shown whole = shownPath(folder.path());
                keepPicture(whole.picture, QStringLiteral("look-in-%1-%2").arg(dark ? "dark" : "light", arabic ? "ar" : "en"));
                const QFontMetricsF metrics(lookIn->font());
                EXPECT_NEAR(whole.textTo - whole.textFrom + 1, metrics.tightBoundingRect(QDir::toNativeSeparators(folder.path())).width(), 3)
                    << at << ": the path " << folder.path().toStdString() << " shows whole";
                EXPECT_LE(besideIcon(whole), 12) << at;
                const Shown long2025 = shownPath(root.filePath(longName + QStringLiteral("/report-2025")));
                const Shown long2026 = shownPath(root.filePath(longName + QStringLiteral("/report-2026")));
                keepPicture(long2026.picture, QStringLiteral("look-in-long-%1-%2").arg(dark ? "dark" : "light", arabic ? "ar" : "en"));
                EXPECT_NE(long2025.picture, long2026.picture) << at << ": the end of a long path shows";
                EXPECT_LE(besideIcon(long2026), 12) << at;
                EXPECT_LT(long2026.textTo - long2026.textFrom, metrics.tightBoundingRect(root.filePath(longName)).width())
                    << at << ": a long path is shortened";
                dialog->reject();
            });
            look.start();
            const QString chosen = askFileToSave(window.get(), root.filePath(QStringLiteral("trial-balance.pdf")), QStringLiteral("*.pdf"));
            EXPECT_TRUE(looked) << at;
            EXPECT_TRUE(chosen.isEmpty()) << at << ": Cancel saves nothing";
        }
    }
}

// A day field takes its screen's direction, the drop-down arrow at the line's end like the
// drop-downs beside it, whether the screen had its direction before the field was made or turned
// to it afterwards, while the day itself still reads year first from left to right at the line's
// start, takes the digits typed one by one, and drops its calendar down from the arrow.
TEST(DateField, FollowsTheScreensDirectionWhileTheDayReadsLeftToRight) {
    struct Case {
        Qt::LayoutDirection atCreation;
        Qt::LayoutDirection afterwards;
    };
    for (const Case c : {Case{Qt::LeftToRight, Qt::LeftToRight}, Case{Qt::RightToLeft, Qt::RightToLeft}, Case{Qt::LeftToRight, Qt::RightToLeft},
                         Case{Qt::RightToLeft, Qt::LeftToRight}}) {
        const AppTheme theme = AppTheme::light();
        TestUiScope window(theme, QLocale(c.afterwards == Qt::RightToLeft ? QLocale::Arabic : QLocale::English));
        window.setStyleSheet(theme.styleSheet());
        window.setFont(theme.typography().body.font());
        window.setLayoutDirection(c.atCreation);
        auto* row = new QHBoxLayout(&window);
        auto* field = new DateField(QDate(2025, 6, 15), QStringLiteral("acquisitionDate"), &window);
        row->addWidget(field);
        window.setLayoutDirection(c.afterwards);
        window.resize(240, 60);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        const QString where = QStringLiteral("made %1, then %2")
                                  .arg(c.atCreation == Qt::RightToLeft ? "right to left" : "left to right",
                                       c.afterwards == Qt::RightToLeft ? "right to left" : "left to right");
        EXPECT_EQ(field->layoutDirection(), c.afterwards) << where.toStdString();

        // The arrow takes the wider margin beside the text: at the right in English, at the left in Arabic.
        QLineEdit* text = field->findChild<QLineEdit*>();
        ASSERT_NE(text, nullptr);
        const int leftMargin = text->geometry().left();
        const int rightMargin = field->width() - text->geometry().right() - 1;
        EXPECT_EQ(leftMargin > rightMargin, c.afterwards == Qt::RightToLeft) << where.toStdString() << ": " << leftMargin << " px left, " << rightMargin << " px right";

        // The day is typed year first, digit by digit, and shown in that order from left to right.
        field->setFocus();
        field->setSelectedSection(QDateTimeEdit::YearSection);
        for (const QChar digit : QStringLiteral("20250401")) QTest::keyClick(field, digit.toLatin1());
        EXPECT_EQ(field->date(), QDate(2025, 4, 1)) << where.toStdString();
        EXPECT_EQ(text->text(), "2025-04-01") << where.toStdString();
        QTextLayout shown(text->text(), text->font());
        QTextOption option;
        option.setTextDirection(text->layoutDirection());
        shown.setTextOption(option);
        shown.beginLayout();
        const QTextLine line = shown.createLine();
        shown.endLayout();
        EXPECT_LT(line.cursorToX(0), line.cursorToX(5)) << where.toStdString();
        EXPECT_LT(line.cursorToX(5), line.cursorToX(10)) << where.toStdString();
        // It stands at the start of the line: its ink lies in the right half in Arabic, the left in English.
        const QImage drawn = text->grab().toImage();
        const QRgb ground = drawn.pixel(drawn.width() / 2, 1);
        int inkSum = 0, inkCount = 0;
        for (int x = 0; x < drawn.width(); ++x) {
            for (int y = 0; y < drawn.height(); ++y) {
                if (std::abs(qGray(drawn.pixel(x, y)) - qGray(ground)) > 60) inkSum += x, ++inkCount;
            }
        }
        ASSERT_GT(inkCount, 0) << where.toStdString();
        EXPECT_EQ(inkSum / inkCount > drawn.width() / 2, c.afterwards == Qt::RightToLeft) << where.toStdString();

        // The calendar drops down from a click on the arrow, on the side where it is drawn, and goes
        // with Escape, leaving the day as it was.
        const int arrowX = c.afterwards == Qt::RightToLeft ? leftMargin / 2 : field->width() - rightMargin / 2;
        QTest::mouseClick(field, Qt::LeftButton, Qt::NoModifier, QPoint(arrowX, field->height() / 2));
        ASSERT_TRUE(QTest::qWaitFor([&] { return field->calendarWidget()->isVisible(); })) << where.toStdString();
        EXPECT_EQ(field->calendarWidget()->selectedDate(), QDate(2025, 4, 1));
        QTest::keyClick(field->calendarWidget(), Qt::Key_Escape);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !field->calendarWidget()->isVisible(); })) << where.toStdString();
        EXPECT_EQ(field->date(), QDate(2025, 4, 1)) << where.toStdString();
    }
}

// A field's text stands at the start of the line of its window, beside its label, whatever its
// script: digits, a hidden passphrase's dots and a Latin name sit at the right edge of a field in
// an Arabic window as Arabic words do. A field given its own side (an amount at the right) keeps it.
// A long hint under a field wraps within the column the field is given: it never widens the
// column past its panel, which would cut the panel's other fields off at its edge.
TEST(FormField, ALongHintWrapsInsteadOfWideningTheField) {
    for (const bool arabic : {false, true}) {
        const AppTheme theme = AppTheme::light();
        TestUiScope window(theme);
        window.setStyleSheet(theme.styleSheet());
        window.setLayoutDirection(arabic ? Qt::RightToLeft : Qt::LeftToRight);
        auto* column = new QVBoxLayout(&window);
        auto* field = new FormField(new QLineEdit, &window);
        field->setLabel(arabic ? QStringLiteral(u"العمالة والتكاليف غير المباشرة") : QStringLiteral("Labour & overhead"));
        field->setHint(arabic ? QStringLiteral(u"تضاف إلى تكلفة ما يُصنع. تظهر في قائمة الدخل كتكاليف إنتاج محمّلة على المخزون.")
                              : QStringLiteral("Added to the cost of what is made. The P&L shows it as production costs absorbed into stock."));
        column->addWidget(field);
        window.resize(260, 200);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        EXPECT_LE(field->minimumSizeHint().width(), 260) << (arabic ? "Arabic" : "English");
        EXPECT_LE(field->width(), 260) << (arabic ? "Arabic" : "English");
    }
}

TEST(FormField, TheTextStandsAtTheWindowsStartWhateverItsScript) {
    const struct {
        const char* name;
        QString text;
        bool hidden;
        Qt::LayoutDirection atCreation;
        Qt::LayoutDirection afterwards;
        std::optional<Qt::Alignment> given;
        bool atRight;
    } cases[] = {
        {"digits, Arabic", QStringLiteral("1"), false, Qt::RightToLeft, Qt::RightToLeft, std::nullopt, true},
        {"hidden passphrase, Arabic", QStringLiteral("secret"), true, Qt::RightToLeft, Qt::RightToLeft, std::nullopt, true},
        {"Latin name, Arabic", QStringLiteral("Acme Trading LLC"), false, Qt::RightToLeft, Qt::RightToLeft, std::nullopt, true},
        {"Arabic name, Arabic", QStringLiteral(u"شركة أكمي"), false, Qt::RightToLeft, Qt::RightToLeft, std::nullopt, true},
        {"Latin name, turned Arabic", QStringLiteral("Riyadh"), false, Qt::LeftToRight, Qt::RightToLeft, std::nullopt, true},
        {"Latin name, English", QStringLiteral("Riyadh"), false, Qt::LeftToRight, Qt::LeftToRight, std::nullopt, false},
        {"Latin name, turned English", QStringLiteral("Riyadh"), false, Qt::RightToLeft, Qt::LeftToRight, std::nullopt, false},
        {"amount at the right, English", QStringLiteral("12.50"), false, Qt::LeftToRight, Qt::LeftToRight,
         Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const AppTheme theme = AppTheme::light();
        TestUiScope window(theme);
        window.setStyleSheet(theme.styleSheet());
        window.setLayoutDirection(c.atCreation);
        auto* column = new QVBoxLayout(&window);
        auto* edit = new QLineEdit(c.text);
        if (c.hidden) edit->setEchoMode(QLineEdit::Password);
        if (c.given) edit->setAlignment(*c.given);
        auto* field = new FormField(edit, &window);
        field->setLabel(QStringLiteral("Name"));
        column->addWidget(field);
        column->addStretch();
        window.setLayoutDirection(c.afterwards);
        window.resize(320, 120);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        edit->setCursorPosition(0);

        const QImage drawn = edit->grab().toImage();
        const QRgb ground = drawn.pixel(drawn.width() / 2, 3);
        int inkSum = 0, inkCount = 0;
        for (int x = 4; x < drawn.width() - 4; ++x) {
            for (int y = 4; y < drawn.height() - 4; ++y) {
                if (std::abs(qGray(drawn.pixel(x, y)) - qGray(ground)) > 60) inkSum += x, ++inkCount;
            }
        }
        ASSERT_GT(inkCount, 0);
        EXPECT_EQ(inkSum / inkCount > drawn.width() / 2, c.atRight) << "ink centred at x " << inkSum / inkCount << " of " << drawn.width();
    }
}

// A day typed digit by digit is kept only where its month has it: the toolkit alone would read
// "2023-02-29" as the 28th and keep a day nobody typed. Leaving the field puts back the day it held.
TEST(DateField, RefusesADigitThatMakesADayItsMonthDoesNotHave) {
    struct Case {
        QDate start;
        const char* dayTyped;
        QDate kept;
    };
    const Case cases[] = {
        {QDate(2023, 2, 1), "29", QDate(2023, 2, 1)},  {QDate(2024, 2, 1), "29", QDate(2024, 2, 29)},
        // A 3 is a whole day of a month of 29 days, taken at once; the 0 after it makes no day.
        {QDate(2024, 2, 1), "30", QDate(2024, 2, 3)},  {QDate(2025, 4, 1), "31", QDate(2025, 4, 1)},
        {QDate(2025, 4, 1), "30", QDate(2025, 4, 30)}, {QDate(2025, 5, 1), "31", QDate(2025, 5, 31)},
    };
    for (const Case& c : cases) {
        TestUiScope window(AppTheme::light(), QLocale(QLocale::English));
        auto* row = new QHBoxLayout(&window);
        auto* field = new DateField(c.start, QStringLiteral("voucherDate"), &window);
        auto* next = new QLineEdit(&window);
        row->addWidget(field);
        row->addWidget(next);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QList<QDate> taken;
        QObject::connect(field, &QDateEdit::dateChanged, &window, [&taken](const QDate& day) { taken.append(day); });
        field->setFocus();
        field->setSelectedSection(QDateTimeEdit::DaySection);
        QTest::keyClicks(field, QString::fromLatin1(c.dayTyped));
        QTest::keyClick(field, Qt::Key_Tab);
        const std::string where = c.start.toString(Qt::ISODate).toStdString() + " then " + c.dayTyped;
        EXPECT_EQ(field->date(), c.kept) << where;
        EXPECT_EQ(field->text(), c.kept.toString(QStringLiteral("yyyy-MM-dd"))) << where;
        // Not even for a moment was another day taken.
        for (const QDate& day : taken) EXPECT_TRUE(day == c.start || day == c.kept) << where << ": took " << day.toString(Qt::ISODate).toStdString();
        QTest::keyClick(field, Qt::Key_Return);
        EXPECT_EQ(field->date(), c.kept) << where << ", after Enter";
    }
}

TEST(UserEdits, OnlyWhatTheUserChangesCountsAndFieldsAddedLaterOnceWatched) {
    TestUiScope window;
    auto* column = new QVBoxLayout(&window);
    auto* name = new QLineEdit(&window);
    auto* choice = new ChoiceBox(&window);
    choice->addItems({QStringLiteral("Cash"), QStringLiteral("Bank")});
    auto* tick = new QCheckBox(&window);
    auto* day = new DateField(QDate(2025, 6, 15), QStringLiteral("day"), &window);
    for (QWidget* field : std::initializer_list<QWidget*>{name, choice, tick, day}) column->addWidget(field);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    int edits = 0;
    onUserEdits(&window, &window, [&edits] { ++edits; });

    // What a screen does itself: filling the form, refreshing a list.
    name->setText(QStringLiteral("Filled"));
    choice->setCurrentIndex(1);
    choice->addItem(QStringLiteral("Card"));
    tick->setChecked(true);
    EXPECT_EQ(edits, 0);

    // What the user does: each counts.
    name->setFocus();
    QTest::keyClick(name, Qt::Key_A);
    EXPECT_EQ(edits, 1);
    choice->setFocus();
    QTest::keyClick(choice, Qt::Key_Up);
    EXPECT_EQ(edits, 2);
    tick->setFocus();
    QTest::keyClick(tick, Qt::Key_Space);
    EXPECT_EQ(edits, 3);
    day->setFocus();
    QTest::keyClick(day, Qt::Key_Up);
    EXPECT_EQ(edits, 4);

    // A field added afterwards is watched once it is named.
    auto* later = new QLineEdit(&window);
    column->addWidget(later);
    later->setFocus();
    QTest::keyClick(later, Qt::Key_B);
    EXPECT_EQ(edits, 4);
    onUserEdits(later, &window, [&edits] { ++edits; });
    QTest::keyClick(later, Qt::Key_C);
    EXPECT_EQ(edits, 5);
}
