#include "support/screen_walker.h"

#include "core/localization/bidi_isolate.h"
#include "core/theme/app_theme.h"
#include "core/widgets/choice_box.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/styled_label.h"
#include "core/widgets/ui_scope.h"
#include "l10n/app_localizations.h"
#include "support/colour_contrast.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFontInfo>
#include <QFrame>
#include <QGlyphRun>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSet>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QTabBar>
#include <QTest>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>
#include <QToolButton>
#include <QTreeView>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string_view>

namespace {

// About the width of a small laptop's screen.
constexpr int kNarrowMainWindow = 900;

// Latin words an Arabic screen shows on purpose. Names of the product, of companies and
// authorities, currency and other codes, keys as printed on the keyboard, units and file types.
const QSet<QString>& allowedWords() {
    static const QSet<QString> words = {
        // The product, the tax authority's systems and the spreadsheet program files come from.
        "Kelvaro", "ZATCA", "FATOORA", "Fatoora", "Excel",
        // Codes: currencies, tax, identifiers, file and standard names.
        "SAR", "USD", "EUR", "GBP", "AED", "VAT", "CR", "TIN", "IBAN", "SWIFT", "BIC", "CSID", "OTP", "PIH", "UUID", "QR", "ID",
        "ISO", "UBL", "XML", "PDF", "CSV", "XLSX", "xlsx", "csv", "pdf", "xml", "json", "JSON", "PNG", "png", "HTTPS", "https",
        "SQLite", "SHA", "ECDSA", "EGS", "API", "PIN", "FIFO", "WAC", "GOSI", "WPS", "EOS",
        // The languages' codes on the language switch.
        "AR", "EN",
        // Keys as the keyboard prints them.
        "Ctrl", "Alt", "Shift", "Enter", "Esc", "Tab", "Space", "Backspace", "Del", "Delete", "Ins", "Insert", "Home", "End",
        "PgUp", "PgDn", "PageUp", "PageDown", "Up", "Down", "Left", "Right", "Return", "Meta", "Cmd",
        // Units.
        "px", "ms", "KB", "MB", "GB", "kg", "Kg", "pcs", "Nos", "nos",
    };
    return words;
}

// Fragments that screens keep in English on an Arabic screen: each was checked by a reviewer and
// kept as the screen's fixed wording.
const QStringList& fixedWording() {
    static const QStringList fragments = {
        // The schedules' lines of a recurring template and of a fixed asset, and a bill's line in
        // the bill-wise box ("INV-1 — SAR300.00 open, due 2025-07-01"), the same in both languages.
        " · next due ", " · due ", ", due ", " open", " · acquired ", " · disposed ", "New depreciation to accrue: ",
        // The recurring form's line of debits and credits.
        "Debit", "· Credit",
        // The role matrix names the permission by its code.
        "not permitted: attachFiles",
        // The approval rules' thresholds and counts.
        "Threshold (minor units)", "Threshold: ", "minor units", "tier(s)", "approval(s)",
        // The name of the copy kept before a restore, as it stands on the disk.
        "before-restore",
        // The command palette's example question and the key bar's hint, whose key reads "Click".
        "All payment over 50000", "Click Next Tab", "Click",
    };
    return fragments;
}

// Whole names of the data the tests' companies hold: companies, parties, ledgers and narrations
// entered as a user would, in Latin letters. Data, not the program's words. A name that is also a
// word the program might leave untranslated is data only in the tests whose fixture chose it.
struct FixtureName {
    const char* suite;  // the test suite whose data it is, or empty for every suite
    QString name;
};

const std::vector<FixtureName>& fixtureData() {
    static const std::vector<FixtureName> names = [] {
        std::vector<FixtureName> all = {
            // Companies, operators and people; the masters fixture names its first operator "Owner".
            {"", "Acme Trading LLC"}, {"", "Acme Trading"}, {"", "Acme"}, {"", "Northwind Trading"}, {"", "Dollar Co"},
            {"DashboardScreenTest", "Owner"}, {"", "Sara"}, {"", "Vera"}, {"", "Huda"}, {"", "Basma"}, {"HrPayrollScreenTest", "Driver"},
            // Parties and bank accounts.
            {"", "Al Noor Trading"}, {"", "Noor Trading"}, {"", "Noor Stores"}, {"", "Gulf Supplies"}, {"", "Customer A"}, {"", "ACME SUPPLIES"},
            {"", "Al Rajhi Current"}, {"", "Al Rajhi"},
            // Ledgers, groups and cost centres.
            {"", "Petty Cash"}, {"", "Petty"}, {"", "Office Rent"}, {"", "Rent"}, {"", "Cash"}, {"", "Bank"}, {"", "Vault"},
            {"", "Till"}, {"", "Capital"}, {"", "Supplier loan"}, {"", "Shop sales"}, {"", "Sales"}, {"", "Consulting income"},
            {"", "Riyadh Branch"}, {"", "Branch A"}, {"", "Branch B"}, {"", "Alpha"}, {"", "alpha"}, {"", "beta"}, {"", "Deep"},
            // Items, batches and locations.
            {"", "Cake"}, {"", "Sugar"}, {"", "Flour"}, {"", "Gadget"}, {"", "Bolts"}, {"", "Dates"}, {"", "Corn"}, {"", "Beans"},
            {"", "Apples"}, {"", "Widget"}, {"", "Equipment"}, {"", "B-SOON"}, {"", "B-OLD"}, {"", "Main store"}, {"", "Main"}, {"", "Branch"}, {"", "Annex"},
            // Narrations, statement lines, templates and attachments.
            {"", "Customer Payment"}, {"", "Deposit"}, {"", "Bank fee"}, {"", "Walk-in sale"}, {"", "Maintenance contract"}, {"", "Spring stock"},
            {"", "receipt"},
            // The stand-in tax authority's answer.
            {"", "Refused by the stand-in"},
        };
        // A longer name goes before a shorter one inside it.
        std::stable_sort(all.begin(), all.end(), [](const FixtureName& a, const FixtureName& b) { return a.name.size() > b.name.size(); });
        return all;
    }();
    return names;
}

struct TypedTexts {
    std::string test;
    QStringList texts;
};

TypedTexts& typedTexts() {
    static TypedTexts typed;
    return typed;
}

std::string runningTestName() {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    if (!info) return {};
    return std::string(info->test_suite_name()) + "." + info->name();
}

// The texts typed in the running test; those of an earlier test are forgotten.
const QStringList& textsTypedInThisTest() {
    TypedTexts& typed = typedTexts();
    if (typed.test != runningTestName()) typed = {runningTestName(), {}};
    return typed.texts;
}

QString withoutMnemonics(QString text) {
    text.replace(QRegularExpression(QStringLiteral("&(?!&)")), QString());
    return text.replace(QStringLiteral("&&"), QStringLiteral("&"));
}

QString plainTextOf(const QLabel* label) {
    const QString text = label->text();
    const bool rich = label->textFormat() == Qt::RichText || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
    if (!rich) return text;
    QTextDocument document;
    document.setHtml(text);
    return document.toPlainText();
}

QString describe(const QWidget* widget) {
    QStringList chain;
    int named = 0;
    for (const QWidget* w = widget; w && named < 3; w = w->parentWidget()) {
        const QString name = w->objectName();
        if (w == widget || !name.isEmpty()) {
            chain.prepend(name.isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                         : QStringLiteral("%1#%2").arg(QString::fromLatin1(w->metaObject()->className()), name));
            if (!name.isEmpty()) ++named;
        }
        if (w->isWindow()) break;
    }
    return chain.join(QStringLiteral(" > "));
}

QString sizeText(QSize size) { return QStringLiteral("%1x%2").arg(size.width()).arg(size.height()); }

// The part of `widget`'s rectangle that its parents leave in view, in its own coordinates. A
// parent that is a scroll area's viewport ends the search: what it hides is scrolled away, not cut.
QRect roomLeftByParents(const QWidget* widget) {
    QRect room = widget->rect();
    QPoint offset(0, 0);
    for (const QWidget* w = widget; !w->isWindow(); w = w->parentWidget()) {
        offset += w->pos();
        const QWidget* parent = w->parentWidget();
        if (!parent) break;
        if (qobject_cast<const QAbstractScrollArea*>(parent->parentWidget()) &&
            static_cast<const QAbstractScrollArea*>(parent->parentWidget())->viewport() == parent) {
            break;
        }
        room &= parent->rect().translated(-offset);
    }
    return room;
}

// Whether `widget` lies in a scroll area's viewport (at any depth) and is scrolled out of its view.
bool isScrolledAway(const QWidget* widget) {
    for (const QWidget* w = widget; w && !w->isWindow(); w = w->parentWidget()) {
        const QWidget* parent = w->parentWidget();
        const auto* area = parent ? qobject_cast<const QAbstractScrollArea*>(parent->parentWidget()) : nullptr;
        if (!area || area->viewport() != parent) continue;
        const QRect inViewport(widget->mapTo(parent, QPoint(0, 0)), widget->size());
        if (!parent->rect().intersects(inViewport)) return true;
    }
    return false;
}

// The size a tab asks for, which the tab bar keeps to itself.
QSize tabSizeWanted(const QTabBar* tabs, int index) {
    struct Probe : QTabBar {
        using QTabBar::tabSizeHint;
    };
    return (tabs->*&Probe::tabSizeHint)(index);
}

class Walk {
public:
    Walk(ScreenWalker::Language language, QString state) : arabic_(language == ScreenWalker::Language::arabic), state_(std::move(state)) {}

