/*
 * Shows one multiple-choice question under a help topic and, once an answer is picked, the
 * verdict, the explanation and a way to try again. Setting a topic rebuilds the texts, and a
 * picked box calls back into the card with its index. The card stores that index in chosen_ and
 * derives from it the state of the boxes and what is visible: empty means the question is open,
 * set means it is locked. A change of language or theme rebuilds the texts and leaves chosen_
 * alone.
 */
#include "features/help/presentation/financial_iq_card.h"

#include "core/theme/app_theme.h"
#include "core/widgets/rounded_frame.h"
#include "core/widgets/styled_label.h"
#include "core/widgets/ui_scope.h"
#include "features/help/presentation/financial_iq.h"
#include "features/help/presentation/help_text.h"
#include "l10n/app_localizations.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Used both to reserve room beside the answer text and to paint the mark, so the two stay in step.
constexpr int kIconSize = 16;
constexpr int kAnswersPerQuestion = 4;

// Unanswered boxes and the ones neither chosen nor correct share the plain outline colour.
QColor stateColour(const AppTheme& theme, IqOptionState state) {
    switch (state) {
    case IqOptionState::correct: return theme.semantic().success;
    case IqOptionState::chosenWrong: return theme.semantic().danger;
    default: return theme.scheme().outline;
    }
}

