#include "support/screen_walker.h"

#include "core/theme/app_theme.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/literal_text.h"
#include "core/widgets/styled_label.h"
#include "support/test_ui_scope.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

using Language = ScreenWalker::Language;

QString lines(const QStringList& findings) { return findings.join('\n'); }

// An English or Arabic window dressed as the application's, shown and laid out.
std::unique_ptr<TestUiScope> windowIn(Language language, QSize size = {640, 480}) {
    auto window = TestUiScope::dressed(AppTheme::light(), language == Language::arabic ? QLocale(QLocale::Arabic) : QLocale(QLocale::English),
                                       size);
    return window;
}

void showAndSettle(QWidget* window) {
    window->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

const QString kLongQuestion = QStringLiteral(
    "Delete the draft voucher and every line typed into it? The lines cannot be brought back once the draft is gone, "
    "and any bill references or stock rows that belong to it go with it.");

}  // namespace

// Each kind of fault, built as a small screen, is found, and named with the widget and its text;
// each near miss a screen does on purpose passes.
TEST(ScreenWalker, FindsEachKindOfFaultAndPassesWhatIsDoneOnPurpose) {
    struct Case {
        const char* what;
        Language language;
        std::function<void(QWidget* window)> build;
        QString expected;  // a part of the one finding, or empty when none is expected
    };
    const std::vector<Case> cases = {
        {"a wrapped question taller than its fixed-height dialog", Language::english,
         [](QWidget* window) {
             auto* label = new QLabel(kLongQuestion, window);
             label->setWordWrap(true);
             label->setObjectName("question");
             label->setFixedHeight(20);
             window->layout()->addWidget(label);
         },
         "QLabel#question"},
        {"a one-line label squeezed narrower than its text", Language::english,
         [](QWidget* window) {
             auto* row = new QHBoxLayout;
             auto* label = new QLabel(QStringLiteral("Outstanding receivables for the period"), window);
             label->setObjectName("squeezed");
             row->addWidget(label);
             row->addWidget(new QLineEdit(window), 1);
             static_cast<QVBoxLayout*>(window->layout())->addLayout(row);
             label->setFixedWidth(60);
         },
         "QLabel#squeezed"},
        {"a button narrower than its caption", Language::english,
         [](QWidget* window) {
             auto* button = new QPushButton(QStringLiteral("Post and print the voucher"), window);
             button->setFixedWidth(70);
             window->layout()->addWidget(button);
         },
         "QPushButton"},
        {"a check box narrower than its caption", Language::english,
         [](QWidget* window) {
             auto* box = new QCheckBox(QStringLiteral("Ask before posting a voucher dated in the future"), window);
             box->setFixedWidth(90);
             window->layout()->addWidget(box);
         },
         "QCheckBox"},
        {"a tab squeezed below its caption", Language::english,
         [](QWidget* window) {
             auto* tabs = new QTabBar(window);
             tabs->setElideMode(Qt::ElideNone);
             tabs->setUsesScrollButtons(false);
             tabs->setExpanding(false);
             for (const char* name : {"Receivables and payables", "Stock and manufacturing", "Statutory returns"}) tabs->addTab(name);
             tabs->setFixedWidth(200);
             window->layout()->addWidget(tabs);
         },
         "QTabBar"},
        {"an English word on an Arabic label", Language::arabic,
         [](QWidget* window) { window->layout()->addWidget(new QLabel(QStringLiteral("الدور: Owner"), window)); }, "\"الدور: Owner\""},
        {"a lone \"due\" on an Arabic row", Language::arabic,
         [](QWidget* window) { window->layout()->addWidget(new QLabel(QStringLiteral("إيجار المكتب due 2025-07-01"), window)); },
         "Latin words"},
        {"an English placeholder on an Arabic field", Language::arabic,
         [](QWidget* window) {
             auto* field = new QLineEdit(window);
             field->setPlaceholderText(QStringLiteral("Search ledgers"));
             window->layout()->addWidget(field);
         },
         "Search ledgers"},
        {"an elided label", Language::english,
         [](QWidget* window) {
             auto* label = new ElidedLabel(kLongQuestion, TextStyles::body(), window);
             label->setFixedWidth(120);
             window->layout()->addWidget(label);
         },
         {}},
        {"a label that shows its own ellipsis", Language::english,
         [](QWidget* window) {
             auto* label = new QLabel(QStringLiteral("Outstanding receivables for…"), window);
             label->setFixedWidth(40);
             window->layout()->addWidget(label);
         },
         {}},
        {"a wrapped label with room", Language::english,
         [](QWidget* window) {
             auto* label = new QLabel(kLongQuestion, window);
             label->setWordWrap(true);
             window->layout()->addWidget(label);
         },
         {}},
        {"a label scrolled out of view", Language::english,
         [](QWidget* window) {
             auto* area = new QScrollArea(window);
             auto* column = new QWidget;
             auto* layout = new QVBoxLayout(column);
             for (int i = 0; i < 60; ++i) layout->addWidget(new QLabel(QStringLiteral("Row %1 of the long list").arg(i), column));
             area->setWidget(column);
             area->setWidgetResizable(true);
             window->layout()->addWidget(area);
         },
         {}},
        {"codes, keys, units and file names on an Arabic label", Language::arabic,
         [](QWidget* window) {
             window->layout()->addWidget(new QLabel(QStringLiteral("المبلغ 1,250.00 SAR · ضريبة VAT 15% · Ctrl+Shift+F5 · ملف report.pdf · J-9"), window));
         },
         {}},
        {"a screen's fixed wording on an Arabic row", Language::arabic,
         [](QWidget* window) { window->layout()->addWidget(new QLabel(QStringLiteral("إيجار المكتب · next due 2025-07-01"), window)); }, {}},
        {"a date field kept left to right on an Arabic screen", Language::arabic,
         [](QWidget* window) {
             auto* field = new QLineEdit(QStringLiteral("2025-06-15"), window);
             field->setLayoutDirection(Qt::LeftToRight);
             window->layout()->addWidget(field);
         },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto window = windowIn(c.language);
        c.build(window.get());
        showAndSettle(window.get());
        const QStringList findings = ScreenWalker::walkAsItStands(window.get(), c.language);
        if (c.expected.isEmpty()) {
            EXPECT_TRUE(findings.isEmpty()) << lines(findings).toStdString();
        } else {
            ASSERT_EQ(findings.size(), 1) << lines(findings).toStdString();
            EXPECT_TRUE(findings.front().contains(c.expected)) << findings.front().toStdString();
        }
    }
}

// Text the test typed is the user's data, which an Arabic screen shows as it was typed; a word the
// program adds beside it is still found.
TEST(ScreenWalker, TypedDataMayBeLatinButTheProgramsOwnWordsMayNot) {
    EXPECT_FALSE(ScreenWalker::isAcceptableInArabic(QStringLiteral("المورد: Sunrise Traders")));
    ScreenWalker::rememberTypedText(QStringLiteral("Sunrise Traders"));
    EXPECT_TRUE(ScreenWalker::isAcceptableInArabic(QStringLiteral("المورد: Sunrise Traders")));
    EXPECT_FALSE(ScreenWalker::isAcceptableInArabic(QStringLiteral("Sunrise Traders · Owner")));
    ScreenWalker::forgetTypedTexts();
    EXPECT_FALSE(ScreenWalker::isAcceptableInArabic(QStringLiteral("المورد: Sunrise Traders")));
}

// A typed name with markup is found wherever the screen would draw the markup rather than the
// name: in a label left to guess its format, in a tool tip, as a shortcut mark on a button, or
// inserted unescaped into a label that is rich on purpose. Shown as typed, it passes.
TEST(ScreenWalker, FindsTypedMarkupDrawnAsMarkupAndPassesItShownAsTyped) {
    const QString cheap = QStringLiteral("<i>Cheap</i> & Sons");
    const QString fees = QStringLiteral("Fees &lt;b&gt;");
    struct Case {
        const char* what;
        std::function<void(QWidget* window)> build;
        QString expected;  // a part of the one finding, or empty when none is expected
    };
    const auto add = [](QWidget* window, QWidget* widget) { window->layout()->addWidget(widget); };
    const auto labelWith = [](const QString& text, Qt::TextFormat format, const char* name = "") {
        auto* label = new QLabel(text);
        label->setTextFormat(format);
        label->setObjectName(QString::fromLatin1(name));
        return label;
    };
    const auto buttonWith = [](const QString& text, const QString& tip = {}) {
        auto* button = new QPushButton(text);
        button->setToolTip(tip);
        return button;
    };
    const std::vector<Case> cases = {
        {"a label left to guess the format of a typed name", [&](QWidget* w) { add(w, labelWith(cheap, Qt::AutoText)); }, "rich text"},
        {"a label left to guess the format of a typed entity", [&](QWidget* w) { add(w, labelWith(fees, Qt::AutoText)); }, "rich text"},
        {"the program's own rich text on a label no one reviewed",
         [&](QWidget* w) { add(w, labelWith(QStringLiteral("<b>Total</b>"), Qt::RichText, "total")); }, "QLabel#total"},
        {"a label that shows a typed name as plain text", [&](QWidget* w) { add(w, labelWith(cheap, Qt::PlainText)); }, {}},
        {"a label left to guess a name without markup", [&](QWidget* w) { add(w, labelWith(QStringLiteral("Cheap & Sons"), Qt::AutoText)); }, {}},
        {"a reviewed rich label that escapes the typed name",
         [&](QWidget* w) { add(w, labelWith("<i>" + cheap.toHtmlEscaped() + "</i>", Qt::RichText, "caution")); }, {}},
        {"a reviewed rich label that inserts the typed name as it is",
         [&](QWidget* w) { add(w, labelWith("<i>" + cheap + "</i>", Qt::RichText, "caution")); }, "unescaped"},
        {"a hidden label guessing a typed name",
         [&](QWidget* w) {
             QLabel* label = labelWith(cheap, Qt::AutoText);
             add(w, label);
             label->hide();
         },
         {}},
        {"a tool tip of a typed name", [&](QWidget* w) { add(w, buttonWith(QStringLiteral("Open"), cheap)); }, "tool tip"},
        {"a tool tip of a typed entity", [&](QWidget* w) { add(w, buttonWith(QStringLiteral("Open"), fees)); }, "tool tip"},
        {"a tool tip that shows a typed name literally",
         [&](QWidget* w) { add(w, buttonWith(QStringLiteral("Open"), literal_text::toolTip(cheap))); }, {}},
        {"a button whose typed ampersand marks a shortcut", [&](QWidget* w) { add(w, buttonWith("Back to " + cheap)); }, "ampersand"},
        {"a button whose typed ampersand is doubled",
         [&](QWidget* w) { add(w, buttonWith("Back to " + literal_text::mnemonicFree(cheap))); }, {}},
        {"a group titled with a typed ampersand", [&](QWidget* w) { add(w, new QGroupBox(cheap)); }, "ampersand"},
    };
    ScreenWalker::rememberTypedText(cheap);
    ScreenWalker::rememberTypedText(fees);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto window = windowIn(Language::english);
        c.build(window.get());
        showAndSettle(window.get());
        const QStringList findings = ScreenWalker::markupFindings(window.get());
        if (c.expected.isEmpty()) {
            EXPECT_TRUE(findings.isEmpty()) << lines(findings).toStdString();
        } else {
            ASSERT_EQ(findings.size(), 1) << lines(findings).toStdString();
            EXPECT_TRUE(findings.front().contains(c.expected)) << findings.front().toStdString();
        }
    }
    ScreenWalker::forgetTypedTexts();
}

