#include "features/help/presentation/help_screen.h"

#include "core/theme/app_theme.h"
#include "core/widgets/form_field.h"
#include "core/widgets/keyboard_row.h"
#include "core/widgets/kept_text_layouts.h"
#include "core/widgets/styled_label.h"
#include "core/widgets/ui_scope.h"
#include "features/help/presentation/financial_iq_card.h"
#include "features/help/presentation/help_text.h"
#include "features/shell/presentation/shell_icons.h"
#include "l10n/app_localizations.h"

#include <QApplication>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpacerItem>
#include <QTextLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Sent by the screen to itself when shown, to build the rows left for after the first frame.
constexpr QEvent::Type kBuildPendingRowsEvent = static_cast<QEvent::Type>(QEvent::User + 402);

// The room kept above the chosen answer and under "Try again" when the quiz's feedback is
// scrolled into sight, so they do not stand against the view's edges.
constexpr int kRevealMargin = 12;

// A row of the topic list: the topic's title on one line in the screen's one title font, cut short
// with an ellipsis when the list is narrower than the title. The row of the topic on show stands on
// the theme's secondary colour, as a chosen row does in the other lists. The row draws its title itself rather than holding a label, so that
// each of the 79 rows is one widget with no layout or font resolution of its own when the tab
// opens; its size is worked out once per title and font, and the title it draws whole is shaped
// once for the window, which keeps it for the next tab's row.
class HelpTopicRow : public KeyboardRow {
public:
    HelpTopicRow(std::function<void()> onActivate, QWidget* parent) : KeyboardRow(std::move(onActivate), false, parent) {}

    const QString& title() const { return title_; }
    // `advance` is the title's width in `font`, measured as `metrics` did; `fontKey` names the font.
    void setTitle(const QString& title, const QFont& font, const QString& fontKey, const QFontMetrics& metrics, int advance) {
        if (title == title_ && font == font_) return;
        title_ = title;
        font_ = font;
        fontKey_ = fontKey;
        advance_ = advance;
        line_.reset();
        hint_ = QSize(advance + 2 * kInset, heightFor(metrics));
        setAccessibleName(title);
        updateGeometry();
        update();
    }
    void setShown(bool shown) {
        if (shown == shown_) return;
        shown_ = shown;
        update();
    }
    bool isShown() const { return shown_; }
    // The height of every row whose title is in the font of `metrics`.
    static int heightFor(const QFontMetrics& metrics) { return metrics.height() + 14 + 2 * kBorderWidth; }

    QSize sizeHint() const override { return hint_; }
    QSize minimumSizeHint() const override { return {2 * kInset, hint_.height()}; }

protected:
    void paintEvent(QPaintEvent* event) override {
        if (shown_) {
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            QPainterPath path;
            path.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 12, 12);
            p.fillPath(path, AppTheme::of(this).scheme().secondary);
        }
        KeyboardRow::paintEvent(event);
        QPainter p(this);
        p.setLayoutDirection(layoutDirection());
        p.setFont(font_);
        const AppTheme& theme = AppTheme::of(this);
        p.setPen(shown_ ? theme.scheme().onSecondary : theme.typography().body.color);
        // The title stands inside the reserved border, with room on both sides.
        const QRect box = rect().adjusted(kInset, kBorderWidth, -kInset, -kBorderWidth);
        // A title narrower than the box by a whole pixel fits however its width was rounded, and
        // is drawn whole without measuring it again.
        if (advance_ >= box.width()) {
            p.drawText(box, Qt::AlignVCenter | Qt::AlignLeading | Qt::TextSingleLine,
                       QFontMetrics(font_).elidedText(title_, Qt::ElideRight, box.width()));
            return;
        }
        drawWhole(p, box);
    }
    bool event(QEvent* event) override {
        if (event->type() == QEvent::LayoutDirectionChange) line_.reset();
        if (event->type() == QEvent::Polish) {
            // The row paints itself whole from the theme, and the window's style sheet has no rule
            // for it: polishing it under the sheet would only match every rule against it to find
            // none, for each of the rows a tab opens with.
            setAttribute(Qt::WA_WState_Polished);
            return true;
        }
        return KeyboardRow::event(event);
    }

