#pragma once

#include "suggest/TextForm.h"

#include <vector>

namespace zelbor::suggest {

// A map from grams to values in one flat array (open addressing, linear probing): a query looks
// up a few hundred grams, so each look-up must touch as little memory as possible. Grams are
// never 0, which marks a free slot.
template <typename Value> class GramTable {
public:
    const Value* find(Gram gram) const {
        if (keys_.empty())
            return nullptr;
        for (std::size_t slot = slotOf(gram);; slot = (slot + 1) & mask()) {
            if (keys_[slot] == gram)
                return &values_[slot];
            if (keys_[slot] == 0)
                return nullptr;
        }
    }

    Value& operator[](Gram gram) {
        if ((size_ + 1) * 4 > keys_.size() * 3)
            grow();
        std::size_t slot = slotOf(gram);
        while (keys_[slot] != 0 && keys_[slot] != gram)
            slot = (slot + 1) & mask();
        if (keys_[slot] == 0) {
            keys_[slot] = gram;
            ++size_;
        }
        return values_[slot];
    }

    template <typename Visit> void forEach(Visit visit) {
        for (std::size_t slot = 0; slot < keys_.size(); ++slot)
            if (keys_[slot] != 0)
                visit(keys_[slot], values_[slot]);
    }

private:
    std::size_t mask() const { return keys_.size() - 1; }
    std::size_t slotOf(Gram gram) const {
        return std::size_t((gram * 0x9E3779B97F4A7C15ULL) >> 20) & mask();
    }
    void grow() {
        std::vector<Gram> keys = std::move(keys_);
        std::vector<Value> values = std::move(values_);
        keys_.assign(keys.empty() ? 1024 : keys.size() * 2, 0);
        values_.assign(keys_.size(), Value{});
        size_ = 0;
        for (std::size_t slot = 0; slot < keys.size(); ++slot)
            if (keys[slot] != 0)
                (*this)[keys[slot]] = values[slot];
    }

    std::vector<Gram> keys_;
    std::vector<Value> values_;
    std::size_t size_ = 0;
};

} // namespace zelbor::suggest