// The small outlined head in profile beside "Financial IQ", drawn in the primary colour.
class ThinkingHeadIcon : public QWidget {
public:
    // The path below is drawn in fixed coordinates for this 18 by 18 box, so another size would
    // need new coordinates.
    explicit ThinkingHeadIcon(QWidget* parent) : QWidget(parent) { setFixedSize(18, 18); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Mirrors the head for right-to-left layouts: a point at x lands at width minus x, so the
        // tip at 16.8 is drawn at 1.2. The shift has to come before the flip, or the head would
        // land outside the widget.
        if (layoutDirection() == Qt::RightToLeft) {
            p.translate(width(), 0);
            p.scale(-1, 1);
        }
        p.setPen(QPen(AppTheme::of(this).scheme().primary, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        QPainterPath head;
        head.moveTo(6, 16.5);
        head.lineTo(6, 13);
        head.cubicTo(3, 11.5, 2, 9, 2.5, 6.5);
        head.cubicTo(3.2, 3, 6.2, 1.5, 9.2, 1.5);
        head.cubicTo(13, 1.5, 15.5, 4, 15.5, 7.2);
        head.lineTo(16.8, 10);
        head.lineTo(15.3, 10.4);
        head.lineTo(15.3, 12.5);
        head.cubicTo(15.3, 13.4, 14.6, 14, 13.7, 14);
        head.lineTo(12.2, 14);
        head.lineTo(12.2, 16.5);
        p.drawPath(head);
        p.drawEllipse(QPointF(9, 7), 2.4, 2.4);
    }
};

}  // namespace

IqAnswerOption::IqAnswerOption(const QString& text, QWidget* parent) : QWidget(parent) {
    // Makes Qt send the hover events that event() turns into repaints.
    setAttribute(Qt::WA_Hover);
    auto* layout = new QHBoxLayout(this);
    label_ = new HelpText(text, TextStyles::labelMedium(), this);
    // Lets clicks on the text reach the box itself, where the pick is handled.
    label_->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(label_, 1);
    placeText();
    setState(IqOptionState::unanswered, {});
}

void IqAnswerOption::placeText() {
    // Room for the mark at the end side of the box, which is the left in Arabic.
    const int mark = 12 + kIconSize + 8;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // Layout margins are physical left and right and are not mirrored by Qt, so they are swapped
    // by hand. The mark's side gets 12 + 16 + 8 = 36 pixels and the other side 12.
    layout()->setContentsMargins(rtl ? mark : 12, 8, rtl ? 12 : mark, 8);
}

QString IqAnswerOption::text() const { return label_->text(); }

void IqAnswerOption::setText(const QString& text) { label_->setText(text); }

// The callback doubles as the switch for whether the box can be picked. Without one it takes no
// focus, shows the plain arrow and ignores keys and clicks.
void IqAnswerOption::setState(IqOptionState state, std::function<void()> onPick) {
    state_ = state;
    onPick_ = std::move(onPick);
    setFocusPolicy(onPick_ ? Qt::StrongFocus : Qt::NoFocus);
    setCursor(onPick_ ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // Changing the focus policy does not take away a focus the box already has, so it is given up
    // here.
    if (!onPick_ && hasFocus()) clearFocus();
    restyle();
}

void IqAnswerOption::restyle() {
    const AppTheme& theme = AppTheme::of(this);
    const QColor colour = stateColour(theme, state_);
    // The picker keeps a copy of the colour, which would go stale when the theme changes. That is
    // why event() calls restyle again after a scope change.
    label_->setStylePicker([colour, state = state_](const AppTheme& t) {
        TextStyle style = t.textTheme().labelMedium;
        return state == IqOptionState::correct || state == IqOptionState::chosenWrong ? style.withColor(colour) : style;
    });
    update();
}

void IqAnswerOption::paintEvent(QPaintEvent*) {
    const AppTheme& theme = AppTheme::of(this);
    const QColor colour = stateColour(theme, state_);
    QPainter p(this);
    QBrush fill = Qt::NoBrush;
    // Focus wins over hover, and hover tints a box only while it can still be picked.
    if (hasFocus()) {
        fill = withOpacity(theme.scheme().primary, 0.06);
    } else if (onPick_ && underMouse()) {
        fill = withOpacity(theme.scheme().primary, 0.04);
    }
    const QPen border(hasFocus() ? theme.scheme().primary : colour, hasFocus() ? 1.5 : 1);
    RoundedFrame{0.75, 6, border, fill}.paint(p, rect());
    p.setRenderHint(QPainter::Antialiasing);
    if (state_ != IqOptionState::correct && state_ != IqOptionState::chosenWrong) return;
    // The mark stands at the end side of the box: the right in English, the left in Arabic.
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // Matches the margins in placeText: in a box 300 wide the mark starts at 272 and the text's
    // room ends at 264, which leaves a gap of 8.
    const qreal x = rtl ? 12 : width() - 12 - kIconSize;
    const QRectF mark(x, (height() - kIconSize) / 2.0, kIconSize, kIconSize);
    p.setPen(QPen(colour, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    if (state_ == IqOptionState::correct) {
        QPainterPath check;
        check.moveTo(mark.left() + 2.5, mark.center().y() + 0.5);
        check.lineTo(mark.left() + 6.5, mark.bottom() - 3.5);
        check.lineTo(mark.right() - 2, mark.top() + 3.5);
        p.drawPath(check);
    } else {
        const QRectF cross = mark.adjusted(3.5, 3.5, -3.5, -3.5);
        p.drawLine(cross.topLeft(), cross.bottomRight());
        p.drawLine(cross.topRight(), cross.bottomLeft());
    }
}

void IqAnswerOption::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    // Repeats from a held key are passed over, so a key still down from Try again does not answer
    // the question as the focus arrives.
    if (onPick_ && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) && !event->isAutoRepeat()) {
        event->accept();
        // The pick leads through choose and refreshStates back to setState, which replaces
        // onPick_. Calling a copy keeps the running function alive until it returns.
        const std::function<void()> pick = onPick_;
        pick();
        return;
    }
    QWidget::keyPressEvent(event);
}

void IqAnswerOption::mouseReleaseEvent(QMouseEvent* event) {
    // A release outside the box picks nothing, so the user can still drag away after pressing.
    if (onPick_ && rect().contains(event->position().toPoint()) && event->button() == Qt::LeftButton) {
        // Copied for the same reason as in keyPressEvent.
        const std::function<void()> pick = onPick_;
        pick();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

bool IqAnswerOption::event(QEvent* event) {
    if (event->type() == kUiScopeChangedEvent) restyle();
    if (event->type() == QEvent::LayoutDirectionChange) placeText();
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut || event->type() == QEvent::HoverEnter ||
        event->type() == QEvent::HoverLeave) {
        update();
    }
    return QWidget::event(event);
}

FinancialIqCard::FinancialIqCard(QWidget* parent) : CardBox(parent) {
    setObjectName(QStringLiteral("financialIqCard"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->setSpacing(10);
    auto* header = new QHBoxLayout;
    header->setSpacing(6);
    header->addWidget(new ThinkingHeadIcon(this));
    header_ = new StyledLabel([](const AppTheme& t) {
        TextStyle s = t.textTheme().labelLarge;
        s.weight = 700;
        return s;
    }, this);
    header->addWidget(header_);
    header->addStretch();
    layout->addLayout(header);
    prompt_ = new HelpText(TextStyles::body(), this);
    prompt_->setObjectName(QStringLiteral("iqPrompt"));
    layout->addWidget(prompt_);
    optionsLayout_ = new QVBoxLayout;
    optionsLayout_->setSpacing(6);
    layout->addLayout(optionsLayout_);
    // Every question has four answers. Their boxes are made here, between the question and "Try
    // again", and reused by every topic, so that they stand there in the Tab order too however
    // late a topic is shown.
    for (int i = 0; i < kAnswersPerQuestion; ++i) addOption();
    verdict_ = new StyledLabel(TextStyles::bodyStrong(), this);
    verdict_->setObjectName(QStringLiteral("iqVerdict"));
    layout->addWidget(verdict_);
    explanation_ = new HelpText(TextStyles::labelSmall(), this);
    explanation_->setObjectName(QStringLiteral("iqExplanation"));
    layout->addWidget(explanation_);
    tryAgain_ = new QPushButton(this);
    tryAgain_->setObjectName(QStringLiteral("iqTryAgain"));
    tryAgain_->setProperty("variant", QStringLiteral("text"));
    // Inside a dialog a push button would otherwise become a candidate for the Enter key pressed
    // elsewhere.
    tryAgain_->setAutoDefault(false);
    layout->addWidget(tryAgain_, 0, Qt::AlignLeading);
    // The choice is cleared first, so that refreshStates makes the boxes pickable again. It also
    // hides this button, which may hold the focus, so the focus is handed to the first answer.
    connect(tryAgain_, &QPushButton::clicked, this, [this] {
        chosen_.reset();
        refreshStates();
        if (!options_.empty()) options_.front()->setFocus(Qt::OtherFocusReason);
    });
    // Stays hidden until setTopic finds a question.
    hide();
}

void FinancialIqCard::setTopic(const QString& topicKey) {
    // Setting the same topic again keeps the answer already given.
    if (topicKey == topic_) return;
    topic_ = topicKey;
    chosen_.reset();
    rebuild();
}

// The label holds a text even while it is hidden, so chosen_ decides whether there is a verdict.
QString FinancialIqCard::verdict() const { return chosen_ ? verdict_->text() : QString(); }

void FinancialIqCard::addOption() {
    auto* option = new IqAnswerOption(QString(), this);
    // The number is the count before the box is added, so the first one is iqOption0.
    option->setObjectName(QStringLiteral("iqOption%1").arg(allOptions_.size()));
    optionsLayout_->addWidget(option);
    allOptions_.push_back(option);
}

void FinancialIqCard::rebuild() {
    const std::vector<IqQuestion> questions = FinancialIq::forTopic(topic_);
    hasQuestion_ = !questions.empty();
    setVisible(hasQuestion_);
    if (!hasQuestion_) return;
    const AppLocalizations& l = AppLocalizations::require(this);
    // A topic with several questions shows the first in bank order.
    const IqQuestion& question = questions.front();
    header_->setText(l.text("Financial IQ", "الذكاء المالي"));
    prompt_->setText(question.promptFor(l.localeName()));
    const QStringList& answers = question.optionsFor(l.localeName());
    while (allOptions_.size() < static_cast<std::size_t>(answers.size())) addOption();
    // options_ is the part of the boxes in use. With four boxes and three answers it holds the
    // first three, and the loop below hides the fourth. It must be filled before refreshStates,
    // which walks through it.
    options_.assign(allOptions_.begin(), allOptions_.begin() + answers.size());
    for (std::size_t i = 0; i < allOptions_.size(); ++i) {
        const bool used = i < options_.size();
        if (used) allOptions_[i]->setText(answers[static_cast<int>(i)]);
        allOptions_[i]->setVisible(used);
    }
    explanation_->setText(question.whyFor(l.localeName()));
    tryAgain_->setText(l.text("Try again", "حاول مرة أخرى"));
    refreshStates();
}

void FinancialIqCard::choose(int index) {
    // Only the first pick counts until Try again clears it.
    if (chosen_) return;
    chosen_ = index;
    refreshStates();
    // The button can take the focus only once refreshStates has made it visible. The signal goes
    // out last, when feedbackRect already has an answer to measure from.
    tryAgain_->setFocus(Qt::OtherFocusReason);
    emit answered();
}

// The area from the chosen answer down to Try again, over the full width and in the card's own
// coordinates. An answer at top 80 and a button ending at 260 give a height of 181, as both edges
// count. Empty while nothing is chosen.
QRect FinancialIqCard::feedbackRect() const {
    if (!chosen_ || *chosen_ >= static_cast<int>(options_.size())) return {};
    const QWidget* answer = options_[static_cast<std::size_t>(*chosen_)];
    return QRect(QPoint(0, answer->geometry().top()), QPoint(width() - 1, tryAgain_->geometry().bottom()));
}

void FinancialIqCard::refreshStates() {
    if (!hasQuestion_) return;
    const std::vector<IqQuestion> questions = FinancialIq::forTopic(topic_);
    const int correct = questions.front().correctIndex;
    // Read before the loop, because setState takes the focus away from boxes that can no longer be
    // picked.
    const bool wasFocused = std::any_of(options_.begin(), options_.end(), [](QWidget* w) { return w->hasFocus(); });
    for (int i = 0; i < static_cast<int>(options_.size()); ++i) {
        if (!chosen_) {
            // The index is captured by value, so each box reports its own position. After a pick
            // the correct box is tested first: with 2 correct and 0 chosen, box 2 is marked
            // correct, box 0 wrong, and 1 and 3 stay plain.
            options_[i]->setState(IqOptionState::unanswered, [this, i] { choose(i); });
        } else if (i == correct) {
            options_[i]->setState(IqOptionState::correct, {});
        } else if (i == *chosen_) {
            options_[i]->setState(IqOptionState::chosenWrong, {});
        } else {
            options_[i]->setState(IqOptionState::other, {});
        }
    }
    const AppLocalizations& l = AppLocalizations::require(this);
    const bool right = chosen_ && *chosen_ == correct;
    verdict_->setText(right ? l.text("Correct.", "إجابة صحيحة.") : l.text("Not quite.", "ليست الإجابة الصحيحة."));
    verdict_->setStylePicker([right](const AppTheme& t) {
        TextStyle s = t.typography().body;
        s.weight = 700;
        return s.withColor(right ? t.semantic().success : t.semantic().warning);
    });
    verdict_->setVisible(chosen_.has_value());
    explanation_->setVisible(chosen_.has_value());
    tryAgain_->setVisible(chosen_.has_value());
    // Comes after the button is shown, and keeps the keyboard inside the card when the box that
    // had it was locked.
    if (wasFocused && chosen_) tryAgain_->setFocus(Qt::OtherFocusReason);
}

bool FinancialIqCard::event(QEvent* event) {
    if (event->type() == kUiScopeChangedEvent && hasQuestion_) {
        // The language may have changed: the same question in the other language, keeping the answer.
        rebuild();
    }
    return CardBox::event(event);
}