private:
    static constexpr int kInset = kBorderWidth + 10;

    // Draws the whole title as drawText would, centred upright and at the leading side of `box`,
    // from the line the window keeps.
    void drawWhole(QPainter& p, const QRect& box) {
        if (!line_) {
            const UiScope* scope = UiScope::of(this);
            if (!scope) {
                p.drawText(box, Qt::AlignVCenter | Qt::AlignLeading | Qt::TextSingleLine, title_);
                return;
            }
            line_ = scope->keptTextLayouts().line(title_, font_, fontKey_, layoutDirection(), this);
        }
        if (line_->lineCount() == 0) return;
        const QTextLine line = line_->lineAt(0);
        const qreal x = layoutDirection() == Qt::RightToLeft ? box.width() - line.horizontalAdvance() : 0;
        const qreal y = (box.height() - (line.ascent() + line.descent())) / 2;
        line.draw(&p, QPointF(box.x() + x, box.y() + y));
    }

    QString title_;
    QFont font_;
    QString fontKey_;
    int advance_ = 0;
    QSize hint_;
    bool shown_ = false;
    std::shared_ptr<const QTextLayout> line_;
};

// The thin upright line between the list and the topic, in the outline colour.
class VerticalDivider : public QWidget {
public:
    explicit VerticalDivider(QWidget* parent) : QWidget(parent) { setFixedWidth(1); }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), AppTheme::of(this).scheme().outline); }
};

// Holds the topic list's layout while rows are shown, hidden or added, and lays the list out once
// when let go: each row shown in a shown list would otherwise lay out the whole list again.
class ListHold {
public:
    ListHold(QLayout* rows, QWidget* list) : rows_(rows), list_(list) { rows_->setEnabled(false); }
    ~ListHold() {
        rows_->setEnabled(true);
        if (list_->isVisible()) rows_->activate();
    }
    ListHold(const ListHold&) = delete;
    ListHold& operator=(const ListHold&) = delete;

private:
    QLayout* rows_;
    QWidget* list_;
};

QScrollArea* plainScrollArea(QWidget* parent) {
    auto* scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    // The rows and the answers take the focus, not the areas around them.
    scroll->setFocusPolicy(Qt::NoFocus);
    return scroll;
}

}  // namespace

HelpScreen::HelpScreen(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("helpScreen"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(12);

    auto* header = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    title_ = new StyledLabel([](const AppTheme& t) { return t.textTheme().titleLarge; }, this);
    title_->setObjectName(QStringLiteral("helpTitle"));
    titles->addWidget(title_);
    subtitle_ = new HelpText(TextStyles::secondary(), this);
    titles->addWidget(subtitle_);
    header->addLayout(titles, 1);
    // The update check panel is put here, at the header's end side.
    updateSlot_ = new QHBoxLayout;
    updateSlot_->setContentsMargins(0, 0, 0, 0);
    header->addLayout(updateSlot_);
    layout->addLayout(header);

    search_ = new QLineEdit(this);
    search_->setObjectName(QStringLiteral("helpSearchField"));
    keepTextAtWindowStart(search_);
    search_->installEventFilter(this);
    layout->addWidget(search_);

    auto* split = new QHBoxLayout;
    split->setSpacing(12);
    auto* listScroll = plainScrollArea(this);
    listScroll->setObjectName(QStringLiteral("helpTopicList"));
    list_ = new QWidget(listScroll);
    rows_ = new QVBoxLayout(list_);
    rows_->setContentsMargins(0, 0, 4, 0);
    rows_->setSpacing(0);
    rows_->addStretch();
    listScroll->setWidget(list_);
    split->addWidget(listScroll, 2);
    split->addWidget(new VerticalDivider(this));

    viewScroll_ = plainScrollArea(this);
    viewScroll_->setObjectName(QStringLiteral("helpTopicView"));
    auto* viewHost = new QWidget(viewScroll_);
    auto* viewLayout = new QVBoxLayout(viewHost);
    viewLayout->setContentsMargins(12, 0, 12, 8);
    viewLayout->setSpacing(0);
    card_ = new FinancialIqCard(viewHost);
    viewLayout->addWidget(card_);
    viewLayout->addStretch();
    viewScroll_->setWidget(viewHost);
    split->addWidget(viewScroll_, 3);
    layout->addLayout(split, 1);

    // An answer brings up the verdict and the explanation under the answers, and moves the focus to
    // "Try again" under them. They come into sight once the layouts have made room for them, and
    // stay in sight while the text around them settles (wrapping, the scroll range growing), for
    // as long as the focus stays on the card.
    connect(card_, &FinancialIqCard::answered, this, [this] {
        revealsAnswer_ = true;
        revealAnswer();
    });
    connect(viewScroll_->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { revealAnswer(); });
    card_->installEventFilter(this);
    card_->tryAgainButton()->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (revealsAnswer_ && !(now && card_->isAncestorOf(now))) revealsAnswer_ = false;
    });

    connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) {
        query_ = text;
        refresh();
    });
    retranslate();
}

void HelpScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The tab may have been made for a smaller window than the one it opens in.
    buildRowsThatFit();
    // The paint the showing asked for waits in the queue at low priority; the rows not built yet
    // follow it.
    if (pendingRowsRoom_) QCoreApplication::postEvent(this, new QEvent(kBuildPendingRowsEvent), Qt::LowEventPriority - 1);
    if (!isFocusPending_) return;
    isFocusPending_ = false;
    search_->setFocus(Qt::OtherFocusReason);
}

QStringList HelpScreen::listedTitles() const {
    QStringList titles;
    for (int i = 0; i < rows_->count(); ++i) {
        auto* row = dynamic_cast<HelpTopicRow*>(rows_->itemAt(i)->widget());
        if (row && !row->isHidden()) titles << row->title();
    }
    // Rows wait to be built only while nothing is searched, so every one of them is listed.
    if (pendingRowsRoom_) {
        for (const HelpTopic& topic : topics_.topics()) {
            if (!rowByKey_.contains(topic.key)) titles << topic.title;
        }
    }
    return titles;
}

QString HelpScreen::shownTitle() const {
    if (!view_) return {};
    auto* title = view_->findChild<HelpText*>(QStringLiteral("helpTopicTitle"));
    return title ? title->text() : QString();
}

QStringList HelpScreen::shownParagraphs() const {
    QStringList paragraphs;
    if (!view_) return paragraphs;
    for (const HelpText* text : view_->findChildren<HelpText*>(QStringLiteral("helpParagraph"))) paragraphs << text->text();
    return paragraphs;
}

void HelpScreen::retranslate() {
    const AppLocalizations& l = AppLocalizations::require(this);
    const AppTheme& theme = AppTheme::of(this);
    title_->setText(l.text("Help & Documentation", "المساعدة والتوثيق"));
    subtitle_->setText(l.text("What each part of Kelvaro does and how to use it.", "وظيفة كل جزء من كلفارو وكيفية استخدامه."));
    search_->setPlaceholderText(l.text("Search topics…", "ابحث في المواضيع…"));
    dressSearchField(search_, theme.scheme().onSurfaceVariant);
    // One font shared by every title of the list, made here once rather than on each row.
    titleFont_ = theme.typography().body.font();
    titleFontKey_ = titleFont_.key() + u'|' + titleFont_.families().join(u',');
    if (noTopic_) noTopic_->setText(noTopicText());
    if (topicsLanguage_ != l.language()) {
        topics_ = HelpTopicSearch(helpTopics(l));
        topicsLanguage_ = l.language();
    }
    rebuildRows();
    refresh();
}

void HelpScreen::rebuildRows() {
    // One row per topic, made once; a search only hides and shows them, a change of language or
    // theme retitles them.
    if (!rowByKey_.empty()) {
        buildPendingRows();
        retitleRows();
        return;
    }
    // The first frame needs only the rows the window has room for. The others are built right
    // after it, and their room is held meanwhile, so that the list and its scroll bar already
    // stand as they will.
    buildRowsThatFit();
}

void HelpScreen::buildRowsThatFit() {
    if (!rowByKey_.empty() && !pendingRowsRoom_) return;
    const std::vector<HelpTopic>& topics = topics_.topics();
    const int rowHeight = HelpTopicRow::heightFor(QFontMetrics(titleFont_));
    const auto wanted = std::min(topics.size(), static_cast<std::size_t>(listRoomAtMost() / rowHeight + 1));
    if (!rowByKey_.empty() && rowByKey_.size() >= wanted) return;
    // Rows added to a shown list stay hidden until shown, and are listed only while nothing is
    // searched, as every waiting row is.
    const bool isShown = list_->isVisible();
    const ListHold hold(rows_, list_);
    for (std::size_t i = rowByKey_.size(); i < wanted; ++i) {
        addRow(topics[i]);
        if (isShown) lastRow_->show();
    }
    const int room = static_cast<int>(topics.size() - wanted) * rowHeight;
    if (!pendingRowsRoom_ && room > 0) {
        pendingRowsRoom_ = new QSpacerItem(0, room, QSizePolicy::Minimum, QSizePolicy::Fixed);
        rows_->insertItem(rows_->count() - 1, pendingRowsRoom_);
    } else if (pendingRowsRoom_ && room > 0) {
        pendingRowsRoom_->changeSize(0, room, QSizePolicy::Minimum, QSizePolicy::Fixed);
        rows_->invalidate();
    } else if (pendingRowsRoom_) {
        rows_->removeItem(pendingRowsRoom_);
        delete pendingRowsRoom_;
        pendingRowsRoom_ = nullptr;
    }
    list_->updateGeometry();
}

