#pragma once

#include <QStringList>

// Registers the fonts shipped inside the program (Manrope for text, Archivo for headings and
// figures) with the application. Safe to call more than once; returns the families registered.
QStringList registerBundledFonts();
