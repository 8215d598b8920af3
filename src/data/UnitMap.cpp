/*
 * Loads the unit pairs of 単位TBL and translates units in both directions. Each lookup scans the
 * pairs in order, takes the first exact match and returns its input unchanged when nothing
 * matches.
 */
#include "data/UnitMap.h"

#include "data/Connection.h"

namespace zelbor::data {

std::optional<UnitMap> UnitMap::load(Connection& master) {
    auto query = master.select(
        QStringLiteral("SELECT QUELMAR_単位名, RIBC_単位名 FROM 単位TBL ORDER BY コード"));
    if (!query)
        return std::nullopt;
    QList<QPair<QString, QString>> pairs;
    // Keeps the query's order, so for repeated names the pair with the lowest コード wins.
    while (query->next())
        pairs.append({query->value(0).toString(), query->value(1).toString()});
    return UnitMap(std::move(pairs));
}

QString UnitMap::ribcUnitOf(const QString& quelmarUnit) const {
    for (const auto& [quelmar, ribc] : pairs_) {
        if (quelmar == quelmarUnit)
            return ribc;
    }
    return quelmarUnit;
}

QString UnitMap::quelmarUnitOf(const QString& ribcUnit) const {
    for (const auto& [quelmar, ribc] : pairs_) {
        if (ribc == ribcUnit)
            return quelmar;
    }
    return ribcUnit;
}

} // namespace zelbor::data
