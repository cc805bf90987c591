// Package files that are no sound shared library are refused before the loader maps them.
#include <elf.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>

#include "host/HostErrors.h"
#include "host/Package.h"
#include "testsupport/TestSupport.h"

namespace {

const std::string Careless = std::string(TAVRIN_LIB_DIR) + "/carelesspackage.so";

// Where the last loadable segment of an ELF image starts and ends in the file.
std::pair<size_t, size_t> LastSegment(const std::string& Image) {
  Elf64_Ehdr H;
  std::memcpy(&H, Image.data(), sizeof H);
  std::pair<size_t, size_t> Last{0, 0};
  for (int I = 0; I < H.e_phnum; ++I) {
    Elf64_Phdr P;
    std::memcpy(&P, Image.data() + H.e_phoff + I * sizeof P, sizeof P);
    if (P.p_type == PT_LOAD && P.p_offset + P.p_filesz > Last.second) Last = {P.p_offset, P.p_offset + P.p_filesz};
  }
  return Last;
}

// Image with the last loadable segment's file offset set to Offset.
std::string WithLastSegmentAt(std::string Image, std::uint64_t Offset) {
  Elf64_Ehdr H;
  std::memcpy(&H, Image.data(), sizeof H);
  size_t Last = 0;
  for (int I = 0; I < H.e_phnum; ++I) {
    Elf64_Phdr P;
    std::memcpy(&P, Image.data() + H.e_phoff + I * sizeof P, sizeof P);
    if (P.p_type == PT_LOAD) Last = H.e_phoff + I * sizeof P;
  }
  std::memcpy(Image.data() + Last + offsetof(Elf64_Phdr, p_offset), &Offset, sizeof Offset);
  return Image;
}

template <typename TField>
std::string WithHeaderField(std::string Image, size_t At, TField Value) {
  std::memcpy(Image.data() + At, &Value, sizeof Value);
  return Image;
}

TEST(PackageFile, CutShortOrForeignFilesAreRefusedNamingTheFile) {
  TTempFolder Folder;
  const std::string Good = ReadFile(Careless);
  const auto [Start, End] = LastSegment(Good);
  ASSERT_GT(Start, 0u);
  ASSERT_LE(End, Good.size());
  std::string OtherClass = Good;
  OtherClass[EI_CLASS] = ELFCLASS32;
  std::string Executable = Good;
  Executable[offsetof(Elf64_Ehdr, e_type)] = ET_EXEC;
  const struct {
    const char* Name;
    std::string Bytes;
    const char* Says;
  } Cases[] = {
      {"empty.so", "", "no ELF header"},
      {"text.so", "This is not a library\n", "no ELF header"},
      {"header-cut.so", Good.substr(0, 40), "no ELF header"},
      {"headers-cut.so", Good.substr(0, sizeof(Elf64_Ehdr) + 10), "program headers end at byte"},
      {"segment-cut.so", Good.substr(0, End - 1), "loadable segment"},
      {"segment-gone.so", Good.substr(0, Start + 1), "loadable segment"},
      {"32bit.so", OtherClass, "another kind of machine"},
      {"exec.so", Executable, "not a shared library"},
      // Same word size and byte order, another processor: the loader would say "No such file".
      {"arm64.so", WithHeaderField<std::uint16_t>(Good, offsetof(Elf64_Ehdr, e_machine), EM_AARCH64),
       "another kind of machine: AArch64, not x86-64."},
      {"riscv.so", WithHeaderField<std::uint16_t>(Good, offsetof(Elf64_Ehdr, e_machine), EM_RISCV),
       "another kind of machine: RISC-V, not x86-64."},
      {"unknown-machine.so", WithHeaderField<std::uint16_t>(Good, offsetof(Elf64_Ehdr, e_machine), 0x7777),
       "another kind of machine: ELF machine 30583, not x86-64."},
      // Offsets near 2^64: the segment's or table's end does not fit in 64 bits.
      {"segment-far.so", WithLastSegmentAt(Good, UINT64_MAX - 15), " starts at byte 18446744073709551600 with "},
      {"headers-far.so", WithHeaderField<std::uint64_t>(Good, offsetof(Elf64_Ehdr, e_phoff), UINT64_MAX - 7),
       "its program headers start at byte 18446744073709551608 with "},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    const std::string Path = Folder / C.Name;
    WriteFile(Path, C.Bytes);
    try {
      TPackage P(Path);
      ADD_FAILURE() << "loaded";
    } catch (const EPackageError& E) {
      EXPECT_NE(E.Message().find("Cannot load package \"" + Path + "\""), std::string::npos) << E.Message();
      EXPECT_NE(E.Message().find(C.Says), std::string::npos) << E.Message();
    }
  }
  // Not opened for reading in a way that waits for a writer.
  const std::string Fifo = Folder / "fifo.so";
  ASSERT_EQ(mkfifo(Fifo.c_str(), 0600), 0);
  try {
    TPackage P(Fifo);
    ADD_FAILURE() << "loaded a FIFO";
  } catch (const EPackageError& E) {
    EXPECT_NE(E.Message().find("\"" + Fifo + "\". It is a named pipe (FIFO), not a regular file."), std::string::npos)
        << E.Message();
  }
  // The whole file still loads.
  WriteFile(Folder / "whole.so", Good);
  EXPECT_NO_THROW(TPackage(Folder / "whole.so"));
}

}  // namespace
