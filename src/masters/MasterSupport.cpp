/*
 * Reads the errors a connection kept from its last statement: whether only duplicate keys caused
 * them, and the first one as text to show.
 */
#include "masters/MasterSupport.h"

#include "data/Connection.h"

#include <algorithm>

namespace zelbor::masters {

bool failedOnDuplicateKey(const data::Connection& connection) {
    const QList<data::DbError>& errors = connection.errors();
    // An empty error list gives false, not the vacuous true of all_of.
    return !errors.isEmpty() &&
           std::all_of(errors.begin(), errors.end(),
                       [](const data::DbError& e) { return e.isDuplicateKey(); });
}

QString databaseErrorText(const data::Connection& connection, const QString& separator) {
    const QList<data::DbError>& errors = connection.errors();
    const data::DbError error = errors.isEmpty() ? data::DbError{} : errors.first();
    return QString::number(error.number) + separator + error.description;
}

} // namespace zelbor::masters
