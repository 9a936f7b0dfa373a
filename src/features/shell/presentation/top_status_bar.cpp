#include "features/shell/presentation/top_status_bar.h"

#include "core/localization/accounting_labels.h"
#include "core/localization/bidi_isolate.h"
#include "core/theme/app_theme.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/styled_label.h"
#include "core/widgets/ui_scope.h"
#include "features/shell/presentation/nav_icon.h"
#include "l10n/app_localizations.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>

#include <algorithm>

// A row shown at its natural width, its end edge held to the end of the space it has: when the
// space is too small, what may shorten (an eliding name) gives way first, then the beginning is cut.
class EndAnchoredRow : public QWidget {
public:
    explicit EndAnchoredRow(QWidget* parent) : QWidget(parent) {
        content_ = new QWidget(this);
        layout_ = new QHBoxLayout(content_);
        layout_->setContentsMargins(0, 0, 0, 0);
        layout_->setSpacing(0);
    }
    QHBoxLayout* layout() const { return layout_; }
    QSize minimumSizeHint() const override { return {0, content_->sizeHint().height()}; }
    QSize sizeHint() const override { return content_->sizeHint(); }
    void place() {
        const QSize natural = content_->sizeHint();
        const int shown = std::max(std::min(natural.width(), width()), content_->minimumSizeHint().width());
        const int x = layoutDirection() == Qt::RightToLeft ? 0 : width() - shown;
        content_->setGeometry(x, (height() - natural.height()) / 2, shown, natural.height());
    }

protected:
    void resizeEvent(QResizeEvent*) override { place(); }
    bool event(QEvent* e) override {
        if (e->type() == QEvent::LayoutRequest || e->type() == QEvent::LayoutDirectionChange) place();
        return QWidget::event(e);
    }

private:
    QWidget* content_;
    QHBoxLayout* layout_;
};

namespace {

StyledLabel::StylePicker withWeight(int weight) {
    return [weight](const AppTheme& t) {
        TextStyle style = t.textTheme().bodySmall;
        style.weight = weight;
        return style.withColor(t.scheme().onSurface);
    };
}

StyledLabel::StylePicker muted() {
    return [](const AppTheme& t) { return t.textTheme().bodySmall.withColor(t.scheme().onSurfaceVariant); };
}

}  // namespace

TopStatusBar::TopStatusBar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("topStatusBar"));
    setFixedHeight(kHeight);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 0, 16, 0);
    layout->setSpacing(16);

    auto* left = new QWidget(this);
    auto* leftLayout = new QHBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->setSpacing(0);
    crumbBox_ = new QWidget(left);
    auto* crumbLayout = new QHBoxLayout(crumbBox_);
    crumbLayout->setContentsMargins(0, 0, 0, 0);
    crumbLayout->setSpacing(6);
    product_ = new StyledLabel(withWeight(700), crumbBox_);
    crumbLayout->addWidget(product_);
    auto* chevron = new StyledLabel(muted(), crumbBox_);
    chevron->setObjectName(QStringLiteral("chevron"));
    crumbLayout->addWidget(chevron);
    crumb_ = new StyledLabel(withWeight(600), crumbBox_);
    crumbLayout->addWidget(crumb_);
    auto* rule = new QFrame(crumbBox_);
    rule->setProperty("divider", true);
    rule->setFixedSize(1, 12);
    crumbLayout->addSpacing(10);
    crumbLayout->addWidget(rule);
    crumbLayout->addSpacing(10);
    leftLayout->addWidget(crumbBox_);
    company_ = new StyledLabel(withWeight(600), left);
    company_->setObjectName(QStringLiteral("statusCompany"));
    company_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    leftLayout->addWidget(company_, 1);
    layout->addWidget(left, 1);

    right_ = new EndAnchoredRow(this);
    operatorBox_ = new QWidget(right_);
    auto* operatorLayout = new QHBoxLayout(operatorBox_);
    operatorLayout->setContentsMargins(0, 0, 0, 0);
    operatorLayout->setSpacing(6);
    operatorLayout->addWidget(new ColoredNavIcon(switchUserIcon(), 16, operatorBox_));
    // A long name, or a narrow window, ends the name in an ellipsis rather than cutting it.
    operatorLabel_ = new ElidedLabel(QString(), withWeight(500), operatorBox_);
    // Its whole width while there is room: the row is laid out at its natural width.
    operatorLabel_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    operatorLayout->addWidget(operatorLabel_);
    signOut_ = new QPushButton(operatorBox_);
    signOut_->setObjectName(QStringLiteral("statusSignOut"));
    signOut_->setProperty("variant", QStringLiteral("outlined"));
    signOut_->setFocusPolicy(Qt::NoFocus);
    signOut_->setStyleSheet(QStringLiteral("padding: 0px 8px; min-height: 18px; max-height: 20px;"));
    operatorLayout->addWidget(signOut_);
    operatorLayout->addSpacing(24);
    right_->layout()->addWidget(operatorBox_);
    periodLabel_ = new StyledLabel(withWeight(500), right_);
    periodLabel_->setObjectName(QStringLiteral("statusPeriod"));
    right_->layout()->addWidget(periodLabel_);
    right_->layout()->addSpacing(24);
    todayLabel_ = new StyledLabel(withWeight(500), right_);
    todayLabel_->setObjectName(QStringLiteral("statusToday"));
    right_->layout()->addWidget(todayLabel_);
    // The right side takes the room its texts need, the company's name on the left what remains.
    layout->addWidget(right_);

    connect(signOut_, &QPushButton::clicked, this, &TopStatusBar::signOutRequested);
    refresh();
}

