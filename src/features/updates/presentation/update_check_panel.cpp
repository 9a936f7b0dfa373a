#include "features/updates/presentation/update_check_panel.h"

#include "core/theme/app_theme.h"
#include "core/widgets/styled_label.h"
#include "core/widgets/ui_scope.h"
#include "l10n/app_localizations.h"

#include <QAccessible>
#include <QDesktopServices>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTextLayout>
#include <QVBoxLayout>
#include <QtMath>

#include <algorithm>

namespace {

// The widest the browser failure's line grows before it wraps.
constexpr int kAddressLineWidth = 520;

enum class ResultMarkKind { upToDate, available, failed };

ResultMarkKind markOf(const UpdateCheckResult& result) {
    if (std::holds_alternative<UpToDate>(result)) return ResultMarkKind::upToDate;
    if (std::holds_alternative<UpdateAvailable>(result)) return ResultMarkKind::available;
    return ResultMarkKind::failed;
}

// The result's mark: a check-circle outline, a download outline or an error outline; the danger
// colour for a failure and the theme's primary colour otherwise.
class ResultMark : public QWidget {
public:
    explicit ResultMark(QWidget* parent) : QWidget(parent) { setFixedSize(kSide, kSide); }

    void setKind(ResultMarkKind kind) {
        kind_ = kind;
        update();
    }
    // As high as the message's first line, whose middle the mark's drawing keeps.
    void setLineHeight(int height) { setFixedSize(kSide, std::max(kSide, height)); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.translate(0, (height() - kSide) / 2);
        p.setRenderHint(QPainter::Antialiasing);
        const AppTheme& theme = AppTheme::of(this);
        const QColor color = kind_ == ResultMarkKind::failed ? theme.semantic().danger : theme.scheme().primary;
        p.setPen(QPen(color, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        switch (kind_) {
        case ResultMarkKind::upToDate: {
            p.drawEllipse(QRectF(2, 2, 16, 16));
            QPainterPath tick;
            tick.moveTo(6.2, 10.2);
            tick.lineTo(8.8, 12.8);
            tick.lineTo(13.8, 7.6);
            p.drawPath(tick);
            break;
        }
        case ResultMarkKind::available: {
            p.drawLine(QPointF(10, 2.5), QPointF(10, 12));
            QPainterPath head;
            head.moveTo(6, 8.2);
            head.lineTo(10, 12.2);
            head.lineTo(14, 8.2);
            p.drawPath(head);
            QPainterPath tray;
            tray.moveTo(3, 13.5);
            tray.lineTo(3, 17);
            tray.lineTo(17, 17);
            tray.lineTo(17, 13.5);
            p.drawPath(tray);
            break;
        }
        case ResultMarkKind::failed:
            p.drawEllipse(QRectF(2, 2, 16, 16));
            p.drawLine(QPointF(10, 6), QPointF(10, 11));
            p.drawPoint(QPointF(10, 14.2));
            break;
        }
    }
    bool event(QEvent* e) override {
        if (e->type() == kUiScopeChangedEvent) update();
        return QWidget::event(e);
    }

private:
    static constexpr int kSide = 20;
    ResultMarkKind kind_ = ResultMarkKind::upToDate;
};

// The result's message: it asks for the width of its text on one line, so it wraps only where the
// panel has less room than that, and then across all the room the panel gives it rather than at a
// width of its own choosing that leaves a last word alone on a second line.
class ResultMessage : public StyledLabel {
public:
    using StyledLabel::StyledLabel;

    QSize sizeHint() const override {
        const QSize wrapped = StyledLabel::sizeHint();
        const QFontMetricsF metrics(font());
        qreal widest = 0;
        for (const QString& line : text().split(u'\n')) widest = std::max(widest, metrics.horizontalAdvance(line));
        const QMargins margins = contentsMargins();
        const int natural = qCeil(widest) + 2 + 2 * margin() + margins.left() + margins.right();
        if (natural <= wrapped.width()) return wrapped;
        return {natural, heightForWidth(natural)};
    }
};

// A wrapping label keeps a short text on one line and wraps a long one at `widest` pixels, instead
// of wrapping every text at the narrow width a wrapping label asks for by itself. It is as wide as
// the text's widest line, so that what stands beside it stands by the text, not by empty room the
// wrapping left at the start of a shorter first line.
void setWrappedText(QLabel* label, const QString& text, int widest) {
    label->setText(text);
    const QFontMetrics metrics = label->fontMetrics();
    const int wrapped = metrics.boundingRect(QRect(0, 0, widest, QWIDGETSIZE_MAX), Qt::TextWordWrap, text).width();
    label->setMinimumWidth(std::min(wrapped + 2, widest));
}

QHBoxLayout* endAlignedRow(QBoxLayout* column) {
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addStretch(1);
    column->addLayout(row);
    return row;
}

}  // namespace

UpdateCheckPanel::UpdateCheckPanel(QString programVersion, UpdateCheckOptions options, QWidget* parent)
    : QWidget(parent), programVersion_(std::move(programVersion)),
      checker_(new UpdateChecker(programVersion_, std::move(options), this)),
      openUrl_([](const QUrl& address) { return QDesktopServices::openUrl(address); }) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);