// A dialog over an Arabic window takes the application's direction unless it is given the
// window's: left to right, it is found; given the window's direction, it passes.
TEST(ScreenWalker, FindsADialogLaidOutLeftToRightOverAnArabicWindow) {
    auto window = windowIn(Language::arabic);
    showAndSettle(window.get());
    for (const bool followsWindow : {false, true}) {
        QDialog dialog(window.get());
        if (followsWindow) dialog.setLayoutDirection(window->layoutDirection());
        auto* layout = new QVBoxLayout(&dialog);
        layout->addWidget(new QLabel(QStringLiteral("حذف المسودة؟"), &dialog));
        layout->addWidget(new QPushButton(QStringLiteral("حذف"), &dialog));
        showAndSettle(&dialog);
        EXPECT_EQ(ScreenWalker::languageOf(&dialog), Language::arabic);
        const QStringList findings = ScreenWalker::walkAsItStands(&dialog, Language::arabic);
        if (followsWindow) {
            EXPECT_TRUE(findings.isEmpty()) << lines(findings).toStdString();
        } else {
            ASSERT_EQ(findings.size(), 1) << lines(findings).toStdString();
            EXPECT_TRUE(findings.front().contains("QDialog") && findings.front().contains("left to right")) << findings.front().toStdString();
        }
    }
}

