#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <cstdint>
#include <random>

// Overwrites page `page` (counted from 1) of the SQLite file at `path` with random bytes, the same
// bytes for the same page, as a failing disk or another program might leave it.
inline void overwritePageWithNoise(const QString& path, std::int64_t page, std::int64_t pageSize) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    std::mt19937 random(static_cast<unsigned>(page));
    QByteArray noise(int(pageSize), Qt::Uninitialized);
    for (char& byte : noise) byte = static_cast<char>(random());
    ASSERT_TRUE(file.seek((page - 1) * pageSize));
    ASSERT_EQ(file.write(noise), pageSize);
}
