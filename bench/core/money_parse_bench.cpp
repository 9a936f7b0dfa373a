#include "core/money/money.h"

#include <benchmark/benchmark.h>

#include <QStringList>

#include <random>

namespace {

// One million amounts as users type them: Western, Arabic-Indic and Extended Arabic-Indic digits,
// plain and grouped, with and without decimals, a few negative and a few surplus decimals.
const QStringList& typedAmounts() {
    static const QStringList amounts = [] {
        std::mt19937_64 random(7);
        QStringList texts;
        texts.reserve(1'000'000);
        for (int i = 0; i < 1'000'000; ++i) {
            const Money amount(BigInt(random() % 100'000'000'000ULL) - BigInt(random() % 8 == 0 ? 5'000'000'000LL : 0), 2 + i % 2, "");
            QString text = (i % 3 == 0) ? amount.formatNumberOnly() : amount.toPlainText();
            if (i % 7 == 0) text += QStringLiteral("5");
            const int script = i % 4;
            if (script == 1 || script == 2) {
                const char16_t zero = script == 1 ? 0x0660 : 0x06F0;
                for (QChar& c : text) {
                    if (c.isDigit()) c = QChar(zero + c.digitValue());
                    else if (c == u',') c = QChar(0x066C);
                    else if (c == u'.') c = QChar(0x066B);
                }
            }
            texts.append(text);
        }
        return texts;
    }();
    return amounts;
}

void BM_ParseTypedAmounts(benchmark::State& state) {
    const QStringList& amounts = typedAmounts();
    for (auto _ : state) {
        qsizetype parsed = 0;
        for (const QString& text : amounts) {
            const std::int64_t places = 2 + (parsed % 2);
            auto minorUnits = Money::tryParseMinorUnits(text, places);
            benchmark::DoNotOptimize(minorUnits);
            ++parsed;
        }
        if (parsed != amounts.size()) state.SkipWithError("not every amount was parsed");
    }
    state.SetItemsProcessed(state.iterations() * amounts.size());
}
BENCHMARK(BM_ParseTypedAmounts)->Unit(benchmark::kMillisecond);

// Baseline in the same run: Qt's own double reader on the same texts after digit conversion
// (inexact, and blind to grouping), to show what the exact parse costs on top.
void BM_BaselineQtToDouble(benchmark::State& state) {
    const QStringList& amounts = typedAmounts();
    for (auto _ : state) {
        for (const QString& text : amounts) {
            bool ok = false;
            const double value = Money::westernNumerals(text).trimmed().toDouble(&ok);
            benchmark::DoNotOptimize(value);
            benchmark::DoNotOptimize(ok);
        }
    }
    state.SetItemsProcessed(state.iterations() * amounts.size());
}
BENCHMARK(BM_BaselineQtToDouble)->Unit(benchmark::kMillisecond);

}  // namespace
