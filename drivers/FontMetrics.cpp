#include "drivers/FontMetrics.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <memory>

#include "rtl/SysUtils.h"

namespace {

// FreeType is loaded when a text is first measured, not linked: only pictures measure, and every
// start of the programs that link the drivers would otherwise map it and the four libraries it
// needs.
class TFreeType {
public:
  static const TFreeType& Get() {
    static const TFreeType Api;
    return Api;
  }
  decltype(&FT_Init_FreeType) InitFreeType = nullptr;
  decltype(&FT_Done_FreeType) DoneFreeType = nullptr;
  decltype(&FT_New_Face) NewFace = nullptr;
  decltype(&FT_Done_Face) DoneFace = nullptr;
  decltype(&FT_Load_Char) LoadChar = nullptr;

private:
  static constexpr const char* Library = "libfreetype.so.6";
  TFreeType() {
    // Kept loaded for the rest of the process, as a linked library would be.
    void* Handle = dlopen(Library, RTLD_NOW | RTLD_LOCAL);
    if (!Handle) Fail(dlerror());
    Bind(Handle, InitFreeType, "FT_Init_FreeType");
    Bind(Handle, DoneFreeType, "FT_Done_FreeType");
    Bind(Handle, NewFace, "FT_New_Face");
    Bind(Handle, DoneFace, "FT_Done_Face");
    Bind(Handle, LoadChar, "FT_Load_Char");
  }
  template <class TFunction>
  static void Bind(void* Handle, TFunction& Function, const char* Name) {
    Function = reinterpret_cast<TFunction>(dlsym(Handle, Name));
    if (!Function) Fail(std::string(Name) + " is not in it");
  }
  [[noreturn]] static void Fail(const std::string& Why) {
    throw Exception("Cannot load FreeType (" + std::string(Library) + ") to measure the picture font: " + Why +
                    "; it comes with the Debian package libfreetype6");
  }
};

// Where Debian's fonts-liberation and fonts-liberation2 put the faces.
const char* const FontFolders[] = {"/usr/share/fonts/truetype/liberation/", "/usr/share/fonts/truetype/liberation2/"};

std::string FindFontFile(bool Bold) {
  const std::string Name = Bold ? "LiberationSans-Bold.ttf" : "LiberationSans-Regular.ttf";
  std::string Looked;
  for (const char* Folder : FontFolders) {
    std::string File = Folder + Name;
    if (access(File.c_str(), R_OK) == 0) return File;
    Looked += (Looked.empty() ? "\"" : ", \"") + File + "\"";
  }
  throw EFOpenError("Cannot find the picture font " + std::string(PictureFontFamily) + " (looked for " + Looked +
                        "); it comes with the Debian package fonts-liberation",
                    ENOENT);
}

// One face, loaded on first use; advances are kept in font units, so any pixel size scales them.
class TFace {
public:
  explicit TFace(bool Bold) : FFile(FindFontFile(Bold)), FApi(TFreeType::Get()) {
    if (FApi.InitFreeType(&FLibrary) != 0) throw Exception("Cannot start FreeType to read \"" + FFile + "\"");
    if (FApi.NewFace(FLibrary, FFile.c_str(), 0, &FFace) != 0) {
      FApi.DoneFreeType(FLibrary);
      throw Exception("Cannot read the font file \"" + FFile + "\": it is no font FreeType knows");
    }
  }
  ~TFace() {
    FApi.DoneFace(FFace);
    FApi.DoneFreeType(FLibrary);
  }
  TFace(const TFace&) = delete;
  TFace& operator=(const TFace&) = delete;

  const std::string& File() const noexcept { return FFile; }
  double UnitsPerEm() const noexcept { return FFace->units_per_EM; }

  // A character the face lacks takes the room of its missing-glyph box, as renderers draw it.
  long Advance(char32_t C) {
    const auto Known = FAdvances.find(C);
    if (Known != FAdvances.end()) return Known->second;
    long A = 0;
    if (FApi.LoadChar(FFace, C, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) == 0) A = FFace->glyph->advance.x;
    FAdvances.emplace(C, A);
    return A;
  }

private:
  std::string FFile;
  const TFreeType& FApi;
  FT_Library FLibrary = nullptr;
  FT_Face FFace = nullptr;
  std::map<char32_t, long> FAdvances;
};

TFace& Face(bool Bold) {
  static std::unique_ptr<TFace> Faces[2];
  std::unique_ptr<TFace>& F = Faces[Bold ? 1 : 0];
  if (!F) F = std::make_unique<TFace>(Bold);
  return *F;
}

// The next character of UTF-8 Text at I; a byte that starts no character counts as U+FFFD.
char32_t NextChar(std::string_view Text, std::size_t& I) {
  const auto Byte = [&](std::size_t K) { return static_cast<unsigned char>(Text[K]); };
  const unsigned char Lead = Byte(I++);
  int More = 0;
  char32_t C = Lead;
  if (Lead >= 0xF8) {
    return 0xFFFD;
  } else if (Lead >= 0xF0) {
    More = 3;
    C = Lead & 0x07;
  } else if (Lead >= 0xE0) {
    More = 2;
    C = Lead & 0x0F;
  } else if (Lead >= 0xC0) {
    More = 1;
    C = Lead & 0x1F;
  } else if (Lead >= 0x80) {
    return 0xFFFD;
  }
  for (; More > 0; --More) {
    if (I >= Text.size() || (Byte(I) & 0xC0) != 0x80) return 0xFFFD;
    C = (C << 6) | (Byte(I++) & 0x3F);
  }
  return C;
}

}  // namespace

const std::string& PictureFontFile(bool Bold) { return Face(Bold).File(); }

double PictureTextWidth(std::string_view Text, double PixelSize, bool Bold) {
  if (Text.empty()) return 0;
  TFace& F = Face(Bold);
  long Units = 0;
  for (std::size_t I = 0; I < Text.size();) Units += F.Advance(NextChar(Text, I));
  return Units * PixelSize / F.UnitsPerEm();
}
