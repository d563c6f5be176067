#include "setup/field_cells.h"

#include <algorithm>

namespace vx::setup {

FieldCells::FieldCells(int width, int limit)
    : width_(std::max(width, 1)), limit_(std::max(limit, 0)) {
  cells_.assign(static_cast<std::size_t>(std::max(width_, limit_)), '\0');
}

void FieldCells::clear() { std::fill(cells_.begin(), cells_.end(), '\0'); }

void FieldCells::load_right_aligned(std::string_view text) {
  if (text.size() > cells_.size()) cells_.resize(text.size());
  clear();
  const std::size_t end = std::max(static_cast<std::size_t>(width_), text.size());
  std::copy(text.begin(), text.end(), cells_.begin() + static_cast<long>(end - text.size()));
  cursor_ = 0;
  first_ = 0;
}

int FieldCells::filled() const {
  return static_cast<int>(std::count_if(cells_.begin(), cells_.end(),
                                        [](char c) { return c != '\0'; }));
}

int FieldCells::last_filled() const {
  for (int i = length() - 1; i >= 0; --i) {
    if (cells_[static_cast<std::size_t>(i)] != '\0') return i;
  }
  return -1;
}

void FieldCells::follow_cursor() {
  if (cursor_ < first_) first_ = cursor_;
  if (cursor_ >= first_ + width_) first_ = cursor_ - width_ + 1;
}

bool FieldCells::type(char ch) {
  const int last = length() - 1;
  // On a line longer than its field the pushed-out cell may be out of sight: refuse rather
  // than lose a character the sysop cannot see go.
  if (insert_ && scrolls() && cursor_ < last && cells_.back() != '\0') return false;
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
  if (cursor_ < last) ++cursor_;
  follow_cursor();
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
  cursor_left();
  return del();
}

void FieldCells::cursor_left() {
  if (cursor_ > 0) --cursor_;
  follow_cursor();
}

void FieldCells::cursor_right() {
  // As wide as the field always; past it, one cell after the last filled one at most.
  const int reach = std::max(width_ - 1, std::min(length() - 1, last_filled() + 1));
  if (cursor_ < reach) ++cursor_;
  follow_cursor();
}

std::string FieldCells::first_run() const {
  auto start = std::find_if(cells_.begin(), cells_.end(), [](char c) { return c != '\0'; });
  auto stop = std::find(start, cells_.end(), '\0');
  return std::string(start, stop);
}

std::string FieldCells::shown() const {
  std::string out;
  for (int i = first_; i < first_ + width_; ++i) {
    const char c = cells_[static_cast<std::size_t>(i)];
    out.push_back(c == '\0' ? '_' : c);
  }
  return out;
}

std::string FieldCells::overflow() const {
  std::string out;
  for (int i = width_; i < length(); ++i) {
    const char c = cells_[static_cast<std::size_t>(i)];
    out.push_back(c == '\0' ? ' ' : c);
  }
  return out;
}

}  // namespace vx::setup
