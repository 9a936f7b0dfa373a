#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

class QLineEdit;
class QListWidget;
class QWidget;

// The panel of matches under a voucher line's ledger field. While the field has the focus it
// lists every ledger whose name contains the typed text (an empty field lists them all), in the
// order of the ledger list, with no ranking and no limit, at most 180 pixels high and scrolling
// beyond; when nothing matches it shows one line pointing to Alt+C, which is never chosen. The
// field keeps the focus throughout: Down and Up walk the entries, Enter takes the highlighted one
// (with none highlighted the field's own Enter goes on), and a pointer press on an entry takes it
// at once. The panel lies over the window, under the field, or above it where the window ends.
class LedgerPicker : public QObject {
    Q_OBJECT

public:
    // Lives as long as `field`.
    explicit LedgerPicker(QLineEdit* field);
    ~LedgerPicker() override;

    // The ledgers to match, as id and name, in the order they are offered.
    void setLedgers(std::vector<std::pair<std::int64_t, QString>> ledgers);

    bool isShown() const;
    // What the panel shows, top to bottom: the matching names, or the no-match line alone.
    QStringList shownTexts() const;
    bool showsNoMatch() const;
    // The highlighted entry, if any.
    std::optional<int> highlightedRow() const;
    QListWidget* panel() const { return panel_; }

    // Whether a ledger of this name matches what was typed: the text trimmed, in lower case,
    // anywhere in the name; an empty text matches every name.
    static bool matches(const QString& name, const QString& typed);

signals:
    void chosen(std::int64_t ledgerId);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showPanel();
    void hidePanel();
    void refill();
    void place();
    // `at`, reaching down past the end of any field its bottom edge would cut through.
    QRect reachPastCutFields(QRect at) const;
    void walk(int step);
    void choose(int row);
    void followAncestors(bool follow);

    QLineEdit* field_;
    QPointer<QListWidget> panel_;
    std::vector<std::pair<std::int64_t, QString>> ledgers_;
    std::vector<QPointer<QWidget>> ancestors_;
};
