// Tables of test cases kept as data, one case a line:
//
//   id  operand operand ...  ->  result result ...   -- comment
//
// Tokens are separated by blanks. A token in '...' is taken as it stands; a
// token in "..." understands \n, \r, \t, \0, \\, \" and \xNN, so texts with
// blanks, control bytes or bytes that are not UTF-8 can be written down.
// "--" outside quotes starts a comment; blank lines are skipped.
#pragma once

#include <cctype>
#include <fstream>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace velmora::testing {

struct Case {
  std::string file;  // for messages: where the case was written
  int line = 0;
  std::string id;
  std::vector<std::string> operands;
  std::vector<std::string> results;
};

inline std::ostream& operator<<(std::ostream& out, const Case& c) {
  return out << c.file << ':' << c.line << ' ' << c.id;
}

namespace detail {

inline int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

inline std::vector<std::string> tokenise(const std::string& line, const std::string& where) {
  std::vector<std::string> tokens;
  std::size_t i = 0;
  while (i < line.size()) {
    const char c = line[i];
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
    } else if (c == '-' && line.compare(i, 2, "--") == 0 &&
               (i + 2 == line.size() || line[i + 2] == ' ' || line[i + 2] == '\t')) {
      break;  // comment
    } else if (c == '\'') {
      const std::size_t end = line.find('\'', i + 1);
      if (end == std::string::npos) throw std::runtime_error(where + ": unclosed '");
      tokens.push_back(line.substr(i + 1, end - i - 1));
      i = end + 1;
    } else if (c == '"') {
      std::string token;
      ++i;
      for (;;) {
        if (i >= line.size()) throw std::runtime_error(where + ": unclosed \"");
        char ch = line[i++];
        if (ch == '"') break;
        if (ch != '\\') {
          token += ch;
          continue;
        }
        if (i >= line.size()) throw std::runtime_error(where + ": lone \\");
        ch = line[i++];
        switch (ch) {
          case 'n': token += '\n'; break;
          case 'r': token += '\r'; break;
          case 't': token += '\t'; break;
          case '0': token += '\0'; break;
          case 'x': {
            const int hi = i < line.size() ? hexValue(line[i]) : -1;
            const int lo = i + 1 < line.size() ? hexValue(line[i + 1]) : -1;
            if (hi < 0 || lo < 0) throw std::runtime_error(where + ": bad \\x escape");
            token += static_cast<char>(hi * 16 + lo);
            i += 2;
            break;
          }
          default: token += ch; break;  // \\ and \"
        }
      }
      tokens.push_back(token);
    } else {
      const std::size_t start = i;
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
      tokens.push_back(line.substr(start, i - start));
    }
  }
  return tokens;
}

}  // namespace detail

// Every case of one table file; throws when the file is missing or malformed,
// so that a broken table fails loudly instead of testing nothing.
inline std::vector<Case> loadCases(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open case table " + path);
  const std::string file = path.substr(path.find_last_of('/') + 1);
  std::vector<Case> cases;
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    const std::string where = file + ":" + std::to_string(number);
    std::vector<std::string> tokens = detail::tokenise(line, where);
    if (tokens.empty()) continue;
    Case c{file, number, tokens[0], {}, {}};
    bool arrow = false;
    for (std::size_t k = 1; k < tokens.size(); ++k) {
      if (!arrow && tokens[k] == "->") {
        arrow = true;
      } else {
        (arrow ? c.results : c.operands).push_back(tokens[k]);
      }
    }
    if (!arrow) throw std::runtime_error(where + ": no ->");
    cases.push_back(std::move(c));
  }
  if (cases.empty()) throw std::runtime_error("no cases in " + path);
  return cases;
}

// A gtest parameter name from the case id (letters, digits and '_' only).
inline std::string caseName(const Case& c) {
  std::string name;
  for (char ch : c.id) name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
  return name;
}

}  // namespace velmora::testing
