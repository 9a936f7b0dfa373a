#pragma once

#include "data/db/app_database.h"
#include "data/repositories/recurring_voucher_repository.h"

#include <QFrame>
#include <QPointer>

#include <exception>
#include <optional>
#include <vector>

class AppContext;
class CompanyScope;
class QPushButton;
class StyledLabel;

// One template whose due date has come, with the button that posts it: after a confirmation that
// lists its amounts, it posts through the posting gate, asks about each posting warning in turn
// and tells when the voucher went for approval. Stands in the recurring vouchers screen and on
// the dashboard; the list that built it drops it once the template is no longer due.
class DueRecurringVoucherTile : public QFrame {
    Q_OBJECT

public:
    DueRecurringVoucherTile(AppContext& context, CompanyScope& scope, RecurringVoucherTemplate tmpl, Currency currency,
                            QWidget* parent);

    QPushButton* postButton() const { return post_; }
    std::int64_t templateId() const { return template_.id; }
    // Whether the keyboard works on this tile, or did on its Post when the posting began (the
    // disabled button passes it on): the list that drops the tile gives it to the one in its place.
    bool holdsKeyboard() const;

    using Tiles = std::vector<QPointer<DueRecurringVoucherTile>>;
    // The place among a list's tiles of the one the keyboard works on, noted before they are rebuilt.
    static std::optional<std::size_t> keyboardPlace(const Tiles& tiles);
    // After the rebuild, the keyboard goes from `place` to the Post of the tile now there, to the
    // last tile's when fewer are left, and to `fallback` once none is due.
    static void handKeyboardOn(std::size_t place, const Tiles& tiles, QWidget* fallback);

protected:
    bool event(QEvent* event) override;

private:
    void retranslate();
    void confirm();
    void postWith(PostingAcknowledgements acknowledgements, std::int64_t operatorId);
    void setPosting(bool posting);

    AppContext& context_;
    CompanyScope& scope_;
    RecurringVoucherTemplate template_;
    Currency currency_;
    StyledLabel* name_;
    StyledLabel* subtitle_;
    QPushButton* post_;
    bool posting_ = false;
    bool keyboardOnPost_ = false;
};
