#include "setup/field_cells.h"

#include <algorithm>

namespace vx::setup {

FieldCells::FieldCells(int width, int limit)
    : cells_(static_cast<std::size_t>(std::max(width, 1)), '\0'),
      limit_(std::clamp(limit, 0, std::max(width, 1))) {}

void FieldCells::clear() { std::fill(cells_.begin(), cells_.end(), '\0'); }

void FieldCells::load_right_aligned(std::string_view text) {
  clear();
  const std::size_t n = std::min(text.size(), cells_.size());
  const std::string_view shown_part = text.substr(0, n);
  std::copy(shown_part.begin(), shown_part.end(), cells_.end() - static_cast<long>(n));
}

int FieldCells::filled() const {
  return static_cast<int>(std::count_if(cells_.begin(), cells_.end(),
                                        [](char c) { return c != '\0'; }));
}

bool FieldCells::type(char ch) {
  std::vector<char> after = cells_;
  const auto at = after.begin() + cursor_;
  if (insert_) {
    std::move_backward(at, after.end() - 1, after.end());
  }
  *at = ch;
  // The limit counts the characters the field would hold; a value that already fills the
  // slot can still be overwritten in place.
  const int would_fill = static_cast<int>(
      std::count_if(after.begin(), after.end(), [](char c) { return c != '\0'; }));
  if (would_fill > limit_ && would_fill > filled()) return false;
  cells_ = std::move(after);
  if (cursor_ < width() - 1) ++cursor_;
  return true;
}

bool FieldCells::del() {
  const bool had = std::any_of(cells_.begin() + cursor_, cells_.end(),
                               [](char c) { return c != '\0'; });
  std::move(cells_.begin() + cursor_ + 1, cells_.end(), cells_.begin() + cursor_);
  cells_.back() = '\0';
  return had;
}

bool FieldCells::backspace() {
  if (cursor_ > 0) --cursor_;
  return del();
}

void FieldCells::cursor_left() {
  if (cursor_ > 0) --cursor_;
}

void FieldCells::cursor_right() {
  if (cursor_ < width() - 1) ++cursor_;
}

std::string FieldCells::first_run() const {
  auto start = std::find_if(cells_.begin(), cells_.end(), [](char c) { return c != '\0'; });
  auto stop = std::find(start, cells_.end(), '\0');
  return std::string(start, stop);
}

std::string FieldCells::shown() const {
  std::string out;
  for (char c : cells_) out.push_back(c == '\0' ? '_' : c);
  return out;
}

}  // namespace vx::setup
