#pragma once

#include "core/money/money.h"
#include "data/db/tables/ledgers_table.h"
#include "features/ledgers/presentation/chart_order.h"

#include <QAbstractListModel>
#include <QListView>
#include <QStyledItemDelegate>

#include <QImage>

#include <functional>
#include <map>
#include <tuple>
#include <optional>
#include <vector>

// A list of the chart from the keyboard: the arrows move between rows, Enter, Space or a click
// chooses one, and Tab leaves for the next control. Rows are painted, not built as widgets, so a
// chart of thousands of ledgers opens and filters at once.
class ChartListView : public QListView {
    Q_OBJECT

public:
    ChartListView(std::function<void(int row)> onActivate, QWidget* parent);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    std::function<void(int)> onActivate_;
};

// The rows of the group tree: "All Ledgers" first, then the groups depth first.
class GroupTreeModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role { depthRole = Qt::UserRole + 1, groupIdRole, isChosenRole };

    using QAbstractListModel::QAbstractListModel;

    void setRows(QString allLedgersText, std::vector<std::pair<GroupTreeRow, QString>> rows,
                 std::optional<std::int64_t> chosenGroupId);
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    // The group of a row; none for "All Ledgers".
    std::optional<std::int64_t> groupAt(int row) const;

private:
    QString allLedgersText_;
    std::vector<std::pair<GroupTreeRow, QString>> rows_;
    std::optional<std::int64_t> chosen_;
};

class GroupTreeDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// The listed ledgers with the currency their amounts are shown in.
class LedgerTableModel : public QAbstractListModel {
    Q_OBJECT

public:
    using QAbstractListModel::QAbstractListModel;

    void setLedgers(std::vector<Ledger> ledgers, std::optional<Currency> base, std::optional<std::int64_t> highlighted);
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    const std::vector<Ledger>& ledgers() const { return ledgers_; }
    const std::optional<Currency>& base() const { return base_; }
    std::optional<std::int64_t> highlighted() const { return highlighted_; }

private:
    std::vector<Ledger> ledgers_;
    std::optional<Currency> base_;
    std::optional<std::int64_t> highlighted_;
};

// Paints the four columns of a ledger row, and the header and totals rows in the same columns:
// the name (three parts), opening (two), closing (two) and the balance tag (a narrow column).
class LedgerRowPainter {
public:
    explicit LedgerRowPainter(QWidget* host);

    struct Columns {
        QRect name, opening, closing, tag;
    };
    static Columns columns(const QRect& row, Qt::LayoutDirection direction);

    // An amount ending at the right edge of `rect` in both directions, riyal amounts after the
    // riyal sign, as figures are shown everywhere else.
    void paintFigure(QPainter* painter, const QRect& rect, const Money& money, bool colorBySign, bool bold) const;
    // "Dr" for zero and above, "Cr" below, in a rounded tag of the success or danger colour.
    void paintTag(QPainter* painter, const QRect& column, const BigInt& balance, Qt::LayoutDirection direction) const;

private:
    const QImage& riyalSign(const QColor& color, qreal height, qreal devicePixelRatio) const;

    QWidget* host_;
    mutable std::map<std::tuple<QRgb, int, int>, QImage> signs_;
};

class LedgerRowDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    LedgerRowDelegate(const LedgerTableModel& model, QWidget* view);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    const LedgerTableModel& model_;
    LedgerRowPainter figures_;
};

// The header ("LEDGER", "OPENING", "CLOSING") or the totals row of the ledgers table, laid out in
// the columns of the rows of `view`.
class LedgerTableEdgeRow : public QWidget {
    Q_OBJECT

public:
    LedgerTableEdgeRow(QListView* view, bool isTotals, QWidget* parent);

    void setTexts(QString first, QString second, QString third);
    void setTotals(QString label, Money opening, Money closing);
    QString labelText() const { return first_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QListView* view_;
    bool isTotals_;
    LedgerRowPainter figures_;
    QString first_, second_, third_;
    std::optional<Money> opening_, closing_;
};
