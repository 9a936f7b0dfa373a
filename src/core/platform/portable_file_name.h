#pragma once

#include <QString>

// A file name made from a text the user reads (a report's title, a company's name), fit to be
// saved on every platform the program runs on. Letters and digits of every script are kept, and
// so is the punctuation any file system holds; what one of them cannot hold is removed: path
// separators, control characters, the characters Windows reserves (< > : " / \ | ? *), dots and
// spaces at the start and dots and spaces at the end (a leading dot hides the file, a trailing one
// is dropped by Windows). A name Windows reserves for a device (CON, PRN, AUX, NUL, COM1 to COM9,
// LPT1 to LPT9, whatever follows a dot) gets an underscore after it. A name too long for a file
// system is cut at a whole character. Gives `whenEmpty` when nothing is left.
QString portableFileName(const QString& text, const QString& whenEmpty = {});
