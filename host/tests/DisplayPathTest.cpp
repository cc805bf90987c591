/*
 * Runs DisplayPath over pairs of HOME and path, setting the process's own HOME for each case and
 * putting the former value back at the end.
 */
#include "host/DisplayPath.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

TEST(DisplayPath, InsideHomeFromTildeElseAbsolute) {
  const char* Saved = std::getenv("HOME");
  // Copied because the pointer from getenv may not outlive the setenv calls below; nullopt keeps
  // an unset HOME apart from an empty one.
  const std::optional<std::string> Former = Saved ? std::optional<std::string>(Saved) : std::nullopt;
  struct TCase {
    const char* Home;
    std::string Path;
    std::string Shown;
  };
  // The relative case is expected to resolve against the folder the test runs in.
  const std::string Here = std::filesystem::current_path().string();
  for (const TCase& C :
       {TCase{"/home/me", "/home/me/p/hello.tpr", "~/p/hello.tpr"},
        TCase{"/home/me/", "/home/me/./p/../hello.tpr", "~/hello.tpr"},
        TCase{"/home/me", "/home/meg/hello.tpr", "/home/meg/hello.tpr"},  // a neighbour
        TCase{"/home/me", "/srv/hello.tpr", "/srv/hello.tpr"}, TCase{"/", "/srv/hello.tpr", "/srv/hello.tpr"},
        TCase{"relative", "/srv/hello.tpr", "/srv/hello.tpr"},
        TCase{"/nowhere/at/all", "hello.tpr", Here + "/hello.tpr"}}) {
    SCOPED_TRACE(C.Path + " with HOME " + C.Home);
    setenv("HOME", C.Home, 1);
    EXPECT_EQ(DisplayPath(C.Path), C.Shown);
  }
  if (Former)
    setenv("HOME", Former->c_str(), 1);
  else
    unsetenv("HOME");
}
