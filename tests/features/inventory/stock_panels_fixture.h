#pragma once

#include "features/ledgers/masters_screens_fixture.h"
#include "support/eventually.h"

#include <QLineEdit>
#include <QTest>

// A company with its owner signed in, stock locations and items written straight into the
// books, and a host window in which one inventory panel is tested on its own.
class StockPanelsFixture : public MastersScreensFixture {
protected:
    StockPanelsFixture() { unit_ = db().units().insert(UnitsCompanion::insert(QStringLiteral("Piece"), QStringLiteral("pc"))); }

    std::int64_t location(const char* name) { return db().godowns().insert(GodownsCompanion::insert(QString::fromUtf8(name))); }

    std::int64_t item(const char* name, std::int64_t openingQty = 0, std::int64_t openingValue = 0,
                      std::optional<std::int64_t> at = std::nullopt) {
        auto row = StockItemsCompanion::insert(QString::fromUtf8(name), unit_);
        row.costingMethod = CostingMethod::fifo;
        row.openingQtyMinor = BigInt(openingQty);
        row.openingValueMinor = BigInt(openingValue);
        row.currentQtyMinor = BigInt(openingQty);
        row.openingGodownId = at;
        return db().stockItems().insert(row);
    }

    std::vector<StockItem> items(const std::vector<std::int64_t>& ids) {
        std::vector<StockItem> rows;
        for (const std::int64_t id : ids) rows.push_back(db().stockItems().selectSingle(QStringLiteral("WHERE id = ?"), {id}));
        return rows;
    }

    // Replaces a field's text from the keyboard: select all, then type.
    static void retype(QLineEdit* field, const QString& text) {
        field->setFocus();
        ASSERT_EVENTUALLY(field->hasFocus());
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        if (text.isEmpty()) {
            QTest::keyClick(field, Qt::Key_Backspace);
        } else {
            for (const QChar c : text) QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }

    // Presses a button from the keyboard.
    static void press(QWidget* button) {
        button->setFocus();
        ASSERT_EVENTUALLY(button->hasFocus());
        QTest::keyClick(button, Qt::Key_Space);
    }

    std::int64_t unit_ = 0;
};
