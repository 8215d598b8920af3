#pragma once

#include "platform/Interaction.h"

// Every message box of the program goes through messages(); no window creates a QMessageBox
// itself. Tests put a scripted prompter in its place with PrompterOverride.
namespace zelbor::ui {

// Shows each message as a modal message box over the active window and waits for the answer.
// Esc and the close box answer Cancel, or No for Yes/No, and OK when OK is the only button.
class MessageBoxPrompter : public Prompter {
public:
    MessageAnswer ask(const Message& message) override;
};

// Makes message boxes the process-wide message service (the program does this at start), so
// the reports that operations raise deep inside appear as boxes too.
void installMessageBoxes();

// The prompter in use: the process-wide message service (zelbor::messageService()).
Prompter& messages();

// Installs a prompter in place of the message boxes for as long as it lives.
class PrompterOverride {
public:
    explicit PrompterOverride(Prompter& prompter);
    ~PrompterOverride();
    PrompterOverride(const PrompterOverride&) = delete;
    PrompterOverride& operator=(const PrompterOverride&) = delete;

private:
    Prompter* previous_;
};

} // namespace zelbor::ui