    void visit(QWidget* subject) {
        if (arabic_) checkWindowDirection(subject);
        visitOne(subject);
        for (QWidget* child : subject->findChildren<QWidget*>()) {
            if (!child->isWindow()) visitOne(child);
        }
    }
    QStringList findings() const { return findings_; }

private:
    void visitOne(QWidget* widget) {
        if (!widget->isVisible() || isScrolledAway(widget)) return;
        checkFace(widget);
        checkRule(widget);
        checkFrame(widget);
        if (auto* label = qobject_cast<QLabel*>(widget)) return visitLabel(label);
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) return visitButton(button);
        if (auto* combo = qobject_cast<QComboBox*>(widget)) return visitCombo(combo);
        if (auto* tabs = qobject_cast<QTabBar*>(widget)) return visitTabs(tabs);
        if (auto* header = qobject_cast<QHeaderView*>(widget)) return visitHeader(header);
        if (auto* view = qobject_cast<QAbstractItemView*>(widget)) return visitCells(view);
        if (auto* line = qobject_cast<QLineEdit*>(widget)) {
            if (line->text().isEmpty()) checkWords(line, line->placeholderText());
            return;
        }
        if (auto* plain = qobject_cast<QPlainTextEdit*>(widget)) {
            if (plain->document()->isEmpty()) checkWords(plain, plain->placeholderText());
            return;
        }
        if (auto* rich = qobject_cast<QTextEdit*>(widget)) {
            if (rich->document()->isEmpty()) checkWords(rich, rich->placeholderText());
            return;
        }
        if (auto* group = qobject_cast<QGroupBox*>(widget)) checkWords(group, group->title());
    }

    // A window of an Arabic screen (a dialog included: it takes no direction from the window it
    // stands over) reads from right to left, and everything in it follows unless a widget inside
    // was turned left to right on purpose (a figure).
    void checkWindowDirection(QWidget* subject) {
        const QWidget* window = subject->window();
        if (window->layoutDirection() == Qt::LeftToRight) add(window, window->windowTitle(), QStringLiteral("laid out left to right on an Arabic screen"));
    }