    QHBoxLayout* versionRow = endAlignedRow(column);
    versionLine_ = new StyledLabel(TextStyles::secondary(), this);
    versionLine_->setObjectName(QStringLiteral("updateVersionLine"));
    versionRow->addWidget(versionLine_);
    checkButton_ = new QPushButton(this);
    checkButton_->setObjectName(QStringLiteral("checkForUpdatesButton"));
    checkButton_->setProperty("variant", QStringLiteral("outlined"));
    checkButton_->setAutoDefault(false);
    versionRow->addWidget(checkButton_);

    resultRow_ = new QWidget(this);
    auto* resultLayout = new QHBoxLayout(resultRow_);
    resultLayout->setContentsMargins(0, 0, 0, 0);
    resultLayout->setSpacing(8);
    resultLayout->addStretch(1);
    resultMark_ = new ResultMark(resultRow_);
    resultMark_->setObjectName(QStringLiteral("updateResultMark"));
    resultLayout->addWidget(resultMark_, 0, Qt::AlignTop);
    message_ = new ResultMessage(TextStyles::body(), resultRow_);
    message_->setObjectName(QStringLiteral("updateCheckMessage"));
    message_->setTextFormat(Qt::PlainText);
    message_->setWordWrap(true);
    message_->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
    resultLayout->addWidget(message_, 0);
    column->addWidget(resultRow_);

    QHBoxLayout* downloadRow = endAlignedRow(column);
    downloadButton_ = new QPushButton(this);
    downloadButton_->setObjectName(QStringLiteral("openDownloadPageButton"));
    downloadButton_->setProperty("variant", QStringLiteral("text"));
    downloadButton_->setAutoDefault(false);
    downloadRow->addWidget(downloadButton_);

    QHBoxLayout* addressRow = endAlignedRow(column);
    downloadAddress_ = new StyledLabel(TextStyles::body(), this);
    downloadAddress_->setObjectName(QStringLiteral("downloadPageAddress"));
    downloadAddress_->setTextFormat(Qt::PlainText);
    downloadAddress_->setWordWrap(true);
    downloadAddress_->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
    // Reachable from the keyboard, the address already selected when it shows, so it can be copied
    // without a mouse (Ctrl+A and Ctrl+C work on it). It draws no text cursor: the toolkit draws one
    // as the inverse of what lies under it, a stroke of another colour on the selected address.
    downloadAddress_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    downloadAddress_->setFocusPolicy(Qt::StrongFocus);
    addressRow->addWidget(downloadAddress_);

    connect(checkButton_, &QPushButton::clicked, this, &UpdateCheckPanel::check);
    connect(downloadButton_, &QPushButton::clicked, this, &UpdateCheckPanel::openDownloadPage);
    refresh();
}

void UpdateCheckPanel::check() {
    if (checker_->isChecking()) return;
    result_.reset();
    browserFailed_ = false;
    // Disabling the focused button would send the focus elsewhere; it comes back with the answer.
    refocusCheckButton_ = checkButton_->hasFocus();
    // The checker belongs to the panel: once the panel is gone no answer reaches it.
    checker_->check([this](const UpdateCheckResult& result) { showResult(result); });
    refresh();
}