void HelpScreen::addRow(const HelpTopic& topic) {
    auto* row = new HelpTopicRow([this, key = topic.key] { select(key); }, list_);
    row->setObjectName(QStringLiteral("helpRow-") + topic.key);
    row->installEventFilter(this);
    // Every help tab of the window lists the same titles in the same font, so the window keeps
    // their widths.
    const QFontMetrics metrics(titleFont_);
    row->setTitle(topic.title, titleFont_, titleFontKey_, metrics,
                  UiScope::of(this)->keptTextLayouts().advance(metrics, titleFontKey_, topic.title));
    rows_->insertWidget(pendingRowsRoom_ ? rows_->indexOf(pendingRowsRoom_) : rows_->count() - 1, row);
    // The rows follow the search field in the Tab order, whatever else was made before them.
    QWidget::setTabOrder(lastRow_ ? lastRow_ : static_cast<QWidget*>(search_), row);
    lastRow_ = row;
    rowByKey_[topic.key] = row;
}

void HelpScreen::buildPendingRows() {
    if (!pendingRowsRoom_) return;
    const ListHold hold(rows_, list_);
    for (const HelpTopic& topic : topics_.topics()) {
        if (rowByKey_.contains(topic.key)) continue;
        addRow(topic);
        // A row added to a shown list stays hidden until shown; every waiting row is listed.
        lastRow_->show();
    }
    rows_->removeItem(pendingRowsRoom_);
    delete pendingRowsRoom_;
    pendingRowsRoom_ = nullptr;
}

int HelpScreen::listRoomAtMost() const {
    // The list has the window's height at most, less the screen's margins, its header's title and
    // its search field above it, and the room between them.
    const QMargins margins = layout()->contentsMargins();
    const int above = margins.top() + margins.bottom() + 2 * layout()->spacing() + title_->sizeHint().height() +
                      search_->sizeHint().height();
    return std::max(0, window()->height() - above);
}

void HelpScreen::retitleRows() {
    KeptTextLayouts& advances = UiScope::of(this)->keptTextLayouts();
    const QFontMetrics metrics(titleFont_);
    for (const HelpTopic& topic : topics_.topics()) {
        static_cast<HelpTopicRow*>(rowByKey_.at(topic.key))
            ->setTitle(topic.title, titleFont_, titleFontKey_, metrics, advances.advance(metrics, titleFontKey_, topic.title));
    }
    list_->updateGeometry();
}

void HelpScreen::select(const QString& key) {
    selectedKey_ = key;
    refresh();
}

void HelpScreen::refresh() {
    const std::vector<HelpTopic>& topics = topics_.topics();
    const std::vector<HelpTopic> retained = topics_.matching(query_);
    std::optional<HelpTopic> shown;
    for (const HelpTopic& topic : retained) {
        if (selectedKey_ && topic.key == *selectedKey_) shown = topic;
    }
    if (!shown && !retained.empty()) shown = retained.front();
    // A search hides rows anywhere in the list, so it needs them all.
    if (!query_.isEmpty() || (shown && !rowByKey_.contains(shown->key))) buildPendingRows();

    std::size_t next = 0;
    const ListHold hold(rows_, list_);
    for (const HelpTopic& topic : topics) {
        const auto found = rowByKey_.find(topic.key);
        if (found == rowByKey_.end()) continue;
        auto* row = static_cast<HelpTopicRow*>(found->second);
        const bool kept = next < retained.size() && retained[next].key == topic.key;
        if (kept) ++next;
        if (row->isHidden() == kept) row->setVisible(kept);
        row->setShown(shown && shown->key == topic.key);
    }
    showTopic(shown);
}