    void visitLabel(QLabel* label) {
        const QString text = plainTextOf(label);
        if (text.trimmed().isEmpty()) return;
        checkWords(label, text);
        if (dynamic_cast<ElidedLabel*>(label) || text.contains(QChar(0x2026))) return;
        const int m = label->margin();
        const QRect contents = label->contentsRect().adjusted(m, m, -m, -m);
        const QFontMetrics metrics = label->fontMetrics();
        const auto* styled = dynamic_cast<const StyledLabel*>(label);
        if (label->wordWrap()) {
            const int needed = label->heightForWidth(label->width());
            const QRect room = roomLeftByParents(label);
            const int has = std::min(label->height(), room.height());
            if (needed > has + kTolerance) add(label, text, QStringLiteral("wrapped text needs %1 px of height, has %2").arg(needed).arg(has));
            return;
        }
        QSize needed;
        if (styled && styled->laysOutByStyle()) {
            const QMargins margins = label->contentsMargins();
            needed = label->sizeHint() - QSize(margins.left() + margins.right() + 2 * m, margins.top() + margins.bottom() + 2 * m);
            needed.setHeight(std::min(needed.height(), metrics.height()));
        } else if (text != label->text()) {
            QTextDocument document;
            document.setDefaultFont(label->font());
            document.setDocumentMargin(0);
            document.setHtml(label->text());
            needed = QSize(static_cast<int>(std::ceil(document.idealWidth())), metrics.height());
        } else {
            needed = metrics.boundingRect(QRect(0, 0, QWIDGETSIZE_MAX, QWIDGETSIZE_MAX), 0, text).size();
            needed.setHeight(std::min(needed.height(), metrics.height() * int(text.count(u'\n') + 1)));
        }
        checkRoom(label, text, needed, contents, label->alignment());
    }

    void visitButton(QAbstractButton* button) {
        const QString text = withoutMnemonics(button->text());
        if (text.trimmed().isEmpty()) return;
        if (auto* tool = qobject_cast<QToolButton*>(button)) {
            if (tool->toolButtonStyle() == Qt::ToolButtonIconOnly && !tool->icon().isNull()) return;
            checkWords(button, text);
            if (tool->width() + kTolerance < tool->sizeHint().width()) {
                add(button, text, QStringLiteral("needs %1, has %2").arg(sizeText(tool->sizeHint()), sizeText(tool->size())));
            }
            return;
        }
        checkWords(button, text);
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        option.icon = button->icon();
        option.iconSize = button->iconSize();
        QStyle::SubElement element = QStyle::SE_PushButtonContents;
        if (qobject_cast<QCheckBox*>(button)) element = QStyle::SE_CheckBoxContents;
        if (qobject_cast<QRadioButton*>(button)) element = QStyle::SE_RadioButtonContents;
        if (auto* push = qobject_cast<QPushButton*>(button); push && push->isFlat()) option.features |= QStyleOptionButton::Flat;
        const QRect contents = button->style()->subElementRect(element, &option, button);
        const QFontMetrics metrics = button->fontMetrics();
        QSize needed(metrics.horizontalAdvance(text), metrics.height());
        if (!button->icon().isNull()) needed.rwidth() += button->iconSize().width() + 4;
        const Qt::Alignment alignment = element == QStyle::SE_PushButtonContents ? Qt::AlignCenter : (Qt::AlignLeft | Qt::AlignVCenter);
        checkRoom(button, text, needed, contents, alignment);
    }

    void visitCombo(QComboBox* combo) {
        const QString text = combo->currentText();
        if (combo->isEditable() || text.isEmpty()) return;
        checkWords(combo, text);
        // The themed drop-down ends a choice too long for it in an ellipsis.
        if (qobject_cast<ChoiceBox*>(combo)) return;
        QStyleOptionComboBox option;
        option.initFrom(combo);
        option.currentText = text;
        option.editable = false;
        option.frame = combo->hasFrame();
        option.subControls = QStyle::SC_All;
        const QRect field = combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
        const QFontMetrics metrics = combo->fontMetrics();
        QSize needed(metrics.horizontalAdvance(text), metrics.height());
        if (!combo->itemIcon(combo->currentIndex()).isNull()) needed.rwidth() += combo->iconSize().width() + 4;
        checkRoom(combo, text, needed, field, Qt::AlignLeft | Qt::AlignVCenter);
    }

    void visitTabs(QTabBar* tabs) {
        for (int i = 0; i < tabs->count(); ++i) {
            if (!tabs->isTabVisible(i)) continue;
            const QRect rect = tabs->tabRect(i);
            if (!tabs->rect().intersects(rect)) continue;
            const QString text = withoutMnemonics(tabs->tabText(i));
            checkWords(tabs, text);
            if (tabs->elideMode() != Qt::ElideNone) continue;
            const QSize wanted = tabSizeWanted(tabs, i);
            // Without scroll buttons a tab that runs past the bar's end is cut there.
            const QRect shown = tabs->usesScrollButtons() ? rect : rect & tabs->rect() & roomLeftByParents(tabs);
            if (std::min(rect.width(), shown.width()) + kTolerance < wanted.width()) {
                add(tabs, text, QStringLiteral("tab needs %1, has %2").arg(sizeText(wanted), sizeText(shown.size())));
            }
        }
    }

    void visitHeader(QHeaderView* header) {
        if (!arabic_ || !header->model()) return;
        const int count = header->count();
        for (int i = 0; i < count; ++i) {
            if (header->isSectionHidden(i)) continue;
            const int at = header->sectionViewportPosition(i);
            if (at + header->sectionSize(i) < 0 || at > header->length()) continue;
            checkWords(header, header->model()->headerData(i, header->orientation(), Qt::DisplayRole).toString());
        }
    }

