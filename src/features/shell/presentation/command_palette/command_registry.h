#pragma once

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

// One line of the command palette.
struct PaletteCommand {
    QString id;
    // Already in the interface language of the moment it was registered.
    QString label;
    std::optional<QString> shortcut;
    // Lower-case English search words.
    QStringList keywords;
    std::function<void()> action;

    // An empty query matches everything; otherwise the lower-cased query (not trimmed) must occur
    // in the lower-cased label or in one of the keywords.
    bool matches(const QString& query) const;
};

// The commands the palette offers, in the palette's order. It outlives the shell: a new shell
// replaces the previous shell's commands by id.
class CommandRegistry : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    const std::vector<PaletteCommand>& commands() const { return commands_; }

    // Every registered command with one of the given ids gives way; the given ones follow the
    // others in the given order.
    void registerAll(std::vector<PaletteCommand> commands);
    void unregister(const QSet<QString>& ids);

signals:
    void changed();

private:
    std::vector<PaletteCommand> commands_;
};
