// Reading recipe files: JSON text into an object, and the small typed look-ups both books use.
#pragma once

#include <string>
#include <vector>

struct json_object;

namespace artgen {

// The JSON object the text holds, or nullptr (invalid JSON or another type). The caller owns it.
json_object* parse_json_object(const std::string& text);
// A whole file's text; false when it cannot be read.
bool read_text_file(const std::string& path, std::string* out);

// A string member, or `fallback` when absent or not a string.
std::string json_text(json_object* o, const char* key, const std::string& fallback = {});
// A number member, or `fallback` when absent or not a number.
double json_number(json_object* o, const char* key, double fallback);
// A list of numbers (a lone number is a list of one); empty when absent or not all numbers.
std::vector<double> json_numbers(json_object* o, const char* key);

}  // namespace artgen