void UpdateCheckPanel::showResult(const UpdateCheckResult& result) {
    result_ = result;
    refresh();
    if (std::exchange(refocusCheckButton_, false)) checkButton_->setFocus(Qt::OtherFocusReason);
    // Read out by screen readers as it changes, like a live region.
    QAccessibleEvent announce(message_, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&announce);
}

void UpdateCheckPanel::openDownloadPage() {
    const bool opened = openUrl_(checker_->options().site.downloadPage());
    browserFailed_ = !opened;
    refresh();
    if (browserFailed_) {
        downloadAddress_->setFocus(Qt::OtherFocusReason);
        // The address selected, ready to copy without the sentence before it.
        const int length = static_cast<int>(checker_->options().site.downloadPage().toString().size());
        const int end = static_cast<int>(downloadAddress_->text().size());
        downloadAddress_->setSelection(end - length, length);
    }
}

void UpdateCheckPanel::refresh() {
    const AppLocalizations* found = AppLocalizations::of(this);
    const AppLanguage language = found ? found->language() : AppLanguage::english;
    const auto text = [language](const QString& english, const QString& arabic) {
        return language == AppLanguage::english ? english : arabic;
    };
    const bool checking = checker_->isChecking();
    versionLine_->setText(text(QStringLiteral("Version "), QStringLiteral("الإصدار ")) + programVersion_);
    checkButton_->setText(checking ? text(QStringLiteral("Checking…"), QStringLiteral("جارٍ التحقق…"))
                                   : text(QStringLiteral("Check for updates"), QStringLiteral("التحقق من التحديثات")));
    checkButton_->setEnabled(!checking);

    resultRow_->setVisible(result_.has_value());
    if (result_) {
        static_cast<ResultMark*>(resultMark_)->setKind(markOf(*result_));
        const QString message = updateCheckMessage(*result_, checker_->options().site.hostName()).in(language);
        setWrappedText(message_, message, 440);
        message_->setAccessibleName(message);
        // The first line is as high as the fonts that draw its glyphs need: an Arabic line takes
        // the height of the font its letters come from, taller than the text font's own.
        QTextLayout firstLine(message.section(u'\n', 0, 0), message_->font());
        firstLine.beginLayout();
        const QTextLine line = firstLine.createLine();
        firstLine.endLayout();
        static_cast<ResultMark*>(resultMark_)->setLineHeight(qCeil(message_->linePitch(line.ascent() + line.descent())));
    }
    downloadButton_->setText(text(QStringLiteral("Open download page"), QStringLiteral("فتح صفحة التنزيل")));
    downloadButton_->setVisible(result_ && offersDownloadPage(*result_));
    const bool arabic = language != AppLanguage::english;
    const QString sentence =
        text(QStringLiteral("The browser could not be opened. The address is"), QStringLiteral("تعذر فتح المتصفح. العنوان هو"));
    // In Arabic the sentence and the address stand a third of an em apart rather than a plain
    // space: a plain space comes from the Latin text font, narrower than the Arabic font's own, and
    // beside the selected address it all but vanished. The left-to-right mark gives the address's
    // first letter a cursor position of its own, at the address's far end from the sentence;
    // without it that position is drawn in the space between the two.
    const QString gap = arabic ? QString(QChar(0x2004)) : QStringLiteral(" ");
    const QString address = (arabic ? QString(QChar(0x200E)) : QString()) + checker_->options().site.downloadPage().toString();
    // The address stays whole: where the line has no room for it, it goes on a line of its own
    // rather than breaking at one of its slashes.
    const bool fits = downloadAddress_->fontMetrics().horizontalAdvance(sentence + gap + address) <= kAddressLineWidth;
    setWrappedText(downloadAddress_, sentence + (fits ? gap : QStringLiteral("\n")) + address, kAddressLineWidth);
    downloadAddress_->setVisible(browserFailed_);
}

bool UpdateCheckPanel::event(QEvent* event) {
    if (event->type() == kUiScopeChangedEvent || event->type() == QEvent::ParentChange) refresh();
    return QWidget::event(event);
}
