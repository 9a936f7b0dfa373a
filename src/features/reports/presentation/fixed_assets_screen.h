#pragma once

#include "core/widgets/kept_row_focus.h"
#include "core/widgets/watched_value.h"
#include "data/db/tables/asset_depreciation_postings_table.h"
#include "data/db/tables/currencies_table.h"
#include "data/db/tables/fixed_assets_table.h"
#include "data/db/tables/ledgers_table.h"

#include <QWidget>

#include <optional>
#include <set>
#include <vector>

class AppContext;
class CompanyScope;
class QPushButton;
class QVBoxLayout;
class StyledLabel;

// The fixed-asset register: each asset's book value as of now, the depreciation a run would post
// (the register's own figure, which counts reversals and the figure brought forward), a form for
// new assets, posting after a confirmation, disposal, and each asset's posting history.
class FixedAssetsScreen : public QWidget {
    Q_OBJECT

public:
    FixedAssetsScreen(AppContext& context, CompanyScope& scope, QWidget* parent);
    ~FixedAssetsScreen() override;

    bool isLoaded() const { return register_.isLoaded(); }
    QPushButton* newButton() const { return new_; }
    QWidget* form() const { return form_; }
    // Each asset as "name | book value | due or -", in order.
    QStringList rowTexts() const;

protected:
    bool event(QEvent* event) override;

private:
    struct AssetFigures {
        FixedAsset asset;
        BigInt bookValueMinor;
        BigInt dueMinor;
        std::vector<AssetDepreciationPosting> postings;
    };

    void retranslate();
    void recompute();
    void showList();
    void openForm();
    void closeForm(std::optional<std::int64_t> saved);
    QWidget* tile(const AssetFigures& figures, const Currency& base);
    void confirmPost(const FixedAsset& asset, std::int64_t currencyId);
    void confirmDispose(const FixedAsset& asset);
    // Where the keyboard rests on an asset's tile: its history, which every tile keeps.
    static QString historyOf(std::int64_t assetId);

    AppContext& context_;
    CompanyScope& scope_;
    WatchedValue<std::vector<Currency>> currencies_;
    WatchedValue<std::vector<Ledger>> ledgers_;
    WatchedValue<std::vector<AssetFigures>> register_;
    std::set<std::int64_t> expanded_;
    std::set<std::int64_t> posting_;
    StyledLabel* title_;
    StyledLabel* explanation_;
    QPushButton* new_;
    QVBoxLayout* formSlot_;
    QWidget* form_ = nullptr;
    KeptRowFocus keptFocus_;
    QWidget* list_;
    QVBoxLayout* rows_;
};