    // The cells in view of a list, table or tree, as far down as its viewport shows.
    void visitCells(QAbstractItemView* view) {
        if (!arabic_ || !view->model()) return;
        const QRect viewport = view->viewport()->rect();
        for (int y = 0, seen = 0; y < viewport.height() && seen < kMostCellsPerView;) {
            const QModelIndex first = view->indexAt(QPoint(viewport.width() / 2, y));
            if (!first.isValid()) {
                y += 8;
                continue;
            }
            const QModelIndex parent = first.parent();
            const QAbstractItemModel* model = view->model();
            for (int column = 0; column < model->columnCount(parent); ++column) {
                const QModelIndex cell = model->index(first.row(), column, parent);
                if (!view->visualRect(cell).intersects(viewport)) continue;
                checkWords(view, model->data(cell, Qt::DisplayRole).toString());
                ++seen;
            }
            y = std::max(y + 1, view->visualRect(first).bottom() + 1);
        }
    }

    // The text fits when all of it lies in the widget's room and inside what its parents show.
    void checkRoom(QWidget* widget, const QString& text, QSize needed, QRect contents, Qt::Alignment alignment) {
        const QRect room = contents & roomLeftByParents(widget);
        const Qt::Alignment vertical = (alignment & Qt::AlignVertical_Mask) ? (alignment & Qt::AlignVertical_Mask) : Qt::AlignVCenter;
        const Qt::Alignment horizontal = (alignment & Qt::AlignHorizontal_Mask) ? (alignment & Qt::AlignHorizontal_Mask) : Qt::AlignLeft;
        const QRect textRect = QStyle::alignedRect(widget->layoutDirection(), horizontal | vertical, needed, contents);
        const QRect loose = room.adjusted(-kTolerance, -kTolerance, kTolerance, kTolerance);
        if (loose.contains(textRect)) return;
        add(widget, text, QStringLiteral("needs %1, has %2").arg(sizeText(needed), sizeText(room.size())));
    }

    // What a user types and picks reads in the face of the words around it. The program's style
    // sheet keeps a window's font from reaching the controls inside it, so each kind of control
    // must be given the face; a window dressed without the sheet is not the program's.
    void checkFace(QWidget* widget) {
        const bool typedOrPicked = qobject_cast<QLineEdit*>(widget) || qobject_cast<QAbstractSpinBox*>(widget) ||
                                   qobject_cast<QComboBox*>(widget) || qobject_cast<QPlainTextEdit*>(widget) ||
                                   qobject_cast<QTextEdit*>(widget) || qobject_cast<QCheckBox*>(widget) ||
                                   qobject_cast<QRadioButton*>(widget) || qobject_cast<QAbstractItemView*>(widget) ||
                                   qobject_cast<QTabBar*>(widget);
        if (!typedOrPicked || !dressedAsTheProgram(widget)) return;
        const QString face = QFontInfo(widget->font()).family();
        const QString body = QFontInfo(AppTheme::of(widget).typography().body.font()).family();
        if (face != body) add(widget, face, QStringLiteral("draws in %1, not the body's face %2").arg(face, body));
    }

    // A rule drawn by the platform's frame takes the platform's ink, black on either theme; the
    // program's rules are marked as dividers (or coloured by their own sheet) to take the theme's.
    void checkRule(QWidget* widget) {
        auto* frame = qobject_cast<QFrame*>(widget);
        if (!frame || frame->metaObject() != &QFrame::staticMetaObject || !dressedAsTheProgram(widget)) return;
        const QFrame::Shape shape = frame->frameShape();
        if (shape != QFrame::HLine && shape != QFrame::VLine) return;
        if (frame->property("divider").isValid() || !frame->styleSheet().isEmpty()) return;
        add(widget, QString(), QStringLiteral("a rule in the platform's ink, not the theme's divider colour"));
    }

    // A card's frame is drawn in the theme's soft outline, far below the contrast of its text; an
    // outline colour that lost its transparency on the way into a style sheet drew a line of full
    // ink, black on light and white on dark.
    void checkFrame(QWidget* widget) {
        auto* frame = qobject_cast<QFrame*>(widget);
        if (!frame || frame->metaObject() != &QFrame::staticMetaObject) return;
        const QString sheet = frame->styleSheet();
        if (!sheet.contains(QStringLiteral("border")) || !sheet.contains(QStringLiteral("solid")) || frame->height() < 8 || frame->width() < 8) return;
        // The frame is drawn with what stands behind it, which it does not paint itself.
        const QImage drawn = frame->window()->grab(QRect(frame->mapTo(frame->window(), QPoint(0, 0)), frame->size())).toImage();
        const QRgb edge = drawn.pixel(drawn.width() / 2, 0);
        const QRgb inside = drawn.pixel(drawn.width() / 2, 3);
        const double text = contrastRatio(AppTheme::of(widget).scheme().onSurface.rgb(), inside);
        if (contrastRatio(edge, inside) >= 1 + (text - 1) / 2)
            add(widget, QString(), QStringLiteral("a frame drawn as strong as the text, not in the theme's soft outline"));
    }

    static bool dressedAsTheProgram(const QWidget* widget) {
        for (const QWidget* w = widget; w; w = w->parentWidget()) {
            if (!w->styleSheet().isEmpty()) return true;
        }
        return false;
    }

    void checkWords(QWidget* widget, const QString& text) {
        if (!arabic_ || text.isEmpty() || ScreenWalker::isAcceptableInArabic(text)) return;
        add(widget, text, QStringLiteral("Latin words on an Arabic screen"));
    }

    void add(const QWidget* widget, const QString& text, const QString& problem) {
        QString shown = text;
        shown.replace(u'\n', QStringLiteral("\\n"));
        if (shown.size() > 120) shown = shown.left(117) + QStringLiteral("...");
        findings_.append(QStringLiteral("[%1] %2 \"%3\": %4").arg(state_, describe(widget), shown, problem));
    }

    static constexpr int kTolerance = 1;
    static constexpr int kMostCellsPerView = 400;
    bool arabic_;
    QString state_;
    QStringList findings_;
};

// Labels whose text is rich on purpose, each checked by a reviewer: whatever they insert into
// their markup is escaped first.
const QStringList& reviewedRichLabels() {
    static const QStringList names = {
        // Supplier intelligence draws its one line of caution in italic.
        "caution",
    };
    return names;
}

