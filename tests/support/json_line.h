// Parses one JSON object, as a line of --json output: string, integer and true/false members, and arrays
// of objects of such members (--structure's "structures"), each array kept as its text.
#pragma once

#include <map>
#include <string>

struct JsonMember {
  bool isString;
  std::string text;  // a string member, decoded to UTF-8
  long long number;  // an integer member; 1 or 0 for true or false
  bool isBoolean = false;
  bool isArray = false;  // text is the array as written, from its '[' to its ']'
};

// False when line is not exactly one such object (nothing before or after it but white space).
bool ParseJsonLine(const std::string& line, std::map<std::string, JsonMember>* object);
