#pragma once

#include "masters/NameMasters.h"
#include "platform/Interaction.h"

#include <QString>

// Work on whole name masters: copying one master's conversion rows into another (linkage) and
// deleting a master with all its rows.
namespace zelbor::masters {

enum class LinkageOutcome {
    Invalid,   // a check failed, a confirmation was declined or a master is in use; nothing done
    Refused,   // a lock could not be taken or the masters could not be read; nothing done
    Completed, // the fitting rows were copied (perhaps none)
    Failed,    // a database error rolled the copy back
};

struct LinkageResult {
    LinkageOutcome outcome = LinkageOutcome::Invalid;
    int copied = 0;           // conversion rows added to the target
    bool lockReleased = true; // false: the window stays open after the message

    bool closesWindow() const {
        return lockReleased &&
               (outcome == LinkageOutcome::Completed || outcome == LinkageOutcome::Failed);
    }
};

// The linkage window's "OK" for the chosen source and target (nullopt: nothing chosen). A
// source row is copied when the target has no entry for its code with other names or unit,
// and no conversion row with its keys. The caller holds the window's record (status 64).
LinkageResult LinkNameMasters(const std::optional<NameMaster>& source,
                              const std::optional<NameMaster>& target, Prompter& prompter,
                              const Progress& progress = {});

// The deletion window's "OK": after the confirmations and the lock, removes the master's
// 分類TBL, 名称TBL and 変換TBL rows in one transaction. True when it was deleted.
bool DeleteNameMaster(const NameMaster& nameMaster, Prompter& prompter);

} // namespace zelbor::masters
