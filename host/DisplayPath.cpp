/*
 * Turns a path into absolute, normal text and shortens it only strictly below $HOME; if it cannot
 * be made absolute, it comes back unchanged.
 */
#include "host/DisplayPath.h"

#include <cstdlib>
#include <filesystem>

std::string DisplayPath(const std::string& Path) {
  std::error_code Error;
  std::filesystem::path Absolute = std::filesystem::absolute(Path, Error);
  if (Error) return Path;
  Absolute = Absolute.lexically_normal();
  const char* Home = std::getenv("HOME");
  if (!Home || *Home != '/') return Absolute.string();
  const std::filesystem::path Base = std::filesystem::path(Home).lexically_normal();
  // With /home/u as Base, /home/u/a.pas gives a.pas, and /srv/a.pas gives ../../srv/a.pas.
  const std::filesystem::path Inside = Absolute.lexically_relative(Base);
  // The home folder itself, or somewhere outside it: shown whole.
  if (Base == "/" || Inside.empty() || Inside == "." || *Inside.begin() == "..") return Absolute.string();
  return "~/" + Inside.string();
}