void HelpScreen::showTopic(const std::optional<HelpTopic>& topic) {
    const QString language = AppLocalizations::require(this).localeName();
    const std::optional<QString> key = topic ? std::optional(topic->key) : std::nullopt;
    if (key == shownKey_ && language == shownLanguage_ && (view_ || !topic)) return;
    const bool sameTopic = key == shownKey_;
    shownKey_ = key;
    shownLanguage_ = language;
    auto* viewLayout = static_cast<QVBoxLayout*>(viewScroll_->widget()->layout());
    if (view_) {
        view_->hide();
        view_->deleteLater();
        view_ = nullptr;
    }
    showNoTopic(!topic);
    if (!topic) {
        card_->hide();
        return;
    }
    view_ = new QWidget(viewScroll_->widget());
    view_->setObjectName(topic->key);
    auto* column = new QVBoxLayout(view_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* title = new HelpText(topic->title, [](const AppTheme& t) { return t.textTheme().titleMedium; }, view_);
    title->setObjectName(QStringLiteral("helpTopicTitle"));
    column->addWidget(title);
    column->addSpacing(10);
    for (const QString& paragraph : topic->paragraphs()) {
        auto* text = new HelpText(paragraph, TextStyles::body(), view_);
        text->setObjectName(QStringLiteral("helpParagraph"));
        column->addWidget(text);
        column->addSpacing(8);
    }
    column->addSpacing(12);
    viewLayout->insertWidget(0, view_);
    card_->setTopic(topic->key);
    if (!sameTopic) viewScroll_->verticalScrollBar()->setValue(0);
}

QString HelpScreen::noTopicText() const {
    return AppLocalizations::require(this).text("Select a topic on the left.", "اختر موضوعًا من القائمة على اليسار.");
}

void HelpScreen::showNoTopic(bool shown) {
    if (!shown) {
        if (noTopic_) noTopic_->hide();
        return;
    }
    // Made the first time a search matches nothing: most tabs never show it.
    if (!noTopic_) {
        auto* viewLayout = static_cast<QVBoxLayout*>(viewScroll_->widget()->layout());
        noTopic_ = new StyledLabel(noTopicText(), TextStyles::labelMedium(), viewScroll_->widget());
        noTopic_->setObjectName(QStringLiteral("helpNoTopic"));
        noTopic_->setAlignment(Qt::AlignCenter);
        viewLayout->insertWidget(viewLayout->indexOf(card_), noTopic_, 1);
    }
    noTopic_->show();
}

void HelpScreen::moveRowFocus(QWidget* from, int step) {
    buildPendingRows();
    std::vector<QWidget*> visible;
    for (int i = 0; i < rows_->count(); ++i) {
        QWidget* row = rows_->itemAt(i)->widget();
        if (row && !row->isHidden()) visible.push_back(row);
    }
    if (visible.empty()) return;
    const auto at = std::find(visible.begin(), visible.end(), from);
    if (at == visible.end()) {
        if (step > 0) visible.front()->setFocus(Qt::TabFocusReason);
        return;
    }
    const auto index = (at - visible.begin()) + step;
    if (index < 0) {
        search_->setFocus(Qt::BacktabFocusReason);
    } else if (index < static_cast<std::ptrdiff_t>(visible.size())) {
        visible[static_cast<std::size_t>(index)]->setFocus(Qt::TabFocusReason);
        static_cast<QScrollArea*>(list_->parentWidget()->parentWidget())->ensureWidgetVisible(visible[static_cast<std::size_t>(index)]);
    }
}

void HelpScreen::revealAnswer() {
    if (!revealsAnswer_) return;
    const QRect feedback = card_->feedbackRect();
    if (feedback.isEmpty() || !card_->isVisible()) {
        revealsAnswer_ = false;
        return;
    }
    QScrollBar* bar = viewScroll_->verticalScrollBar();
    const int top = card_->mapTo(viewScroll_->widget(), feedback.topLeft()).y() - kRevealMargin;
    const int bottom = top + feedback.height() + 2 * kRevealMargin;
    const int shown = viewScroll_->viewport()->height();
    int value = bar->value();
    if (bottom > value + shown) value = bottom - shown;
    // Taller than the view, the chosen answer and the verdict under it come first.
    if (top < value) value = top;
    bar->setValue(value);
}

bool HelpScreen::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == card_ || watched == card_->tryAgainButton()) &&
        (event->type() == QEvent::Move || event->type() == QEvent::Resize || event->type() == QEvent::Show)) {
        revealAnswer();
        return QWidget::eventFilter(watched, event);
    }
    // Down from the search field goes into the list; Up and Down walk the listed rows.
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Down || key->key() == Qt::Key_Up) && key->modifiers() == Qt::NoModifier) {
            auto* widget = static_cast<QWidget*>(watched);
            if (watched == search_ && key->key() == Qt::Key_Up) return false;
            moveRowFocus(widget, key->key() == Qt::Key_Down ? 1 : -1);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

bool HelpScreen::event(QEvent* event) {
    if (event->type() == kBuildPendingRowsEvent) {
        buildPendingRows();
        return true;
    }
    if (event->type() == kUiScopeChangedEvent) retranslate();
    return QWidget::event(event);
}