// A main window is also walked at a narrow width: a label that fits at the window's size but not
// at the narrow one is found there, and the window gets its own size back.
TEST(ScreenWalker, WalksAMainWindowAgainAtANarrowWidthAndGivesItsSizeBack) {
    auto window = windowIn(Language::english, {1100, 700});
    auto* label = new QLabel(window.get());
    label->setObjectName("wideSummary");
    // A line wider than the narrow window and narrower than the window as it stands.
    QString summary = QStringLiteral("Outstanding receivables");
    while (label->fontMetrics().horizontalAdvance(summary) < 990) summary += QStringLiteral(", payables");
    label->setText(summary);
    label->setMinimumWidth(10);
    window->layout()->addWidget(label);
    showAndSettle(window.get());
    ASSERT_LT(label->fontMetrics().horizontalAdvance(label->text()), 1090);
    ASSERT_GT(label->fontMetrics().horizontalAdvance(label->text()), ScreenWalker::narrowWidthFor(window.get()));

    EXPECT_TRUE(ScreenWalker::walkAsItStands(window.get(), Language::english).isEmpty());
    const QStringList findings = ScreenWalker::walk(window.get(), Language::english);
    ASSERT_EQ(findings.size(), 1) << lines(findings).toStdString();
    EXPECT_TRUE(findings.front().startsWith(QStringLiteral("[%1 px]").arg(ScreenWalker::narrowWidthFor(window.get()))))
        << findings.front().toStdString();
    EXPECT_TRUE(findings.front().contains("QLabel#wideSummary")) << findings.front().toStdString();
    EXPECT_EQ(window->size(), QSize(1100, 700));
    EXPECT_EQ(label->width(), window->width());
}