bool readsAsRichText(Qt::TextFormat format, const QString& text) {
    return format == Qt::RichText || format == Qt::MarkdownText || (format == Qt::AutoText && Qt::mightBeRichText(text));
}

// The typed texts that markup or a shortcut mark would change: those holding one of `marks`.
QStringList typedTextsHolding(const QString& marks) {
    QStringList holding;
    for (const QString& typed : textsTypedInThisTest()) {
        if (std::any_of(marks.begin(), marks.end(), [&](QChar mark) { return typed.contains(mark); })) holding.append(typed);
    }
    holding.removeDuplicates();
    return holding;
}

// Whether each place `typed` (a name written in Latin letters) stands in `text` draws its
// characters from left to right in the order they were typed, the text laid out as one line per
// paragraph in `direction`. On an Arabic screen a name that is not held in an isolate of its own
// loses the brackets and ampersands at its ends to the sentence around it.
bool readsAsTyped(const QString& text, const QString& typed, Qt::LayoutDirection direction, const QFont& font,
                  const std::function<Qt::LayoutDirection(const QString&)>& paragraphDirection) {
    for (const QString& paragraph : text.split(u'\n')) {
        if (!paragraph.contains(typed)) continue;
        QTextLayout layout(paragraph, font);
        QTextOption option;
        option.setTextDirection(paragraphDirection ? paragraphDirection(paragraph) : direction);
        option.setWrapMode(QTextOption::NoWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        for (qsizetype at = paragraph.indexOf(typed); at >= 0; at = paragraph.indexOf(typed, at + 1)) {
            qreal last = -1e9;
            for (qsizetype i = 0; i < typed.size(); ++i) {
                if (typed.at(i).isSpace()) continue;
                const QList<QGlyphRun> runs = layout.glyphRuns(static_cast<int>(at + i), 1);
                if (runs.isEmpty() || runs.front().positions().isEmpty()) continue;
                const qreal x = runs.front().positions().front().x();
                if (x < last) return false;
                last = x;
            }
        }
    }
    return true;
}

class MarkupWalk {
public:
    MarkupWalk() : markup_(typedTextsHolding(QStringLiteral("<>&"))), ampersands_(typedTextsHolding(QStringLiteral("&"))) {}

    void visit(QWidget* subject) {
        visitOne(subject);
        for (QWidget* child : subject->findChildren<QWidget*>()) {
            if (child->window() == subject->window()) visitOne(child);
        }
    }
    QStringList findings() const { return findings_; }

private:
    void visitOne(QWidget* widget) {
        if (!widget->isVisible()) return;
        checkToolTip(widget, widget->toolTip());
        if (auto* label = qobject_cast<QLabel*>(widget)) return visitLabel(label);
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            checkOrder(widget, button->text(), [widget](const QString& paragraph) { return readingDirection(paragraph, widget->layoutDirection()); });
            return checkShortcutMark(widget, button->text());
        }
        if (auto* group = qobject_cast<QGroupBox*>(widget)) return checkShortcutMark(widget, group->title());
        if (auto* tabs = qobject_cast<QTabBar*>(widget)) {
            for (int i = 0; i < tabs->count(); ++i) {
                if (!tabs->isTabVisible(i)) continue;
                checkShortcutMark(tabs, tabs->tabText(i));
                checkToolTip(tabs, tabs->tabToolTip(i));
            }
        }
    }

    void visitLabel(QLabel* label) {
        const QString text = label->text();
        if (text.isEmpty()) return;
        // A label laid out by its style reads each paragraph as the program decides; any other
        // reads its text in the direction of the text's first letter.
        auto* styled = dynamic_cast<StyledLabel*>(label);
        if (styled && styled->laysOutByStyle()) {
            checkOrder(label, text, [label](const QString& paragraph) { return readingDirection(paragraph, label->layoutDirection()); });
        } else if (!readsAsRichText(label->textFormat(), text)) {
            checkOrder(label, text, [](const QString& paragraph) { return paragraph.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight; });
        }
        // An elided label draws its own text, as plain text, whatever its format says.
        if (dynamic_cast<ElidedLabel*>(label)) return;
        if (!readsAsRichText(label->textFormat(), text)) {
            if (label->buddy()) checkShortcutMark(label, text);
            return;
        }
        if (label->textFormat() != Qt::RichText || !reviewedRichLabels().contains(label->objectName())) {
            return add(label, text, QStringLiteral("drawn as rich text: markup in it shows as formatting, not as the text"));
        }
        for (const QString& typed : markup_) {
            if (text.contains(typed)) add(label, text, QStringLiteral("inserts the typed \"%1\" into its rich text unescaped").arg(typed));
        }
    }

    // Qt draws a tool tip as rich text whenever its text looks like it.
    void checkToolTip(QWidget* widget, const QString& tip) {
        if (tip.isEmpty() || !Qt::mightBeRichText(tip)) return;
        for (const QString& typed : markup_) {
            if (tip.contains(typed)) add(widget, tip, QStringLiteral("tool tip shows the typed \"%1\" as markup").arg(typed));
        }
    }

    void checkShortcutMark(QWidget* widget, const QString& text) {
        for (const QString& typed : ampersands_) {
            if (text.contains(typed) && !withoutMnemonics(text).contains(typed)) {
                add(widget, text, QStringLiteral("takes the ampersand of the typed \"%1\" for a shortcut key's mark").arg(typed));
            }
        }
    }

    void checkOrder(QWidget* widget, const QString& text, const std::function<Qt::LayoutDirection(const QString&)>& direction) {
        if (widget->layoutDirection() != Qt::RightToLeft) return;
        for (const QString& typed : markup_) {
            if (text.contains(typed) && !readsAsTyped(text, typed, Qt::RightToLeft, widget->font(), direction)) {
                add(widget, text, QStringLiteral("draws the typed \"%1\" out of the order it was typed in").arg(typed));
            }
        }
    }

    void add(const QWidget* widget, const QString& text, const QString& problem) {
        QString shown = text;
        shown.replace(u'\n', QStringLiteral("\\n"));
        if (shown.size() > 120) shown = shown.left(117) + QStringLiteral("...");
        findings_.append(QStringLiteral("[markup] %1 \"%2\": %3").arg(describe(widget), shown, problem));
    }

    QStringList markup_;
    QStringList ampersands_;
    QStringList findings_;
};

