/**
 * @file entry.h
 * @brief The fuzz target's entry, which libFuzzer calls for each input and
 *        replay_main.cpp for each file it is given.
 */
#pragma once

#include <cstddef>
#include <cstdint>

/// Runs one input through every placement; aborts when an invariant breaks.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