// Tab reaches every control; each enabled, visible push or tool button that Enter does not press
// is named, on a screen and in a dialog, and nothing is clicked on the way. With the program's own
// keys, which a window of the program installs, no button is left.
TEST(ScreenWalker, NamesTheButtonsTabReachesThatEnterDoesNotPress) {
    QWidget screen;
    auto* layout = new QVBoxLayout(&screen);
    layout->addWidget(new QLineEdit(&screen));
    auto* save = new QPushButton(QStringLiteral("&Save"), &screen);
    save->setObjectName(QStringLiteral("save"));
    layout->addWidget(save);
    layout->addWidget(new QPlainTextEdit(&screen));  // keeps Tab for itself
    auto* theme = new QToolButton(&screen);
    theme->setToolTip(QStringLiteral("Dark theme"));
    theme->setFocusPolicy(Qt::StrongFocus);
    layout->addWidget(theme);
    auto* post = new QPushButton(QStringLiteral("Post"), &screen);
    post->setEnabled(false);
    layout->addWidget(post);
    layout->addWidget(new QCheckBox(QStringLiteral("Active"), &screen));
    auto* hidden = new QPushButton(QStringLiteral("Hidden"), &screen);
    layout->addWidget(hidden);
    hidden->hide();
    screen.resize(400, 400);
    screen.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&screen));

    QDialog dialog(&screen);
    auto* row = new QHBoxLayout(&dialog);
    auto* exportPdf = new QPushButton(QStringLiteral("PDF"), &dialog);
    exportPdf->setDefault(true);
    auto* reverse = new QPushButton(QStringLiteral("Reverse voucher"), &dialog);
    reverse->setAutoDefault(false);
    row->addWidget(exportPdf);
    row->addWidget(reverse);
    int clicks = 0;
    for (QPushButton* button : {save, exportPdf, reverse}) QObject::connect(button, &QPushButton::clicked, [&clicks] { ++clicks; });

    const QStringList onScreen = ScreenWalker::enterFindings(&screen);
    EXPECT_EQ(onScreen, QStringList({R"(QPushButton#save "Save": Enter does not press it)",
                                     R"(QToolButton "Dark theme": Enter does not press it)"}))
        << lines(onScreen).toStdString();
    dialog.show();
    const QStringList inDialog = ScreenWalker::enterFindings(&dialog);
    EXPECT_EQ(inDialog.size(), 2) << lines(inDialog).toStdString();
    EXPECT_TRUE(inDialog.join('\n').contains(R"("Reverse voucher": Enter does not press it)")) << lines(inDialog).toStdString();
    EXPECT_EQ(clicks, 0) << "the walk clicks nothing, not even the dialog's default button";

    const TestUiScope programWindow;
    EXPECT_EQ(ScreenWalker::enterFindings(&dialog), QStringList());
    QApplication::setActiveWindow(&screen);
    EXPECT_EQ(ScreenWalker::enterFindings(&screen), QStringList());
    EXPECT_EQ(clicks, 0);
}

