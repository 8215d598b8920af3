#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <optional>

namespace zelbor::data {

class Connection;

// The pairs of 単位TBL in コード order: the project conversion turns a QUELMAR unit into a RIBC
// unit, the RIBC file import a RIBC unit into a QUELMAR unit; both take the first exact match.
class UnitMap {
public:
    UnitMap() = default;
    explicit UnitMap(QList<QPair<QString, QString>> pairs) : pairs_(std::move(pairs)) {}

    // Reads 単位TBL on a connection to the conversion master database; nullopt on failure.
    static std::optional<UnitMap> load(Connection& master);

    QString ribcUnitOf(const QString& quelmarUnit) const;
    QString quelmarUnitOf(const QString& ribcUnit) const;

    const QList<QPair<QString, QString>>& pairs() const { return pairs_; } // (QUELMAR, RIBC)

private:
    QList<QPair<QString, QString>> pairs_;
};

} // namespace zelbor::data
