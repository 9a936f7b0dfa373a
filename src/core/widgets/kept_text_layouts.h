#pragma once

#include <QFontMetrics>
#include <QHash>
#include <QSizeF>
#include <QString>
#include <QTextLayout>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

// What a window's wrapped texts worked out about their lines: breaking a text's lines for a new
// width shapes it again, Arabic above all, and the next widget showing the same text in the same
// style (the next tab of the same topic) would otherwise do it all over. The window keeps the
// texts met lately, and lets them go with itself, fonts and all.
class KeptTextLayouts {
public:
    // What a text's line breaks and sizes depend on besides the text itself.
    struct Key {
        QString text;
        // The font's key and families.
        QString font;
        bool isRightToLeft;
        std::optional<qreal> lineHeight;
        qreal size;

        bool operator==(const Key&) const = default;
    };

    // A text's lines broken for one width: one layout per paragraph, and each line's distance to
    // the next.
    struct Breaking {
        qreal width = -1;
        std::vector<std::unique_ptr<QTextLayout>> paragraphs;
        std::vector<qreal> pitches;
    };

    // A text's sizes for the widths asked so far (width asked, widest line and height), and its
    // lines broken for the latest widths. Shared by the widgets that show the same text.
    struct Shaped {
        std::vector<Breaking> breakings;
        std::vector<std::pair<qreal, QSizeF>> sizes;
    };

    // How many texts are kept beyond their widgets: a few topics' worth.
    static constexpr std::size_t kKeptTexts = 48;

    // The text kept under `key`, started afresh when it was not met lately.
    std::shared_ptr<Shaped> shaped(Key key);
    // The text kept under `key`, none when it is not kept.
    std::shared_ptr<Shaped> find(const Key& key) const;
    std::size_t size() const { return texts_.size(); }

    // The width of `text` on one line as `metrics` measure it; `fontKey` names the metrics' font.
    int advance(const QFontMetrics& metrics, const QString& fontKey, const QString& text);

    // `text` shaped on one unwrapped line at the top of its layout, in `font` (named by `fontKey`)
    // for `device`, read in `direction`: ready to draw again without shaping it again. Kept as long
    // as the window, as the advances are, for the short texts drawn over and over (the help
    // centre's topic titles).
    std::shared_ptr<const QTextLayout> line(const QString& text, const QFont& font, const QString& fontKey,
                                            Qt::LayoutDirection direction, const QPaintDevice* device);

private:
    // The texts met lately, the most recently used last.
    std::vector<std::pair<Key, std::shared_ptr<Shaped>>> texts_;
    QHash<QString, int> advances_;
    QHash<QString, std::shared_ptr<const QTextLayout>> lines_;
};
