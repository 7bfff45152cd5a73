// When a face's weight counts as bold. The library has two rules on purpose: a face that
// is entered or installed is bold above 550; a face the system lists is bold from 550 on
// when it is removed or named in the chooser's style list.
#pragma once
#include <cstdint>

constexpr int32_t kBoldWeightSplit = 550;

// Entering and installing a face (the Type 1 manager's bold bit).
constexpr bool IsBoldWhenEntered(int32_t weight) { return weight > kBoldWeightSplit; }

// Removing a face the system lists, and the chooser's style names.
constexpr bool IsBoldWhenListed(int32_t weight) { return weight >= kBoldWeightSplit; }
