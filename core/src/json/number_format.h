// Shortest round-trip number text in the layout of the data files: whole values keep ".0",
// very large and very small magnitudes take the exponent form ("1e16", "1e-7").
#pragma once

#include <cstdint>
#include <string>

namespace tessary::json {

// NaN and the infinities are written as null.
void append_f64(std::string& out, double value);
void append_f32(std::string& out, float value);
void append_u64(std::string& out, uint64_t value);
void append_i64(std::string& out, int64_t value);

std::string format_f64(double value);

}  // namespace tessary::json
