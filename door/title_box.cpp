#include "door/title_box.h"

namespace tolven::door {
namespace {

// Code page 437 frame characters.
constexpr char kTopLeft = '\xDA', kTopRight = '\xBF', kBottomLeft = '\xC0', kBottomRight = '\xD9';
constexpr char kHorizontal = '\xC4', kVertical = '\xB3';

// The maker's notice in the title box: 26 visible characters, the D in yellow.
constexpr std::string_view kNotice = " (c) 2026 \x1b[33mD\x1b[37morsan Software ";

}  // namespace

std::string TitleBox(std::string_view title) {
  std::string box = "\x1b[40m\x1b[2J\x1b[0;1;47m";
  box += kTopLeft;
  box += "\x1b[30m";
  box.append(78, kHorizontal);
  box += kTopRight;
  box += "\x1b[37m";
  box += kVertical;
  box += "  \x1b[0;34;47m";
  box += title;
  box += "\x1b[1;37m";
  box += kNotice;
  box += "\x1b[30m";
  box += kVertical;
  box += "\x1b[37m";
  box += kBottomLeft;
  box.append(78, kHorizontal);
  box += "\x1b[30m";
  box += kBottomRight;
  box += "\x1b[0m";
  return box;
}

}  // namespace tolven::door
