/*
 * Looks up shaped texts, one-line widths and one-line layouts by key, making whichever is not
 * there yet. Shaped texts sit in a vector ordered by last use and capped at kKeptTexts, while
 * widths and lines go into hashes that are not trimmed here. shaped() hands out an empty entry for
 * its caller to fill; find() neither adds an entry nor changes the order.
 */
#include "core/widgets/kept_text_layouts.h"

#include "core/widgets/kept_line.h"

#include <algorithm>

std::shared_ptr<KeptTextLayouts::Shaped> KeptTextLayouts::shaped(Key key) {
    const auto found = std::find_if(texts_.begin(), texts_.end(), [&](const auto& entry) { return entry.first == key; });
    if (found != texts_.end()) {
        // Moves the entry found to the back and closes the gap: with A, B, C kept, asking for B
        // leaves A, C, B.
        std::rotate(found, found + 1, texts_.end());
        return texts_.back().second;
    }
    // The front entry is the least recently used. Whoever still holds its shared_ptr keeps that
    // text alive after it leaves the vector.
    if (texts_.size() >= kKeptTexts) texts_.erase(texts_.begin());
    texts_.emplace_back(std::move(key), std::make_shared<Shaped>());
    return texts_.back().second;
}

std::shared_ptr<KeptTextLayouts::Shaped> KeptTextLayouts::find(const Key& key) const {
    const auto found = std::find_if(texts_.begin(), texts_.end(), [&](const auto& entry) { return entry.first == key; });
    return found != texts_.end() ? found->second : nullptr;
}

int KeptTextLayouts::advance(const QFontMetrics& metrics, const QString& fontKey, const QString& text) {
    const QString key = fontKey + u'\n' + text;
    const auto found = advances_.constFind(key);
    if (found != advances_.cend()) return *found;
    return *advances_.insert(key, metrics.horizontalAdvance(text));
}

std::shared_ptr<const QTextLayout> KeptTextLayouts::line(const QString& text, const QFont& font, const QString& fontKey,
                                                         Qt::LayoutDirection direction, const QPaintDevice* device) {
    // The mark between font and text keeps layouts of the same text in the two directions apart.
    const QString key = fontKey + (direction == Qt::RightToLeft ? u'\x2' : u'\x1') + text;
    const auto found = lines_.constFind(key);
    if (found != lines_.cend()) return *found;
    // Laid out as QPainter::drawText lays out one line, so that drawing it looks the same.
    return *lines_.insert(key, std::shared_ptr<const QTextLayout>(layOutAsDrawn(text, font, direction, device)));
}