QString TopStatusBar::statusDate(const QDateTime& date, bool english) {
    const QDate day = date.toLocalTime().date();
    return QStringLiteral("%1-%2-%3")
        .arg(day.day())
        .arg(shortMonthName(english ? AppLanguage::english : AppLanguage::arabic, day.month()))
        .arg(day.year());
}

void TopStatusBar::setBreadcrumb(const std::optional<QString>& breadcrumb) {
    breadcrumb_ = breadcrumb;
    refresh();
}
void TopStatusBar::setCompanyName(const std::optional<QString>& name) {
    companyName_ = name;
    refresh();
}
void TopStatusBar::setOperator(bool signedIn, const std::optional<QString>& name) {
    signedIn_ = signedIn;
    operatorName_ = name;
    refresh();
}
void TopStatusBar::setPeriod(const std::optional<FiscalPeriod>& period) {
    period_ = period;
    refresh();
}
void TopStatusBar::setToday(const QDateTime& today) {
    today_ = today;
    refresh();
}

void TopStatusBar::refresh() {
    const AppLocalizations* l = AppLocalizations::of(this);
    const bool english = !l || l->isEnglish();
    const auto text = [english](const char* en, const char* ar) { return QString::fromUtf8(english ? en : ar); };

    crumbBox_->setVisible(breadcrumb_.has_value());
    product_->setText(text("Kelvaro", "كلفارو"));
    // The chevron points from the product to the tab's label. Alone in its label it has no
    // direction of its own and stayed pointing right; in a right-to-left run the text engine
    // draws its mirror image, pointing left from the product to the label after it.
    const QString chevron = QStringLiteral("›");
    findChild<StyledLabel*>(QStringLiteral("chevron"))->setText(english ? chevron : rightToLeftPhrase(chevron));
    crumb_->setText(breadcrumb_.value_or(QString()));
    company_->setStylePicker(withWeight(breadcrumb_ ? 400 : 600));
    company_->setText(companyName_.value_or(text("No company open", "لا توجد شركة مفتوحة")));

    operatorBox_->setVisible(signedIn_);
    operatorLabel_->setText(operatorName_.value_or(text("Operator", "المشغّل")));
    signOut_->setText(text("Sign out", "تسجيل الخروج"));
    signOut_->setToolTip(signOut_->text());
    // Day, month name and year read in the paragraph's own direction in both languages.
    const auto date = [english](const QDateTime& d) { return statusDate(d, english); };
    periodLabel_->setVisible(period_.has_value());
    if (period_) periodLabel_->setText(text("Period", "الفترة") + QStringLiteral(": ") + date(period_->firstDay) + QStringLiteral(" – ") + date(period_->lastDay));
    todayLabel_->setText(today_.isValid() ? date(today_) : QString());
    // The name lies one box deeper than the row's own labels: its new width reaches the row's
    // measure only once that box is told, and the row is placed at once below. Untold, the row
    // kept the width of "Operator", shown while the list loaded, and cut the name to it.
    operatorBox_->updateGeometry();
    right_->updateGeometry();
    right_->place();
}

QString TopStatusBar::leftText() const {
    QStringList parts;
    if (breadcrumb_) parts << product_->text() << crumb_->text();
    parts << company_->text();
    return parts.join(QStringLiteral(" | "));
}

QString TopStatusBar::rightText() const {
    QStringList parts;
    if (signedIn_) parts << operatorLabel_->text() << signOut_->text();
    if (period_) parts << periodLabel_->text();
    parts << todayLabel_->text();
    return parts.join(QStringLiteral(" | "));
}

bool TopStatusBar::event(QEvent* event) {
    if (event->type() == kUiScopeChangedEvent || event->type() == QEvent::LayoutDirectionChange) refresh();
    return QWidget::event(event);
}

void TopStatusBar::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), AppTheme::of(this).scheme().surface); }
