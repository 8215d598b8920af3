#pragma once

#include "import/NameImportSettings.h"

#include <QString>
#include <QStringList>
#include <array>

// The RIBC names of an imported row, composed from the host's texts by the name import settings.
// Lengths are bytes of the Japanese ANSI code page.
namespace zelbor::import {

// Cuts a text into lines of at most `width` bytes, a line one byte shorter where the cut would
// split a double-byte character. An empty text gives no line.
QStringList cutIntoLines(const QString& text, int width);

constexpr int detailLineWidth = 16;
constexpr int summaryLineWidth = 32;

// Up to six lines of 16 bytes from 部位名, 名称上 and 名称下; lines 4 to 6 go to an overflow row.
using DetailName = std::array<QString, 6>;
DetailName composeDetailName(const QString& partName, const QString& upperName,
                             const QString& lowerName, const NameImportSettings& settings);

// The three name lines of a summary level from its 部位名 and 摘要上.
using SummaryName = std::array<QString, 3>;
SummaryName composeSummaryName(const QString& partName, const QString& specification,
                               const NameImportSettings& settings);

} // namespace zelbor::import
