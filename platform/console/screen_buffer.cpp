// The cell buffer behind every console, and its text as a person reads it.
#include <algorithm>

#include "platform/console/console.h"

namespace vx {

ScreenBuffer::ScreenBuffer() : cells_(kScreenColumns * kScreenRows) {}

Cell& ScreenBuffer::at(int column, int row) {
  if (!on_screen(column, row)) {
    scratch_ = Cell{};
    return scratch_;
  }
  return cells_[static_cast<std::size_t>((row - 1) * kScreenColumns + (column - 1))];
}

const Cell& ScreenBuffer::at(int column, int row) const {
  static const Cell blank{};
  if (!on_screen(column, row)) return blank;
  return cells_[static_cast<std::size_t>((row - 1) * kScreenColumns + (column - 1))];
}

std::string ScreenBuffer::row_text(int row, int first, int last) const {
  if (row < 1 || row > kScreenRows) return {};
  first = std::max(first, 1);
  last = std::min(last, kScreenColumns);
  std::string bytes;
  for (int column = first; column <= last; ++column) {
    bytes.push_back(static_cast<char>(at(column, row).ch));
  }
  return cp437_to_utf8(bytes);
}

std::string ScreenBuffer::text() const {
  // A cell shows as blank when it holds a space or a NUL; both are cut at the end of a row.
  auto blank = [](std::uint8_t ch) { return ch == ' ' || ch == 0; };
  std::vector<std::string> rows;
  for (int row = 1; row <= kScreenRows; ++row) {
    int last = kScreenColumns;
    while (last >= 1 && blank(at(last, row).ch)) --last;
    rows.push_back(row_text(row, 1, last));
  }
  while (!rows.empty() && rows.back().empty()) rows.pop_back();
  std::string out;
  for (const std::string& r : rows) {
    out += r;
    out += '\n';
  }
  return out;
}

}  // namespace vx
