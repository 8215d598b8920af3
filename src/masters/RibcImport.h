#pragma once

#include "platform/Interaction.h"

#include <QString>
#include <optional>

// Importing a RIBC composite unit-price code table (CSV or workbook) into a name master: a new
// one, or an existing one overwritten. Every record writes a 名称TBL row (the code with its
// RIBC names and unit) and a 変換TBL row that maps the same texts, in QUELMAR form and as search
// keys, to the code. Statements run on masterConnection; locks on hostUserConnection.
namespace zelbor::masters {

enum class RibcImportMode { NewMaster, ExistingMaster };

struct RibcImportRequest {
    QString filePath; // Windows-form or native
    RibcImportMode mode = RibcImportMode::NewMaster;
    QString masterName;     // the new master's name as typed, or the existing master chosen
    bool keepNames = false; // ExistingMaster: codes already there keep their names and rows
    // ExistingMaster chosen from a list: the master is this code, whatever its name is now.
    std::optional<qint16> masterCode;

    static RibcImportRequest intoNewMaster(const QString& filePath, const QString& name) {
        return {filePath, RibcImportMode::NewMaster, name, false, std::nullopt};
    }
    static RibcImportRequest intoExistingMaster(const QString& filePath, const QString& name,
                                                bool keepNames) {
        return {filePath, RibcImportMode::ExistingMaster, name, keepNames, std::nullopt};
    }
    static RibcImportRequest intoChosenMaster(const QString& filePath, qint16 code,
                                              const QString& name, bool keepNames) {
        return {filePath, RibcImportMode::ExistingMaster, name, keepNames, code};
    }
};

enum class RibcImportOutcome {
    Invalid,   // a check of the request failed; nothing was done
    Refused,   // the name master is in use, its lock or row could not be taken, or the file could
               // not be opened; nothing was written
    Completed, // every record was written
    Stopped,   // a record that is not a RIBC record or a database error ended the import; what
               // was written before stays
};

struct RibcImportResult {
    RibcImportOutcome outcome = RibcImportOutcome::Invalid;
    qint16 masterCode = 0;
    int records = 0;          // records written
    bool lockReleased = true; // false: the window stays open after the message

    bool closesWindow() const {
        return lockReleased &&
               (outcome == RibcImportOutcome::Completed || outcome == RibcImportOutcome::Stopped);
    }
};

// The import window's "OK". The caller holds the window's record (status 64 on the conversion
// master database); the import takes and releases status 67 on the name master itself.
RibcImportResult ImportRibcFile(const RibcImportRequest& request, Prompter& prompter,
                                const Progress& progress = {});

} // namespace zelbor::masters
