#include "features/reports/presentation/drill_view_parts.h"

#include "core/localization/export_labels.h"
#include "core/widgets/error_state.h"
#include "core/widgets/figure_text.h"
#include "core/widgets/keyboard_row.h"
#include "core/widgets/progress_ring.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// A label that draws what fits of its one line and an ellipsis for the rest.
class ElidedLabel : public StyledLabel {
public:
    using StyledLabel::StyledLabel;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setPen(palette().color(QPalette::WindowText));
        const QRect box = contentsRect();
        p.drawText(box, int(alignment()), fontMetrics().elidedText(text(), Qt::ElideRight, box.width()));
    }
};

}  // namespace

namespace report_view {

QString dayText(const QDateTime& moment) { return moment.toLocalTime().date().toString(QStringLiteral("yyyy-MM-dd")); }

Money money(const BigInt& minorUnits, const Currency& display) { return Money(minorUnits, display.decimalPlaces, display.symbol); }

CellRow::CellRow(QWidget* parent, int verticalMargin, int sideMargin) : row_(new QWidget(parent)), layout_(new QHBoxLayout(row_)) {
    layout_->setContentsMargins(sideMargin, verticalMargin, sideMargin, verticalMargin);
    layout_->setSpacing(12);
}

CellRow CellRow::overRows(QWidget* parent) { return CellRow(parent, 8, 8 + KeyboardRow::kBorderWidth); }

StyledLabel* CellRow::text(const QString& text, StyledLabel::StylePicker style, int stretch, Qt::Alignment align, int fixedWidth) {
    auto* label = new StyledLabel(text, std::move(style), row_);
    const bool trailing = (align & Qt::AlignHorizontal_Mask) == Qt::AlignTrailing;
    if (trailing) {
        // A label aligns by its text's own direction; a figure column ends where the layout ends,
        // whatever the script of the amount.
        const bool rtl = row_->layoutDirection() == Qt::RightToLeft;
        label->setAlignment(Qt::AlignAbsolute | (rtl ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
    } else {
        label->setAlignment(align | Qt::AlignVCenter);
    }
    label->setTextFormat(Qt::PlainText);
    if (fixedWidth > 0) {
        label->setFixedWidth(fixedWidth);
    } else if (trailing) {
        // Amounts are never cut: the text columns give way first.
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        label->setMinimumWidth(label->fontMetrics().horizontalAdvance(text) + 2);
    } else {
        // Long texts give way to the figures: cut with an ellipsis rather than pushing them out.
        label->setMinimumWidth(0);
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
    layout_->addWidget(label, fixedWidth > 0 ? 0 : stretch);
    texts_ << text;
    row_->setProperty("rowText", texts_.join(QStringLiteral(" | ")));
    return label;
}

StyledLabel* CellRow::elided(const QString& text, StyledLabel::StylePicker style, int stretch) {
    auto* label = new ElidedLabel(text, std::move(style), row_);
    label->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    label->setMinimumWidth(0);
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    layout_->addWidget(label, stretch);
    texts_ << text;
    row_->setProperty("rowText", texts_.join(QStringLiteral(" | ")));
    return label;
}

QWidget* CellRow::figure(const Money& amount, bool colorBySign, int stretch, bool strong) {
    auto* figure = new FigureText(amount, row_, std::nullopt, colorBySign, strong, Qt::AlignTrailing | Qt::AlignVCenter);
    if (stretch == 0) figure->setMinimumWidth(kFigureWidth);
    layout_->addWidget(figure, stretch);
    texts_ << amount.format();
    row_->setProperty("rowText", texts_.join(QStringLiteral(" | ")));
    return figure;
}

void CellRow::gap(int width) { layout_->addSpacing(width); }

QWidget* CellRow::widget() const { return row_; }

QWidget* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    return line;
}

void showError(QVBoxLayout* layout, QWidget* parent, std::exception_ptr error) {
    layout->addWidget(new ErrorState(std::move(error), parent), 1, Qt::AlignCenter);
}

void showLoading(QVBoxLayout* layout, QWidget* parent) { layout->addWidget(new ProgressRing(parent), 1, Qt::AlignCenter); }

StyledLabel* showSentence(QVBoxLayout* layout, QWidget* parent, const QString& sentence, StyledLabel::StylePicker style) {
    auto* label = new StyledLabel(sentence, std::move(style), parent);
    label->setObjectName(QStringLiteral("emptyText"));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    layout->addWidget(label, 1);
    return label;
}

QString asOfToday(AppLanguage language, const QDateTime& now) { return asOfLabel(language, dayText(now)); }

}  // namespace report_view