// Keeps every Enter from the widgets it was not sent to: one that a button leaves goes no further.
class EnterStop : public QObject {
public:
    explicit EnterStop(const QWidget* target) : target_(target) { QCoreApplication::instance()->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride) return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        return (key == Qt::Key_Return || key == Qt::Key_Enter) && watched != target_;
    }

private:
    const QWidget* target_;
};

// Whether `button` goes down with an Enter press, which is then neither released nor let act.
bool goesDownWithEnter(QAbstractButton* button) {
    const EnterStop stop(button);
    // Qt's own Enter clicks an auto-default button of a dialog at once: nobody hears of it.
    const QSignalBlocker quiet(button);
    QTest::sendKeyEvent(QTest::Press, button, Qt::Key_Return, QStringLiteral("\r"), Qt::NoModifier);
    const bool down = button->isDown();
    button->setDown(false);
    return down;
}

// The control a focused widget stands for: a date field, say, not the line edit inside it to which
// it hands its focus.
QWidget* controlOf(QWidget* widget) {
    while (widget && widget->parentWidget() && widget->parentWidget()->focusProxy() == widget) widget = widget->parentWidget();
    return widget;
}

// The next control after `control` and its insides in its window's Tab order, or none.
QWidget* nextTabStop(QWidget* control) {
    for (QWidget* next = control->nextInFocusChain(); next && next != control; next = next->nextInFocusChain()) {
        const bool takesTab = (next->focusPolicy() & Qt::TabFocus) && next->isVisible() && next->isEnabled();
        if (takesTab && next->window() == control->window() && !control->isAncestorOf(next)) return next;
    }
    return nullptr;
}

// Lets the layouts follow a change of size now, without running the test's other events.
// The red, green and blue of every colour a style sheet names, "#rrggbb", "#aarrggbb" or
// "rgb(a)(r, g, b, …)", without its opacity: a colour of the theme is often named at an opacity.
QList<QRgb> coloursNamedIn(const QString& sheet) {
    static const QRegularExpression hex(QStringLiteral("#([0-9a-fA-F]{8}|[0-9a-fA-F]{6})\\b"));
    static const QRegularExpression rgb(QStringLiteral("rgba?\\(\\s*(\\d+)\\s*,\\s*(\\d+)\\s*,\\s*(\\d+)"));
    QList<QRgb> colours;
    for (auto it = hex.globalMatch(sheet); it.hasNext();) {
        const QString digits = it.next().captured(1);
        colours << (QRgb(digits.right(6).toUInt(nullptr, 16)) & RGB_MASK);
    }
    for (auto it = rgb.globalMatch(sheet); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        colours << (qRgb(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt()) & RGB_MASK);
    }
    return colours;
}

QSet<QRgb> coloursOf(const AppTheme& theme) {
    const AppColorScheme& s = theme.scheme();
    const AppSemanticColors& m = theme.semantic();
    QSet<QRgb> colours;
    for (const QColor& c : {s.primary, s.onPrimary, s.secondary, s.onSecondary, s.error, s.onError, s.surface, s.onSurface,
                            s.onSurfaceVariant, s.outline, s.background, s.onBackground, theme.tint(), theme.panel(),
                            theme.windowBackground(), m.danger, m.success, m.warning, m.accent}) {
        colours << (c.rgb() & RGB_MASK);
    }
    return colours;
}

void settleLayouts() {
    for (int round = 0; round < 4; ++round) QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

}  // namespace

ScreenWalker::Language ScreenWalker::languageOf(const QWidget* subject) {
    if (subject->window()->layoutDirection() == Qt::RightToLeft) return Language::arabic;
    const AppLocalizations* localizations = AppLocalizations::of(subject);
    return localizations && !localizations->isEnglish() ? Language::arabic : Language::english;
}

QStringList ScreenWalker::walkAsItStands(QWidget* subject, Language language) {
    settleLayouts();
    Walk walk(language, QStringLiteral("%1 px").arg(subject->window()->width()));
    walk.visit(subject);
    return walk.findings();
}

int ScreenWalker::narrowWidthFor(const QWidget* window) {
    // A frameless dialog or a popup is placed and sized by the program; the user cannot narrow it.
    const Qt::WindowType type = window->windowType();
    if (window->windowFlags().testFlag(Qt::FramelessWindowHint) || type == Qt::Popup || type == Qt::ToolTip) return window->width();
    const int least = std::max(window->minimumWidth(), window->minimumSizeHint().width());
    // A main window goes no narrower than a small laptop's screen leaves; a dialog to its least.
    const int narrow = qobject_cast<const QDialog*>(window) || window->parentWidget() ? least : std::max(least, kNarrowMainWindow);
    return std::min(narrow, window->width());
}

QStringList ScreenWalker::walk(QWidget* subject, Language language) {
    const QStringList wide = walkAsItStands(subject, language);
    QStringList findings = wide;
    QWidget* window = subject->window();
    const QSize original = window->size();
    const int narrow = narrowWidthFor(window);
    if (narrow >= original.width()) return findings;
    int height = original.height();
    if (window->hasHeightForWidth()) height = std::max(height, window->heightForWidth(narrow));
    // Narrow, a window may hide the control that has the focus (the shell's sidebar, say): it gets
    // the focus back with its width, so that a picture taken after the walk shows it as before.
    const QPointer<QWidget> focused = QApplication::focusWidget();
    window->resize(narrow, height);
    // What was found at the full width is said once.
    static const QRegularExpression state(QStringLiteral("^\\[[^]]*\\] "));
    QSet<QString> seen;
    for (const QString& finding : wide) seen.insert(QString(finding).remove(state));
    for (const QString& finding : walkAsItStands(subject, language)) {
        if (!seen.contains(QString(finding).remove(state))) findings.append(finding);
    }
    window->resize(original);
    settleLayouts();
    if (focused && focused->isVisible() && QApplication::focusWidget() != focused) focused->setFocus(Qt::OtherFocusReason);
    return findings;
}

