#pragma once

namespace zelbor::ui {

// The hourglass pointer over every window for as long as it lives; nests.
class BusyCursor {
public:
    BusyCursor();
    ~BusyCursor();
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

} // namespace zelbor::ui
