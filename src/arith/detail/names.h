#pragma once

// The fixed table of named constants and functions an expression may use.

#include "arith/detail/library_only.h"
#include "arith/detail/value.h"
#include "arith/detail/work_cost.h"

#include <optional>
#include <span>
#include <string_view>

namespace quillix::arith {

// A function takes its evaluated arguments (count already checked against the
// table) and gives an integer or a double, or nullopt when the call fails.
using NameFunction = std::optional<Value> (*)(std::span<const Value> args, WorkBudget& budget);

struct NameEntry {
    std::string_view name;
    bool is_constant;
    double constant;  // constants only
    NameFunction function;  // functions only
    int min_args;
    int max_args;  // -1: no upper bound
};

// The entry of a name (case-sensitive), or nullptr when the table has none.
[[nodiscard]] const NameEntry* find_name(std::string_view name);

// Calls a function entry: checks the number of arguments, then applies it.
[[nodiscard]] std::optional<Value> call_function(const NameEntry& entry, std::span<const Value> args,
                                                 WorkBudget& budget);

}  // namespace quillix::arith
