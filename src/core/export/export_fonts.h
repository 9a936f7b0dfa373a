#pragma once

#include <QFont>
#include <QStringList>

// The faces documents are drawn with: Inter regular and semi-bold for Latin text, Noto Sans
// Arabic regular and bold for the characters Inter lacks. They ship inside the program, so a
// document looks the same offline, and nothing from outside reaches the font rasteriser.
class ExportFonts {
public:
    ExportFonts();
    // A font `size` points high when the painter works in points; `bold` takes the heavier faces.
    // Draw with it through DocumentText, which shapes Arabic and leaves Latin runs unshaped.
    QFont font(int size, bool bold) const;

private:
    QStringList families_;
};

// Read from the program's resources once per run, on first use; a missing face throws.
const ExportFonts& exportFonts();
