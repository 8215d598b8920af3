#pragma once

#include "work/RecordSheet.h"

#include <QList>
#include <QString>
#include <array>
#include <optional>

// The searches of the master reference window over 名称TBL: names (the three 細目名称 of a
// name master) by classification, by a text they contain or by the start of their codes, and
// the variants (摘要) of one name. Statements run on masterConnection; every search returns
// nullopt, with the error in masterConnection, when its statement fails.
namespace zelbor::masters {

// The name masters (R2_分類コード) a search keeps to; empty keeps to none.
using NameMasterFilter = QList<qint32>;

// A name of a name master, as the name lists show it; empty texts for nulls.
struct NameEntry {
    qint32 nameMaster = 0;
    std::array<QString, 3> names;
    QString nameMasterName; // R4_名称 of the name master
};

// The names of a classification (R2_グループコード), by name.
std::optional<QList<NameEntry>> ListClassificationNames(qint32 classification,
                                                        const NameMasterFilter& filter);

// The names one of whose three lines contains the text, by name master and name. "%" and "_"
// in the text match any run of characters and any one character. An empty text finds
// nothing and runs no statement.
std::optional<QList<NameEntry>> SearchNamesByText(const QString& text,
                                                  const NameMasterFilter& filter);

// The code search's pattern from its three boxes: the letter ("B", "E", "M" stand for the
// code's first digit 1, 2, 3; "?" or a blank for any one), the digit and the digits, where
// every "?" and blank matches any one character.
QString codePattern(const QString& letter, const QString& digit, const QString& digits);

// The names with a code that begins with the pattern (as codePattern gives it), by name; an
// empty pattern finds every name the filter allows.
std::optional<QList<NameEntry>> SearchNamesByCode(const QString& pattern,
                                                  const NameMasterFilter& filter);

// At most this many variants are listed at once.
inline constexpr int maxListedVariants = 166;

struct VariantList {
    QList<work::PickedEntry> variants; // by code
    bool more = false;                 // the name has variants beyond those listed
};

// The variants of a name, within the classification when one is given.
std::optional<VariantList> ListVariants(const NameEntry& name,
                                        std::optional<qint32> classification);

} // namespace zelbor::masters