QStringList ScreenWalker::markupFindings(QWidget* subject) {
    MarkupWalk walk;
    walk.visit(subject);
    return walk.findings();
}

bool ScreenWalker::isAcceptableInArabic(const QString& text) {
    QString rest = text;
    for (const QString& fragment : fixedWording()) rest.replace(fragment, QStringLiteral(" "));
    // The fixture's names as whole words and the typed texts as they stand, a longer one before a
    // shorter one inside it, so that "Acme" leaves nothing of a typed "<b>Acme</b> & Sons" behind.
    struct Known {
        QString name;
        bool wholeWords;
    };
    std::vector<Known> known;
    const std::string test = runningTestName();
    for (const FixtureName& data : fixtureData()) {
        if (std::string_view(test).starts_with(data.suite)) known.push_back({data.name, true});
    }
    for (const QString& typed : textsTypedInThisTest()) known.push_back({typed, false});
    std::stable_sort(known.begin(), known.end(), [](const Known& a, const Known& b) { return a.name.size() > b.name.size(); });
    for (const Known& data : known) {
        if (!rest.contains(data.name)) continue;
        if (!data.wholeWords) {
            rest.replace(data.name, QStringLiteral(" "));
            continue;
        }
        rest.replace(QRegularExpression(QStringLiteral("(?<![A-Za-z])%1(?![A-Za-z])").arg(QRegularExpression::escape(data.name))),
                     QStringLiteral(" "));
    }
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    static const QRegularExpression latinWord(QStringLiteral("[A-Za-z]{2,}"));
    static const QRegularExpression functionKey(QStringLiteral("^F([1-9]|1[0-2])$"));
    static const QRegularExpression code(QStringLiteral("^[A-Z]{3}$"));
    for (const QString& token : rest.split(spaces, Qt::SkipEmptyParts)) {
        // Paths, addresses and file names, and identifiers that hold digits (J-9, INV-0001).
        const bool isPathOrName = token.contains(u'/') || token.contains(u'\\') || token.contains(u'@') ||
                                  (token.size() > 1 && token.contains(u'.') && !token.endsWith(u'.'));
        if (isPathOrName) continue;
        if (std::any_of(token.begin(), token.end(), [](QChar c) { return c.isDigit(); })) continue;
        for (auto match = latinWord.globalMatch(token); match.hasNext();) {
            const QString word = match.next().captured();
            if (allowedWords().contains(word) || functionKey.match(word).hasMatch() || code.match(word).hasMatch()) continue;
            return false;
        }
    }
    return true;
}

void ScreenWalker::rememberTypedText(const QString& text) {
    textsTypedInThisTest();
    if (std::any_of(text.begin(), text.end(), [](QChar c) { return c.isLetter() && c.unicode() < 0x80; })) {
        typedTexts().texts.append(text.trimmed());
    }
}

void ScreenWalker::forgetTypedTexts() { typedTexts() = {runningTestName(), {}}; }

void expectSoundScreen(QWidget* subject, const QString& point) {
    QStringList unexpected;
    for (const QString& finding : ScreenWalker::walk(subject, ScreenWalker::languageOf(subject)) + ScreenWalker::markupFindings(subject)) {
        if (!unexpected.contains(finding)) unexpected.append(finding);
    }
    if (unexpected.isEmpty()) return;
    ADD_FAILURE() << "The screen at \"" << point.toStdString() << "\" shows " << unexpected.size() << " fault(s):\n  "
                  << unexpected.join(QStringLiteral("\n  ")).toStdString();
}

namespace {

// Whether the focus ring shows: what `focused` draws differs from what it draws without the focus
// (`unfocused`, the same size) along all four sides of a box at least a few pixels wide and high:
// an outline, a ring or a filled highlight, not a text cursor blinking or a shade changing inside.
bool drawsFocusRing(const QImage& focused, const QImage& unfocused) {
    if (focused.isNull()) return false;
    // A control that changes its size with the focus shows it, if by its size.
    if (focused.size() != unfocused.size()) return true;
    const QImage a = focused.convertToFormat(QImage::Format_RGB32);
    const QImage b = unfocused.convertToFormat(QImage::Format_RGB32);
    const auto differs = [&](int x, int y) {
        const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
        return std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q)) >= 60;
    };
    QRect box;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (differs(x, y)) box |= QRect(x, y, 1, 1);
        }
    }
    constexpr int kLeast = 6, kBand = 3;
    if (box.width() < kLeast || box.height() < kLeast) return false;
    // Half of each side shows the change within a band of a few pixels from the box's edge.
    const auto sideShows = [&](bool horizontal, int from, int to) {
        int shown = 0, length = horizontal ? box.width() : box.height();
        for (int i = 0; i < length; ++i) {
            bool any = false;
            for (int d = from; d != to && !any; d += (to > from ? 1 : -1)) {
                any = horizontal ? differs(box.left() + i, d) : differs(d, box.top() + i);
            }
            if (any) ++shown;
        }
        return shown * 2 >= length;
    };
    return sideShows(true, box.top(), box.top() + kBand) && sideShows(true, box.bottom(), box.bottom() - kBand) &&
           sideShows(false, box.left(), box.left() + kBand) && sideShows(false, box.right(), box.right() - kBand);
}

}  // namespace

