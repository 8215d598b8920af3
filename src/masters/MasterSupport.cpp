#include "masters/MasterSupport.h"

#include "data/Connection.h"

#include <algorithm>

namespace zelbor::masters {

QString trimBlanks(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin] == u' ')
        ++begin;
    while (end > begin && text[end - 1] == u' ')
        --end;
    return begin == 0 && end == text.size() ? text : text.sliced(begin, end - begin);
}

bool failedOnDuplicateKey(const data::Connection& connection) {
    const QList<data::DbError>& errors = connection.errors();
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
