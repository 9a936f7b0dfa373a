#include "features/ledgers/presentation/chart_order.h"

#include <gtest/gtest.h>

namespace {

LedgerGroup group(std::int64_t id, const QString& name, std::optional<std::int64_t> parent, bool isSystem = false) {
    LedgerGroup g;
    g.id = id;
    g.name = name;
    g.parentGroupId = parent;
    g.natureType = LedgerNature::asset;
    g.isSystemDefault = isSystem;
    return g;
}

TEST(ChartOrder, WalksTheTreeDepthFirstAndSurvivesBrokenParentLinks) {
    const std::vector<LedgerGroup> groups = {
        group(1, "Assets", std::nullopt, true), group(2, "beta", 1), group(3, "Alpha", 1), group(4, "Deep", 2),
        group(5, "Orphan", 99),                 // its parent is missing: not shown
        group(6, "Loop A", 7), group(7, "Loop B", 6),  // a loop of parents never reaches a root
    };
    std::vector<std::pair<std::int64_t, int>> walked;
    for (const GroupTreeRow& row : groupTreeOrder(groups, AppLanguage::english)) walked.emplace_back(row.groupId, row.depth);
    EXPECT_EQ(walked, (std::vector<std::pair<std::int64_t, int>>{{1, 0}, {3, 1}, {2, 1}, {4, 2}}));

    using Ids = std::unordered_set<std::int64_t>;
    EXPECT_EQ(descendantGroupIds(groups, 1), (Ids{1, 2, 3, 4}));
    EXPECT_EQ(descendantGroupIds(groups, 2), (Ids{2, 4}));
    EXPECT_EQ(descendantGroupIds(groups, 6), (Ids{6, 7}));  // ends although the links loop
}

TEST(ChartOrder, ShowsAmountsInTheBaseCurrency) {
    Currency usd{1, "USD", "$", 2, false};
    Currency kwd{2, "KWD", "KD", 3, true};
    EXPECT_EQ(baseCurrencyOf({usd, kwd})->id, 2);
    EXPECT_EQ(baseCurrencyOf({usd})->id, 1);  // none marked: the first
    EXPECT_FALSE(baseCurrencyOf({}));
    EXPECT_EQ(chartMoney(BigInt(-1500), baseCurrencyOf({usd, kwd})).format(), "-KD1.500");
    EXPECT_EQ(chartMoney(BigInt(1500), std::nullopt).format(), "15.00");

    const struct {
        LedgerNature nature;
        bool onCredit;
    } natures[] = {{LedgerNature::asset, false}, {LedgerNature::expense, false}, {LedgerNature::liability, true},
                   {LedgerNature::equity, true}, {LedgerNature::income, true}};
    for (const auto& n : natures) EXPECT_EQ(opensOnCredit(n.nature), n.onCredit);
}

}  // namespace