bool ScreenWalker::standsInView(const QWidget* control) {
    for (const QWidget* w = control; w && !w->isWindow(); w = w->parentWidget()) {
        const QWidget* parent = w->parentWidget();
        const auto* area = parent ? qobject_cast<const QAbstractScrollArea*>(parent->parentWidget()) : nullptr;
        if (!area || area->viewport() != parent) continue;
        const QRect inViewport(control->mapTo(parent, QPoint(0, 0)), control->size());
        const QRect shown = inViewport & parent->rect();
        const bool fits = inViewport.height() <= parent->height() && inViewport.width() <= parent->width();
        if (fits ? shown != inViewport : shown.isEmpty()) return false;
    }
    return true;
}

namespace {

// How `control` looks now: as a whole, and drawn alone without the controls inside it. A container
// whose insides take the focus next is judged by its own drawing, so that the ring drawn by what
// is inside it does not pass for its own.
struct Look {
    QImage whole;
    QImage alone;
};

Look lookOf(QWidget* control) {
    Look look{control->grab().toImage(), {}};
    QPixmap alone(control->size() * control->devicePixelRatioF());
    alone.setDevicePixelRatio(control->devicePixelRatioF());
    alone.fill(Qt::transparent);
    control->render(&alone, QPoint(), QRegion(), QWidget::DrawWindowBackground);
    look.alone = alone.toImage();
    return look;
}

struct TabWalkFindings {
    QStringList enter;
    QStringList focus;
};

// Presses Tab round `screen`'s window once; for every control reached inside `screen`, judges
// whether Enter presses it (push and tool buttons, twice) and, when `judgeFocus` is set, whether it
// stands in view and draws its focus ring.
TabWalkFindings walkTabStops(QWidget* screen, bool judgeFocus) {
    QWidget* window = screen->window();
    if (!window->isActiveWindow()) {
        QApplication::setActiveWindow(window);
        static_cast<void>(QTest::qWaitForWindowActive(window));
    }
    const QPointer<QWidget> start = QApplication::focusWidget();
    TabWalkFindings findings;
    QSet<QWidget*> reached;
    // The control last reached, as it was drawn with the focus, judged once the focus has left it.
    QPointer<QWidget> judged;
    Look judgedFocused;
    const auto judgeRing = [&] {
        if (!judged || !judged->isVisible()) return;
        const Look unfocused = lookOf(judged);
        const bool focusWentInside = judged->isAncestorOf(QApplication::focusWidget());
        const bool ringShows = focusWentInside ? drawsFocusRing(judgedFocused.alone, unfocused.alone)
                                               : drawsFocusRing(judgedFocused.whole, unfocused.whole);
        if (!ringShows) {
            findings.focus.append(QStringLiteral("%1: takes the focus without drawing a focus ring").arg(describe(judged)));
        }
        judged = nullptr;
    };
    // Far more than any screen's controls: the walk ends when the focus comes round.
    for (int step = 0; step < 600; ++step) {
        QWidget* before = controlOf(QApplication::focusWidget());
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window, Qt::Key_Tab);
        QWidget* now = controlOf(QApplication::focusWidget());
        if (now && now == before) {
            now = nextTabStop(now);
            if (now) now->setFocus(Qt::TabFocusReason);
            now = controlOf(now);
        }
        judgeRing();
        if (!now || reached.contains(now)) break;
        reached.insert(now);
        if (now != screen && !screen->isAncestorOf(now)) continue;
        if (judgeFocus) {
            if (!ScreenWalker::standsInView(now)) findings.focus.append(QStringLiteral("%1: takes the focus out of view").arg(describe(now)));
            judged = now;
            judgedFocused = lookOf(now);
        }
        const bool isPushOrTool = qobject_cast<QPushButton*>(now) || qobject_cast<QToolButton*>(now);
        auto* button = qobject_cast<QAbstractButton*>(now);
        if (!isPushOrTool || !button->isEnabled() || !button->isVisible()) continue;
        const QString text = button->text().isEmpty() ? button->toolTip() : withoutMnemonics(button->text());
        // A button answers every Enter, not only the first.
        if (!goesDownWithEnter(button)) {
            findings.enter.append(QStringLiteral("%1 \"%2\": Enter does not press it").arg(describe(button), text));
        } else if (!goesDownWithEnter(button)) {
            findings.enter.append(QStringLiteral("%1 \"%2\": a second Enter does not press it").arg(describe(button), text));
        }
    }
    judgeRing();
    if (start) start->setFocus(Qt::OtherFocusReason);
    return findings;
}

}  // namespace

QStringList ScreenWalker::enterFindings(QWidget* screen) { return walkTabStops(screen, false).enter; }

QStringList ScreenWalker::keyboardFindings(QWidget* screen) {
    const TabWalkFindings findings = walkTabStops(screen, true);
    return findings.enter + findings.focus;
}

void expectEnterPressesEveryButton(QWidget* screen, const QString& point) {
    const QStringList findings = ScreenWalker::enterFindings(screen);
    if (findings.isEmpty()) return;
    ADD_FAILURE() << "At \"" << point.toStdString() << "\", " << findings.size() << " button(s) ignore Enter:\n  "
                  << findings.join(QStringLiteral("\n  ")).toStdString();
}

QStringList ScreenWalker::staleThemeFindings(QWidget* subject, const AppTheme& before, const AppTheme& now) {
    QSet<QRgb> stale = coloursOf(before);
    stale.subtract(coloursOf(now));
    QStringList findings;
    const auto keeps = [&](const QWidget* widget, QRgb colour) {
        const QString finding = QStringLiteral("%1: its style sheet keeps %2 of the theme before").arg(describe(widget), QColor(colour).name());
        if (!findings.contains(finding)) findings << finding;
    };
    QList<QWidget*> widgets = subject->findChildren<QWidget*>();
    widgets.prepend(subject);
    for (const QWidget* widget : std::as_const(widgets)) {
        for (const QRgb colour : coloursNamedIn(widget->styleSheet())) {
            if (stale.contains(colour)) keeps(widget, colour);
        }
    }
    return findings;
}