// A control that draws a ring round itself with the focus only where it is asked to: two of one
// kind, one drawing and one not.
class RingWhenAsked : public QWidget {
public:
    RingWhenAsked(bool drawsRing, QWidget* parent) : QWidget(parent), drawsRing_(drawsRing) {
        setFocusPolicy(Qt::StrongFocus);
        setMinimumSize(120, 30);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        if (!drawsRing_ || !hasFocus()) return;
        QPainter p(this);
        p.setPen(QPen(palette().color(QPalette::Highlight), 2));
        p.drawRect(rect().adjusted(1, 1, -2, -2));
    }

private:
    bool drawsRing_;
};

// A control Tab reaches that looks the same with the focus as without it is named, in both themes,
// each on its own even where another of its kind draws its ring; a scroll area is named by what it
// draws itself, not by the ring of the field inside it that Tab reaches next. The theme's fields,
// buttons and icon buttons draw their rings and are not named.
TEST(ScreenWalker, NamesTheFocusStopsThatDrawNoFocusRing) {
    for (const bool isDark : {false, true}) {
        auto window = TestUiScope::dressed(isDark ? AppTheme::dark() : AppTheme::light(), QLocale(QLocale::English), QSize(400, 300));
        QLayout* layout = window->layout();
        layout->addWidget(new QLineEdit(window.get()));
        auto* bare = new QWidget(window.get());
        bare->setObjectName(QStringLiteral("bare"));
        bare->setFocusPolicy(Qt::StrongFocus);
        bare->setMinimumSize(120, 30);
        layout->addWidget(bare);
        auto* save = new QPushButton(QStringLiteral("Save"), window.get());
        save->setAutoDefault(false);
        layout->addWidget(save);
        auto* theme = new QToolButton(window.get());
        theme->setText(QStringLiteral("Theme"));
        layout->addWidget(theme);
        layout->addWidget(new RingWhenAsked(true, window.get()));
        auto* unringed = new RingWhenAsked(false, window.get());
        unringed->setObjectName(QStringLiteral("unringed"));
        layout->addWidget(unringed);
        auto* area = new QScrollArea(window.get());
        area->setObjectName(QStringLiteral("area"));
        area->setFrameShape(QFrame::NoFrame);
        area->setWidgetResizable(true);
        area->setWidget(new QLineEdit(area));
        area->setFixedHeight(area->widget()->sizeHint().height());
        layout->addWidget(area);
        window->show();
        QApplication::setActiveWindow(window.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        const QStringList findings = ScreenWalker::keyboardFindings(window.get());
        EXPECT_EQ(findings, QStringList({QStringLiteral("QWidget#bare: takes the focus without drawing a focus ring"),
                                         QStringLiteral("QWidget#unringed: takes the focus without drawing a focus ring"),
                                         QStringLiteral("QScrollArea#area: takes the focus without drawing a focus ring")}))
            << (isDark ? "dark: " : "light: ") << lines(findings).toStdString();
    }
}

// A control stands in view when the scroll areas around it show all of it, or fill their view with
// it where it is taller than the view.
TEST(ScreenWalker, TellsWhetherAControlStandsInTheScrolledView) {
    QScrollArea area;
    area.resize(200, 100);
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    const auto row = [&](int height) {
        auto* w = new QWidget(column);
        w->setFixedHeight(height);
        layout->addWidget(w);
        return w;
    };
    QWidget* first = row(40);
    QWidget* second = row(40);
    QWidget* third = row(40);
    QWidget* tall = row(300);
    area.setWidget(column);
    area.setWidgetResizable(true);
    area.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
    struct Case {
        const char* what;
        int scrolledTo;
        QWidget* control;
        bool inView;
    };
    for (const Case& c : {Case{"a row wholly shown", 0, first, true}, Case{"a row cut at the bottom", 0, third, false},
                          Case{"a row scrolled away", 200, second, false}, Case{"a row taller than the view, filling it", 200, tall, true}}) {
        area.verticalScrollBar()->setValue(c.scrolledTo);
        EXPECT_EQ(ScreenWalker::standsInView(c.control), c.inView) << c.what;
    }
}
