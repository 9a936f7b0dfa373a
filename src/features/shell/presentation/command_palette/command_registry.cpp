/*
 * Keeps the palette's ordered command list and matches queries as case-insensitive substrings;
 * both changing methods emit changed(), even when no entry was altered.
 */
#include "features/shell/presentation/command_palette/command_registry.h"

#include <algorithm>

bool PaletteCommand::matches(const QString& query) const {
    if (query.isEmpty()) return true;
    const QString lower = query.toLower();
    if (label.toLower().contains(lower)) return true;
    return std::any_of(keywords.begin(), keywords.end(), [&](const QString& k) { return k.toLower().contains(lower); });
}

void CommandRegistry::registerAll(std::vector<PaletteCommand> commands) {
    QSet<QString> ids;
    for (const PaletteCommand& c : commands) ids.insert(c.id);
    // Matching entries go first, so a re-registered command moves to the end; ids repeated within
    // the batch are all kept.
    std::erase_if(commands_, [&](const PaletteCommand& c) { return ids.contains(c.id); });
    for (PaletteCommand& c : commands) commands_.push_back(std::move(c));
    emit changed();
}

void CommandRegistry::unregister(const QSet<QString>& ids) {
    std::erase_if(commands_, [&](const PaletteCommand& c) { return ids.contains(c.id); });
    emit changed();
}
